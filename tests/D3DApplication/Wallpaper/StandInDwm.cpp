// A stand-in for the desktop window manager's library (dwmapi.dll), placed
// beside a copy of the player: Wine's own reports composition off for good.
// The state lives in the registry so that a test can switch it and see the
// player's switching: HKCU\Software\VellumarTests\StandInDwm, DWORD
// "CompositionEnabled" (on when missing) and the text "SwitchCalls", which
// gets "0" or "1" appended for every call of the composition switch.
#include <windows.h>

#include <string>

namespace
{
const char kStateKey[] = "Software\\VellumarTests\\StandInDwm";

DWORD ReadComposition()
{
    DWORD dwValue = 1;
    DWORD dwSize = sizeof(dwValue);
    RegGetValueA(HKEY_CURRENT_USER, kStateKey, "CompositionEnabled", RRF_RT_REG_DWORD, nullptr, &dwValue, &dwSize);
    return dwValue;
}

void WriteState(DWORD dwComposition, const std::string& calls)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kStateKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(hKey, "CompositionEnabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwComposition),
                   sizeof(dwComposition));
    RegSetValueExA(hKey, "SwitchCalls", 0, REG_SZ, reinterpret_cast<const BYTE*>(calls.c_str()),
                   static_cast<DWORD>(calls.size() + 1));
    RegCloseKey(hKey);
}

std::string ReadCalls()
{
    char buffer[1024] = {};
    DWORD dwSize = sizeof(buffer);
    if (RegGetValueA(HKEY_CURRENT_USER, kStateKey, "SwitchCalls", RRF_RT_REG_SZ, nullptr, buffer, &dwSize) !=
        ERROR_SUCCESS)
        return std::string();
    return buffer;
}
} // namespace

extern "C" HRESULT WINAPI DwmIsCompositionEnabled(BOOL* pEnabled)
{
    if (pEnabled == nullptr)
        return E_INVALIDARG;
    *pEnabled = ReadComposition() != 0 ? TRUE : FALSE;
    return S_OK;
}

// Exported by number only (102), as the real library does.
extern "C" HRESULT WINAPI StandInEnableComposition(UINT uEnable)
{
    WriteState(uEnable != 0 ? 1 : 0, ReadCalls() + (uEnable != 0 ? "1" : "0"));
    return S_OK;
}
