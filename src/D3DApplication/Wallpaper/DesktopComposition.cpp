/*
 * Asks about and switches desktop composition through functions looked up in dwmapi.dll at run
 * time. Each call loads the library, uses one function and frees it again, so nothing is kept
 * between calls. Where the library or the function is missing, the query says false and the switch
 * does nothing.
 */
#include "D3DApplication/Wallpaper/DesktopComposition.h"

#include <windows.h>

namespace
{
const char kDwmLibrary[] = "dwmapi.dll";
// The switch is exported by number only.
const WORD kEnableCompositionOrdinal = 102;

typedef HRESULT(WINAPI* IsCompositionEnabledFn)(BOOL*);
typedef HRESULT(WINAPI* EnableCompositionFn)(UINT);

FARPROC FindDwmFunction(HMODULE hDwm, LPCSTR pszName)
{
    return hDwm != nullptr ? GetProcAddress(hDwm, pszName) : nullptr;
}
} // namespace

bool IsDesktopCompositionEnabled()
{
    HMODULE hDwm = LoadLibraryA(kDwmLibrary);
    auto pfnIsEnabled =
        reinterpret_cast<IsCompositionEnabledFn>(reinterpret_cast<void*>(FindDwmFunction(hDwm, "DwmIsCompositionEnabled")));
    BOOL bEnabled = FALSE;
    // The library must stay loaded until this call has returned. bEnabled counts only if the call
    // succeeded.
    const bool bResult = pfnIsEnabled != nullptr && SUCCEEDED(pfnIsEnabled(&bEnabled)) && bEnabled;
    if (hDwm != nullptr)
        FreeLibrary(hDwm);
    return bResult;
}

void EnableDesktopComposition(bool bEnable)
{
    HMODULE hDwm = LoadLibraryA(kDwmLibrary);
    // MAKEINTRESOURCEA packs the number into the name pointer, which GetProcAddress then takes as
    // an ordinal.
    auto pfnEnable = reinterpret_cast<EnableCompositionFn>(
        reinterpret_cast<void*>(FindDwmFunction(hDwm, MAKEINTRESOURCEA(kEnableCompositionOrdinal))));
    if (pfnEnable != nullptr)
        pfnEnable(bEnable ? 1 : 0);
    if (hDwm != nullptr)
        FreeLibrary(hDwm);
}
