// The registry places the player reads and writes, set up and read back by
// the tests: the maker key, the product key of the player (or of a test
// application), and the report date that keeps a crash from asking anyone.
#pragma once

#include <string>

#include <windows.h>

namespace PlayerRegistry
{
const char kMakerKey[] = "Software\\Corvanta";
const char kPlayerProductKey[] = "Software\\Corvanta\\Vellumar 3D Screensaver";

inline void SetText(const std::string& key, const std::string& name, const std::string& text)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                        &hKey, nullptr) == ERROR_SUCCESS)
    {
        RegSetValueExA(hKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(hKey);
    }
}

inline void DeleteValue(const std::string& key, const std::string& name)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &hKey) == ERROR_SUCCESS)
    {
        RegDeleteValueA(hKey, name.c_str());
        RegCloseKey(hKey);
    }
}

inline void DeleteKey(const std::string& key)
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
}

// False when the value is missing.
inline bool ReadText(const std::string& key, const std::string& name, std::string& text)
{
    char buffer[4096] = {};
    DWORD dwSize = sizeof(buffer) - 1;
    DWORD dwType = 0;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return false;
    const LONG result = RegQueryValueExA(hKey, name.c_str(), nullptr, &dwType, reinterpret_cast<BYTE*>(buffer),
                                         &dwSize);
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS)
        return false;
    text = buffer;
    return true;
}

// A crash of the day of the last report ends quietly, without a report copy.
inline void SetReportedToday(const std::string& productKey)
{
    char strDate[32] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "ddMMyy", strDate, sizeof(strDate));
    SetText(productKey, "LastErrorReportTime", strDate);
}

// The maker-wide switches the tests turn on and off.
inline void ClearMakerSwitches()
{
    for (const char* pszName : {"DisableLogging", "EnableShowFPS", "EnableVSync", "EnableVideoRecording",
                                "CustomFPSLimit", "LogsRootDir"})
        DeleteValue(kMakerKey, pszName);
}

// The player's log goes to the current folder.
inline void LogIntoCurrentFolder()
{
    char strFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, strFolder);
    SetText(kMakerKey, "LogsRootDir", strFolder);
}
} // namespace PlayerRegistry
