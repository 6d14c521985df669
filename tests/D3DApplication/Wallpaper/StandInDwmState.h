// The registry state of the stand-in window manager (StandInDwm.cpp): whether
// composition is on, and the calls of its composition switch.
#pragma once

#include <string>

#include <windows.h>

class StandInDwmState
{
public:
    static constexpr const char* kKey = "Software\\VellumarTests\\StandInDwm";

    void Reset(bool bCompositionOn)
    {
        Clear();
        SetComposition(bCompositionOn);
    }

    void SetComposition(bool bOn)
    {
        const DWORD dwValue = bOn ? 1 : 0;
        RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "CompositionEnabled", REG_DWORD, &dwValue, sizeof(dwValue));
    }

    bool IsCompositionOn() const
    {
        DWORD dwValue = 1;
        DWORD dwSize = sizeof(dwValue);
        RegGetValueA(HKEY_CURRENT_USER, kKey, "CompositionEnabled", RRF_RT_REG_DWORD, nullptr, &dwValue, &dwSize);
        return dwValue != 0;
    }

    // "0" or "1" per call, oldest first.
    std::string SwitchCalls() const
    {
        char buffer[256] = {};
        DWORD dwSize = sizeof(buffer);
        if (RegGetValueA(HKEY_CURRENT_USER, kKey, "SwitchCalls", RRF_RT_REG_SZ, nullptr, buffer, &dwSize) !=
            ERROR_SUCCESS)
            return std::string();
        return buffer;
    }

    void Clear() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
};
