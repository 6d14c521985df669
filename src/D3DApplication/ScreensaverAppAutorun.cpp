// The wallpaper's start with Windows: the user's Run value holds the
// player's quoted path and " /w" while autorun is on, an empty text while
// it is off.
#include "D3DApplication/ScreensaverApp.h"

#include <cctype>
#include <cstdio>

#include "D3DApplication/ScreensaverNames.h"
#include "Utils/Registry.h"

namespace
{
// The cast to unsigned char is required: tolower is undefined for the negative values that a plain
// char can hold for non-ASCII letters in a path.
std::string ToLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

// A path of up to 1023 characters gains two quotes, a blank and "/w", at most 1028 plus the
// terminating zero, so it fits the 1100 bytes.
std::string CScreensaverApp::BuildAutorunCommand()
{
    char strPath[1024] = {};
    GetModuleFileNameA(nullptr, strPath, 1023);
    char strCommand[1100];
    std::snprintf(strCommand, sizeof(strCommand), "\"%s\" /w", strPath);
    return strCommand;
}

// Returns nothing: the answer goes into m_bAutorunWanted. When the value cannot be read, the flag
// keeps what it held.
void CScreensaverApp::IsAutorunEnabled()
{
    std::string value;
    if (FAILED(RegReadString(HKEY_CURRENT_USER, kRunKey, kAutorunValue, value, true)))
        return;
    m_bAutorunWanted = !value.empty() && ToLower(value) == ToLower(BuildAutorunCommand());
}

// Run calls this after the frame loop. Unless m_bAutorunChanged is set, the registry is left
// alone, so a run in which nobody touched the option does not overwrite the value.
void CScreensaverApp::SetAutorun()
{
    if (!m_bAutorunChanged)
        return;
    const std::string value = m_bAutorunWanted ? BuildAutorunCommand() : std::string();
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, RegAccessFor(KEY_SET_VALUE, true), nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(hKey, kAutorunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size()));
    RegFlushKey(hKey);
    RegCloseKey(hKey);
}
