// The application's picture of the hardware: the Direct3D adapters with the
// display modes their device can use, and the monitors attached to the desktop.
// Plain fixed-size records: they are filled once at start-up and the sizes are
// the hard limits of the tables.
#pragma once

#include <cstdint>

#include <windows.h>
#include <d3d9.h>

// One usable display mode of a device.
struct ModeInfo
{
    DWORD Width;
    DWORD Height;
    D3DFORMAT Format;             // back-buffer format
    DWORD dwBehavior;             // the vertex-processing flag chosen for the format
    D3DFORMAT DepthStencilFormat; // D3DFMT_UNKNOWN when no depth buffer is wanted
};

// One device type of an adapter (only the hardware type is enumerated).
struct DeviceInfo
{
    enum { kMaxModes = 150 };

    D3DDEVTYPE DeviceType;
    D3DCAPS9 d3dCaps;
    const char* strDesc;
    BOOL bCanDoWindowed;
    BOOL bWindowed;
    DWORD dwNumModes;
    ModeInfo modes[kMaxModes];
    DWORD dwCurrentMode;
};

struct AdapterInfo
{
    enum { kMaxDevices = 5 };

    D3DADAPTER_IDENTIFIER9 d3dAdapterIdentifier;
    D3DDISPLAYMODE d3ddmDesktop;
    DWORD dwNumDevices; // 0: the adapter has no usable device
    DeviceInfo devices[kMaxDevices];
    DWORD dwCurrentDevice;
};

// One monitor attached to the desktop.
struct MonitorInfo
{
    char strAdapterDesc[128];
    char strMonitorDesc[128];
    HMONITOR hMonitor; // none: a free entry
    RECT rcScreen;     // desktop coordinates
    int32_t iAdapter;  // the adapter that drives it, -1 when none matched
    HWND hWnd;         // the player's window on it
    DWORD dwRefreshRate;
};

// Table sizes.
enum
{
    kMaxAdapters = 10,
    kMaxMonitors = 9,
    kMaxSwapChains = 10,
    kMaxCandidateModes = 115,
    kMaxCandidateFormats = 20,
};
