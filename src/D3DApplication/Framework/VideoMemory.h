// How much video memory an adapter has, asked of WMI (per monitor) and of
// DirectDraw (the primary adapter). Both are loaded or connected at run time
// and every failure gives "unknown" rather than an error to the user.
#pragma once

#include <cstdint>

#include <windows.h>

// The "AdapterRAM" of the video controller that drives the monitor. S_OK when
// found; E_FAIL otherwise, with the output 0.
HRESULT GetAdapterMemoryWmi(HMONITOR hMonitor, uint32_t& dwMemory);

// The plug-and-play device id of the display device behind the monitor, as
// wide text (512 characters with the terminator).
HRESULT GetDisplayDeviceId(HMONITOR hMonitor, WCHAR strDeviceId[512]);

// DirectDraw 7's total video memory in bytes; 0 when anything fails.
DWORD QueryDirectDrawTotalVideoMemory();
