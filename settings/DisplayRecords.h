// What the settings dialog learns about the display hardware when it opens:
// one record per adapter that has a usable full-screen mode, with the modes
// its hardware device accepts, and one monitor record beside each. The record
// index is the monitor number the settings store ("CurMonitor").
#pragma once

#include <d3d9.h>

const UINT kMaxAdapterRecords = 10;
const UINT kMaxMonitorRecords = 9;
const UINT kMaxDeviceRecords = 5;
const UINT kMaxCollectedModes = 100;
const UINT kMaxDeviceModes = 150;
const UINT kMonitorTextLength = 128;

struct ModeRecord
{
    UINT Width;
    UINT Height;
    D3DFORMAT Format;
    // D3DCREATE_HARDWARE_VERTEXPROCESSING or D3DCREATE_SOFTWARE_VERTEXPROCESSING.
    DWORD dwBehavior;
    D3DFORMAT DepthStencilFormat;
};

struct DeviceRecord
{
    D3DDEVTYPE DeviceType;
    D3DCAPS9 d3dCaps;
    const char* strDesc;
    BOOL bCanDoWindowed;
    DWORD dwNumModes;
    ModeRecord modes[kMaxDeviceModes];
    // The mode list's selection while "Use desktop settings" is off.
    DWORD dwCurrentMode;
    BOOL bWindowed;
    D3DMULTISAMPLE_TYPE MultiSampleType;
};

struct AdapterRecord
{
    D3DADAPTER_IDENTIFIER9 d3dAdapterIdentifier;
    D3DDISPLAYMODE d3ddmDesktop;
    DWORD dwNumDevices;
    DeviceRecord devices[kMaxDeviceRecords];
    DWORD dwCurrentDevice;
    // Direct3D's number of the adapter: records are kept only for adapters
    // with a usable mode, so it can be larger than the record's index.
    UINT nAdapterOrdinal;
};

struct MonitorRecord
{
    char strAdapterDescription[kMonitorTextLength];
    char strName[kMonitorTextLength];
    HMONITOR hMonitor;
    RECT rcMonitor;
};

// The first depth/stencil format (D32, D24X8, D24S8, D24X4S4, D16) that the
// device accepts with the display format as its render target.
bool FindDepthStencilFormat(IDirect3D9* pD3D, UINT nAdapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                            D3DFORMAT& depthFormat);

// Creates the Direct3D object; tests put a fake here.
typedef IDirect3D9*(WINAPI* Direct3DCreateFunction)(UINT nSdkVersion);
extern Direct3DCreateFunction g_pfnSettingsDirect3DCreate;
