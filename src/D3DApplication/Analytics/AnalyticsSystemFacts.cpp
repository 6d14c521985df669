// The machine facts of AnalyticsSystemFacts.h.
#include "D3DApplication/Analytics/AnalyticsSystemFacts.h"

#include <cstdio>

#include <windows.h>
#include <winnls.h>

namespace
{
// The custom default UI language has no ISO name.
const LANGID kCustomDefaultUiLanguage = 0x1400;

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
} // namespace

bool QueryOsVersion(std::string& text)
{
    // The load adds a reference that FreeLibrary below gives back, whether or not the function was
    // found.
    HMODULE hNtDll = LoadLibraryA("ntdll.dll");
    if (hNtDll == nullptr)
        return false;
    bool bDone = false;
    RtlGetVersionFunction pfnRtlGetVersion =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(hNtDll, "RtlGetVersion")));
    if (pfnRtlGetVersion != nullptr)
    {
        OSVERSIONINFOEXW info = {};
        // The size tells the call which structure it fills, so it must be set first.
        info.dwOSVersionInfoSize = sizeof(info);
        pfnRtlGetVersion(&info);
        char buffer[64];
        // Major 10, minor 0 and build 19045 give "10.0.19045".
        std::snprintf(buffer, sizeof(buffer), "%i.%i.%i", static_cast<int>(info.dwMajorVersion),
                      static_cast<int>(info.dwMinorVersion), static_cast<int>(info.dwBuildNumber));
        text = buffer;
        bDone = true;
    }
    FreeLibrary(hNtDll);
    return bDone;
}

bool QueryCountry(std::string& text)
{
    const GEOID geoId = GetUserGeoID(GEOCLASS_NATION);
    // A null buffer asks for the length, terminating zero included: "US" needs 3. Zero means
    // failure, and the text is left alone.
    const int nLength = GetGeoInfoA(geoId, GEO_ISO2, nullptr, 0, 0);
    if (nLength <= 0)
        return false;
    std::string buffer(static_cast<size_t>(nLength), '\0');
    if (GetGeoInfoA(geoId, GEO_ISO2, &buffer[0], nLength, 0) <= 0)
        return false;
    // Through c_str the copy ends at the terminating zero; assigning the buffer itself would keep
    // it as a third character.
    text = buffer.c_str();
    return true;
}

bool QueryOsLanguage(std::string& text)
{
    const LANGID langId = GetUserDefaultUILanguage();
    if (langId == kCustomDefaultUiLanguage)
        return false;
    // The same two-step query as in QueryCountry; a LANGID serves as a locale id with the default
    // sort order.
    const int nLength = GetLocaleInfoA(langId, LOCALE_SISO639LANGNAME, nullptr, 0);
    if (nLength <= 0)
        return false;
    std::string buffer(static_cast<size_t>(nLength), '\0');
    if (GetLocaleInfoA(langId, LOCALE_SISO639LANGNAME, &buffer[0], nLength) <= 0)
        return false;
    text = buffer.c_str();
    return true;
}
