// Wine's DirectSound device for the tests that play through it: the hidden
// window the set-up wants, and the release of what the set-up keeps in its
// globals, so that each test starts without a device.
#pragma once

#include <windows.h>

#include "Audio/DirectSoundSetup.h"
#include "Utils/ComRelease.h"

namespace SoundDevice
{
// A small hidden window to hand to the set-up.
inline HWND MakeWindow(const char* pszTitle)
{
    return CreateWindowExA(0, "STATIC", pszTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

// The primary buffer, the listener and the device, each cleared.
inline void Release()
{
    ReleaseAndClear(g_pDSBPrimary);
    ReleaseAndClear(g_pDSListener);
    ReleaseAndClear(g_pDS);
}
} // namespace SoundDevice
