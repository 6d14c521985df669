// The application's picture of the hardware and its device: the adapter table
// with the usable display modes, the monitor table, the window of the selected
// monitor (and black or multi-head windows on the others), and the Direct3D
// device with its chain of fall-backs.
#include "D3DApplication/Framework/D3DApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "D3DApplication/Framework/AppErrorCodes.h"
#include "D3DApplication/Framework/DirectInputMouse.h"
#include "D3DApplication/Framework/HardwareCursor.h"
#include "D3DApplication/Framework/VideoMemory.h"
#include "Graphics/DeviceStateCache.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
// The adapter formats whose modes are offered, in this order.
const D3DFORMAT kCandidateAdapterFormats[] = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
// Modes below either limit are left out of the candidate list. The limits themselves pass, so
// 640x480 is kept and 640x400 is not.
const DWORD kMinModeWidth = 640;
const DWORD kMinModeHeight = 480;

// Depth/stencil formats in the order of preference, each allowed only when it
// meets the application's minimum depth and stencil bits.
struct DepthStencilChoice
{
    D3DFORMAT format;
    DWORD maxMinDepthBits;   // allowed when the minimum depth is at most this
    DWORD maxMinStencilBits; // allowed when the minimum stencil is at most this
};
// The order matters, as FindDepthStencilFormat takes the first entry that fits. With a minimum of
// 24 depth bits and 8 stencil bits, D32 and D24X8 drop out on the stencil and D24S8 is the first
// one asked for. With 16 and 0, D32 is asked for first.
const DepthStencilChoice kDepthStencilChoices[] = {
    {D3DFMT_D32, 32, 0},
    {D3DFMT_D24X8, 24, 0},
    {D3DFMT_D24S8, 24, 8},
    {D3DFMT_D24X4S4, 24, 4},
    {D3DFMT_D16, 16, 0},
    {D3DFMT_D15S1, 15, 1},
};

// Multisample type of the "sample count" antialiasing mode, by level.
D3DMULTISAMPLE_TYPE SampleCountForLevel(DWORD dwLevel)
{
    // The signed cast makes a negative setting stored in the DWORD, such as -1, mean no
    // antialiasing instead of a very high level.
    if (static_cast<int>(dwLevel) <= 0)
        return D3DMULTISAMPLE_NONE;
    if (dwLevel == 1)
        return D3DMULTISAMPLE_2_SAMPLES;
    if (dwLevel == 2)
        return D3DMULTISAMPLE_4_SAMPLES;
    // Level 3 and everything above it ends here, so a setting that is too large still gives a
    // valid type.
    return D3DMULTISAMPLE_8_SAMPLES;
}

// The next smaller sample count a device may support: 8, 4, 2, none.
D3DMULTISAMPLE_TYPE FewerSamples(D3DMULTISAMPLE_TYPE samples)
{
    // The enumeration values equal the sample counts, so halving walks down the list: 8 gives 4
    // and 4 gives 2. Two samples give none instead of 1, which is the non-maskable type and not a
    // count.
    return samples > D3DMULTISAMPLE_2_SAMPLES ? static_cast<D3DMULTISAMPLE_TYPE>(samples / 2) : D3DMULTISAMPLE_NONE;
}

// Whether the device can multisample the back buffer and the depth surface
// (D3DFMT_UNKNOWN: none) that way, and the quality levels both allow.
bool SupportsMultiSample(IDirect3D9* pD3D, UINT iAdapter, D3DDEVTYPE deviceType, BOOL bWindowed,
                         D3DFORMAT backBufferFormat, D3DFORMAT depthFormat, D3DMULTISAMPLE_TYPE samples,
                         DWORD& dwQualityLevels)
{
    DWORD dwTargetLevels = 0;
    if (FAILED(pD3D->CheckDeviceMultiSampleType(iAdapter, deviceType, backBufferFormat, bWindowed, samples,
                                                &dwTargetLevels)))
        return false;
    // The output is already written here, before the depth format is checked. When the function
    // returns false the value has no meaning and callers must not use it.
    dwQualityLevels = dwTargetLevels;
    if (depthFormat == D3DFMT_UNKNOWN)
        return true;
    DWORD dwDepthLevels = 0;
    if (FAILED(pD3D->CheckDeviceMultiSampleType(iAdapter, deviceType, depthFormat, bWindowed, samples,
                                                &dwDepthLevels)))
        return false;
    // A quality has to be valid for both surfaces, so the smaller count wins. With 4 levels for
    // the back buffer and 2 for the depth surface the result is 2, which allows qualities 0 and 1.
    dwQualityLevels = std::min(dwTargetLevels, dwDepthLevels);
    return true;
}

// There is no refresh rate in here, so display modes that differ only in their rate become one
// candidate.
struct CandidateMode
{
    DWORD Width;
    DWORD Height;
    D3DFORMAT Format;
};

// Width decides first, then height, then format, so 800x600 comes before 1024x768. Equal entries
// compare false both ways, as std::sort requires.
bool CandidateOrder(const CandidateMode& a, const CandidateMode& b)
{
    if (a.Width != b.Width)
        return a.Width < b.Width;
    if (a.Height != b.Height)
        return a.Height < b.Height;
    return a.Format > b.Format; // R5G6B5 (23) before X8R8G8B8 (22) at one size
}

// Empties the message queue of the calling thread without waiting, and returns as soon as nothing
// is pending. The null window handle takes in the messages of all windows of that thread.
void DispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Carries the wanted device name into the monitor enumeration and the rectangle out of it, through
// the single LPARAM that the callback receives.
struct MonitorSearch
{
    const char* pszDeviceName;
    RECT rc;
    bool bFound;
};

BOOL CALLBACK FindMonitorOfDevice(HMONITOR hMonitor, HDC, LPRECT, LPARAM lParam)
{
    MonitorSearch* pSearch = reinterpret_cast<MonitorSearch*>(lParam);
    MONITORINFOEXA info = {};
    // The size tells GetMonitorInfoA that the extended structure is passed. With the size of the
    // plain structure szDevice would not be filled in, and the name comparison would fail.
    info.cbSize = sizeof(info);
    if (GetMonitorInfoA(hMonitor, &info) && std::strcmp(info.szDevice, pSearch->pszDeviceName) == 0)
    {
        pSearch->rc = info.rcMonitor;
        pSearch->bFound = true;
        // FALSE ends the enumeration, since only one monitor is wanted.
        return FALSE;
    }
    return TRUE;
}

// The desktop rectangle of the monitor on a display device. Some drivers
// (Wine's on an X display of several screens) report a secondary device's
// settings without a size; its monitor still knows where it is.
bool FindMonitorRectOfDevice(const char* pszDeviceName, RECT& rc)
{
    MonitorSearch search = {pszDeviceName, {}, false};
    // The return value says nothing useful here, because a callback that stops early also makes
    // the call return FALSE. Success is read from bFound, and rc keeps its old value when no
    // monitor matches.
    EnumDisplayMonitors(nullptr, nullptr, FindMonitorOfDevice, reinterpret_cast<LPARAM>(&search));
    if (search.bFound)
        rc = search.rc;
    return search.bFound;
}
} // namespace

// For each adapter the method gathers the distinct display modes, then tests each of their formats
// once, and finally copies the modes of the confirmed formats into the device table. An adapter
// without usable modes keeps its place with no devices, so that an index into m_Adapters is also
// the Direct3D ordinal. The call fails only when no adapter at all is usable.
HRESULT CD3DApplication::BuildDeviceList()
{
    UINT nOrdinals = std::min<UINT>(m_pD3D->GetAdapterCount(), kMaxAdapters);
    DWORD nUsableAdapters = 0;
    m_dwNumAdapters = 0;

    for (UINT iAdapter = 0; iAdapter < nOrdinals; ++iAdapter)
    {
        AdapterInfo& adapter = m_Adapters[iAdapter];
        std::memset(&adapter, 0, sizeof(adapter));
        m_pD3D->GetAdapterIdentifier(iAdapter, 0, &adapter.d3dAdapterIdentifier);
        m_pD3D->GetAdapterDisplayMode(iAdapter, &adapter.d3ddmDesktop);
        m_dwNumAdapters = iAdapter + 1;

        CandidateMode candidates[kMaxCandidateModes];
        DWORD nCandidates = 0;
        D3DFORMAT formats[kMaxCandidateFormats];
        DWORD nFormats = 0;
        // The desktop format always takes index 0, whether or not a mode with it is listed later.
        // The test of bConfirmed[0] further down depends on this.
        formats[nFormats++] = adapter.d3ddmDesktop.Format;

        for (D3DFORMAT adapterFormat : kCandidateAdapterFormats)
        {
            UINT nModes = m_pD3D->GetAdapterModeCount(iAdapter, adapterFormat);
            for (UINT iMode = 0; iMode < nModes; ++iMode)
            {
                D3DDISPLAYMODE displayMode = {};
                if (FAILED(m_pD3D->EnumAdapterModes(iAdapter, adapterFormat, iMode, &displayMode)))
                    continue;
                if (displayMode.Width < kMinModeWidth || displayMode.Height < kMinModeHeight)
                    continue;
                // Direct3D reports one size once for each refresh rate. A 1920x1080 mode offered
                // at 60 and 75 Hz therefore arrives twice, and only the first is kept.
                bool bListed = std::any_of(candidates, candidates + nCandidates, [&](const CandidateMode& c) {
                    return c.Width == displayMode.Width && c.Height == displayMode.Height &&
                           c.Format == displayMode.Format;
                });
                // A machine with more distinct modes than the table holds
                // keeps the first ones it reports.
                if (bListed || nCandidates == kMaxCandidateModes)
                    continue;
                candidates[nCandidates++] = {displayMode.Width, displayMode.Height, displayMode.Format};
                if (std::find(formats, formats + nFormats, displayMode.Format) == formats + nFormats &&
                    nFormats < kMaxCandidateFormats)
                    formats[nFormats++] = displayMode.Format;
            }
        }
        // The device table inherits this order, so mode 0 is the smallest usable mode. That is
        // also the mode taken when a search for a particular one finds nothing.
        std::sort(candidates, candidates + nCandidates, CandidateOrder);

        DeviceInfo& device = adapter.devices[0];
        device.DeviceType = D3DDEVTYPE_HAL;
        m_pD3D->GetDeviceCaps(iAdapter, D3DDEVTYPE_HAL, &device.d3dCaps);
        device.strDesc = "HAL";
        device.bCanDoWindowed = FALSE;
        device.bWindowed = FALSE;
        device.dwNumModes = 0;

        // The version is packed as major times ten plus minor, so shader model 2.0 becomes 20 and
        // 3.0 becomes 30. m_dwMinPixelShaderVersion has to be given in the same form.
        DWORD dwPixelShaderVersion = D3DSHADER_VERSION_MAJOR(device.d3dCaps.PixelShaderVersion) * 10 +
                                     D3DSHADER_VERSION_MINOR(device.d3dCaps.PixelShaderVersion);
        if (dwPixelShaderVersion >= m_dwMinPixelShaderVersion)
        {
            // These three arrays run parallel to formats: the same index stands for the same
            // format in all four.
            bool bConfirmed[kMaxCandidateFormats] = {};
            DWORD dwBehavior[kMaxCandidateFormats] = {};
            D3DFORMAT depthStencilFormat[kMaxCandidateFormats] = {};
            for (DWORD iFormat = 0; iFormat < nFormats; ++iFormat)
            {
                D3DFORMAT format = formats[iFormat];
                // The FALSE asks about full-screen use, with the same format for the display and
                // the back buffer.
                if (FAILED(m_pD3D->CheckDeviceType(iAdapter, device.DeviceType, format, format, FALSE)))
                    continue;
                // Hardware vertex processing needs transform and lighting on the device. When the
                // application also asks for shaders, a vertex shader version with a major number
                // of at least 1 is needed too.
                bool bHardwareCapable =
                    (device.d3dCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0 &&
                    (!m_bHwVertexProcessingNeedsShaders ||
                     D3DSHADER_VERSION_MAJOR(device.d3dCaps.VertexShaderVersion) > 0);
                // Hardware processing is offered to ConfirmDevice first and software processing is
                // the second choice. A format refused both ways stays unconfirmed, and none of its
                // modes reaches the table.
                if (bHardwareCapable &&
                    SUCCEEDED(ConfirmDevice(&device.d3dCaps, D3DCREATE_HARDWARE_VERTEXPROCESSING, format)))
                    dwBehavior[iFormat] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
                else if (SUCCEEDED(ConfirmDevice(&device.d3dCaps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, format)))
                    dwBehavior[iFormat] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
                else
                    continue;
                // An application that uses a depth buffer cannot work with a format that has no
                // matching depth format. The format is dropped even though its vertex processing
                // has been accepted.
                if (m_bUseDepthBuffer &&
                    !FindDepthStencilFormat(iAdapter, device.DeviceType, format, &depthStencilFormat[iFormat]))
                    continue;
                bConfirmed[iFormat] = true;
            }

            // The modes are not tested one by one. Each takes the vertex processing and depth
            // format found for its colour format, and the sorted order is kept.
            for (DWORD iCandidate = 0; iCandidate < nCandidates; ++iCandidate)
            {
                const CandidateMode& candidate = candidates[iCandidate];
                DWORD iFormat = static_cast<DWORD>(std::find(formats, formats + nFormats, candidate.Format) - formats);
                // An index equal to nFormats means the format found no room in the format table,
                // so nothing is known about it. This test must come first, as it keeps bConfirmed
                // from being read past the entries in use.
                if (iFormat == nFormats || !bConfirmed[iFormat] || device.dwNumModes == DeviceInfo::kMaxModes)
                    continue;
                ModeInfo& mode = device.modes[device.dwNumModes++];
                mode.Width = candidate.Width;
                mode.Height = candidate.Height;
                mode.Format = candidate.Format;
                mode.dwBehavior = dwBehavior[iFormat];
                mode.DepthStencilFormat = depthStencilFormat[iFormat];
            }
            // A window is drawn in the format of the desktop, which is why only index 0 decides
            // whether windowed use is possible.
            if (bConfirmed[0])
            {
                device.bCanDoWindowed = TRUE;
                device.bWindowed = TRUE;
            }
        }

        // The device count was zeroed with the rest of the entry, and HasUsableDevice reads it to
        // tell usable adapters from the others.
        if (device.dwNumModes > 0)
        {
            adapter.dwNumDevices = 1;
            ++nUsableAdapters;
        }
    }

    if (nUsableAdapters == 0)
        return kAppErrorNoCompatibleDevices;

    AdapterInfo& firstAdapter = m_Adapters[0];
    // The run starts in a window on the first adapter, with the mode nearest to hand: the one that
    // equals the current desktop, or mode 0 when the desktop's size and format are not in the
    // table.
    m_pD3D->GetAdapterDisplayMode(0, &firstAdapter.d3ddmDesktop);
    firstAdapter.dwCurrentDevice = 0;
    DWORD dwMode = FindModeIndex(0, firstAdapter.d3ddmDesktop.Width, firstAdapter.d3ddmDesktop.Height,
                                 firstAdapter.d3ddmDesktop.RefreshRate, firstAdapter.d3ddmDesktop.Format);
    if (dwMode >= firstAdapter.devices[0].dwNumModes)
        dwMode = 0;
    firstAdapter.devices[0].dwCurrentMode = dwMode;
    m_bWindowed = TRUE;
    return S_OK;
}

// Walks the preference table and returns the first format that meets the minimum bits and that the
// device accepts. When nothing fits, the result is false and the output is left as it was.
bool CD3DApplication::FindDepthStencilFormat(UINT iAdapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                             D3DFORMAT* pDepthStencilFormat)
{
    for (const DepthStencilChoice& choice : kDepthStencilChoices)
    {
        if (m_dwMinDepthBits > choice.maxMinDepthBits || m_dwMinStencilBits > choice.maxMinStencilBits)
            continue;
        // Two questions are needed: whether the format exists as a depth surface in this display
        // mode, and whether it can be used together with a render target of the adapter format.
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(iAdapter, deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                                 D3DRTYPE_SURFACE, choice.format)) &&
            SUCCEEDED(m_pD3D->CheckDepthStencilMatch(iAdapter, deviceType, adapterFormat, adapterFormat,
                                                      choice.format)))
        {
            *pDepthStencilFormat = choice.format;
            return true;
        }
    }
    return false;
}

// The refresh rate is accepted but not compared, as the table does not store one. The result 0
// stands for the first mode as well as for no match and for an adapter out of range, so a caller
// that must know the difference has to compare the mode itself.
DWORD CD3DApplication::FindModeIndex(DWORD dwAdapterIndex, DWORD dwWidth, DWORD dwHeight, DWORD /*dwRefreshRate*/,
                                     D3DFORMAT format)
{
    if (dwAdapterIndex >= m_dwNumAdapters)
        return 0;
    const AdapterInfo& adapter = m_Adapters[dwAdapterIndex];
    for (DWORD iDevice = 0; iDevice < adapter.dwNumDevices; ++iDevice)
    {
        const DeviceInfo& device = adapter.devices[iDevice];
        for (DWORD iMode = 0; iMode < device.dwNumModes; ++iMode)
        {
            const ModeInfo& mode = device.modes[iMode];
            if (mode.Width == dwWidth && mode.Height == dwHeight && mode.Format == format)
                return iMode;
        }
    }
    return 0;
}

bool CD3DApplication::HasUsableDevice(DWORD dwAdapter) const
{
    // The range is tested before the table is read, so any number may be passed in.
    return dwAdapter < m_dwNumAdapters && m_Adapters[dwAdapter].dwNumDevices > 0;
}

// Returns a pointer into m_Monitors, which the caller must not free, or null when no counted
// monitor belongs to the adapter. Monitors without a usable adapter carry -1 and so do not match a
// real index.
MonitorInfo* CD3DApplication::FindMonitorOfAdapter(DWORD dwAdapter)
{
    for (DWORD iMonitor = 0; iMonitor < m_dwNumMonitors; ++iMonitor)
    {
        if (m_Monitors[iMonitor].iAdapter == static_cast<int32_t>(dwAdapter))
            return &m_Monitors[iMonitor];
    }
    return nullptr;
}

// Must run after BuildDeviceList, because the monitors are linked to the adapters by comparing
// their device names with the adapter table.
void CD3DApplication::EnumerateMonitors()
{
    m_dwNumMonitors = 0;
    DISPLAY_DEVICEA displayDevice = {};
    displayDevice.cb = sizeof(displayDevice);
    for (DWORD iDevice = 0; m_dwNumMonitors < kMaxMonitors && EnumDisplayDevicesA(nullptr, iDevice, &displayDevice, 0);
         ++iDevice, displayDevice.cb = sizeof(displayDevice))
    {
        // A mirroring driver copies the drawing of another display and has no screen of its own.
        if (displayDevice.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        DISPLAY_DEVICEA monitorDevice = {};
        monitorDevice.cb = sizeof(monitorDevice);
        // Asked with the name of an adapter, the same function describes the monitor connected to
        // it. The structure was zeroed, so a failed call leaves an empty description.
        EnumDisplayDevicesA(displayDevice.DeviceName, 0, &monitorDevice, 0);

        MonitorInfo& monitor = m_Monitors[m_dwNumMonitors];
        // The entry may hold leftovers from a device that was skipped further down without being
        // counted, so it is cleared for each new one.
        std::memset(&monitor, 0, sizeof(monitor));
        lstrcpynA(monitor.strAdapterDesc, displayDevice.DeviceString, sizeof(monitor.strAdapterDesc));
        lstrcpynA(monitor.strMonitorDesc, monitorDevice.DeviceString, sizeof(monitor.strMonitorDesc));
        // This means no usable adapter. The value stays when the names do not match or when the
        // matching adapter has no device.
        monitor.iAdapter = -1;
        for (DWORD iAdapter = 0; iAdapter < m_dwNumAdapters; ++iAdapter)
        {
            if (std::strcmp(m_Adapters[iAdapter].d3dAdapterIdentifier.DeviceName, displayDevice.DeviceName) == 0 &&
                HasUsableDevice(iAdapter))
            {
                monitor.iAdapter = static_cast<int32_t>(iAdapter);
                break;
            }
        }
        // The counter is not raised for a display outside the desktop, so the next device
        // overwrites this entry and the table has no gaps.
        if (!(displayDevice.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP))
            continue;

        DEVMODEA settings = {};
        settings.dmSize = sizeof(settings);
        EnumDisplaySettingsA(displayDevice.DeviceName, ENUM_CURRENT_SETTINGS, &settings);
        // The primary display is the origin of the desktop coordinates. The others are placed
        // relative to it, and their left or top can be negative.
        if (displayDevice.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)
        {
            monitor.rcScreen.left = 0;
            monitor.rcScreen.top = 0;
        }
        else
        {
            monitor.rcScreen.left = settings.dmPosition.x;
            monitor.rcScreen.top = settings.dmPosition.y;
        }
        monitor.rcScreen.right = monitor.rcScreen.left + static_cast<LONG>(settings.dmPelsWidth);
        monitor.rcScreen.bottom = monitor.rcScreen.top + static_cast<LONG>(settings.dmPelsHeight);
        // The width and height stay zero when the settings could not be read, and the rectangle is
        // then empty. The search leaves it unchanged if it finds no monitor either.
        if (IsRectEmpty(&monitor.rcScreen))
            FindMonitorRectOfDevice(displayDevice.DeviceName, monitor.rcScreen);
        // With this flag the handle is null when the rectangle touches no monitor.
        // CreateOtherMonitorWindows passes over such entries.
        monitor.hMonitor = MonitorFromRect(&monitor.rcScreen, MONITOR_DEFAULTTONULL);
        monitor.dwRefreshRate = settings.dmDisplayFrequency;
        LogPrintf(&g_Log, "Monitor %u found. l: %i r: %i t: %i b: %i %u Hz\n", static_cast<unsigned>(m_dwNumMonitors),
                  static_cast<int>(monitor.rcScreen.left), static_cast<int>(monitor.rcScreen.right),
                  static_cast<int>(monitor.rcScreen.top), static_cast<int>(monitor.rcScreen.bottom),
                  static_cast<unsigned>(monitor.dwRefreshRate));
        ++m_dwNumMonitors;
    }
}

// Creates the window on the monitor of the selected adapter and stores it in the monitor entry and
// in m_hWnd. The adapter, the creation size and the monitor table must be settled before the call.
HRESULT CD3DApplication::CreateMonitorWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.style = 0;
    windowClass.lpfnWndProc = D3DWindowProc;
    windowClass.hInstance = g_hInstance;
    windowClass.hIcon = LoadIconA(g_hInstance, MAKEINTRESOURCEA(100));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kD3DWindowClassName;
    RegisterClassA(&windowClass); // a second application object in one process finds it registered

    // In the overlay wallpaper mode the window is created hidden, as the picture reaches the
    // desktop another way. In all other cases it is visible at once.
    DWORD dwStyle = (m_bWallpaperMode && !m_bBehindIcons) ? WS_POPUP : (WS_POPUP | WS_VISIBLE);
    m_dwWindowStyle = dwStyle;
    RECT rcAdjusted = {0, 0, static_cast<LONG>(m_dwCreationWidth), static_cast<LONG>(m_dwCreationHeight)};
    AdjustWindowRect(&rcAdjusted, dwStyle, FALSE);

    // A child window is placed relative to its parent, here taken to begin at the upper left
    // corner of the whole desktop. With a second monitor at -1920 the origin is -1920, so that
    // monitor's window goes to 0 and the primary one's to 1920.
    LONG originX = 0;
    LONG originY = 0;
    if (m_bBehindIcons)
    {
        for (DWORD iMonitor = 0; iMonitor < m_dwNumMonitors; ++iMonitor)
        {
            originX = std::min(originX, m_Monitors[iMonitor].rcScreen.left);
            originY = std::min(originY, m_Monitors[iMonitor].rcScreen.top);
        }
    }

    for (DWORD iMonitor = 0; iMonitor < m_dwNumMonitors; ++iMonitor)
    {
        MonitorInfo& monitor = m_Monitors[iMonitor];
        if (monitor.iAdapter != static_cast<int32_t>(m_dwAdapter))
            continue;

        RECT rc = monitor.rcScreen;
        // An ordinary window on the first adapter takes the creation size, starting at the
        // monitor's upper left corner. In the other cases the window covers the whole monitor.
        if (m_dwAdapter == 0 && m_bWindowed && !m_bWallpaperMode)
        {
            rc.left = monitor.rcScreen.left;
            rc.top = monitor.rcScreen.top;
            rc.right = rc.left + (rcAdjusted.right - rcAdjusted.left);
            rc.bottom = rc.top + (rcAdjusted.bottom - rcAdjusted.top);
        }

        // Rates that divide by 25, such as 50, 75 and 100 Hz, get a limit of 25 frames, and
        // others, such as 60 Hz, get 30. A rate of 0 also divides evenly and so gives 25.
        m_fFrameRateLimit = (monitor.dwRefreshRate % 25 == 0) ? 25.0f : 30.0f;
        m_fMonitorRefreshRate = static_cast<float>(monitor.dwRefreshRate);

        DWORD dwExStyle = 0;
        HWND hWndParent = nullptr;
        if (!m_bWindowed)
        {
            dwExStyle = WS_EX_TOPMOST;
        }
        else if (m_bBehindIcons)
        {
            // The search has to come before the style is chosen, since it supplies both the parent
            // and the answer whether the child must be layered. Without a parent a WS_CHILD window
            // cannot be created, so the method stops here.
            FindDesktopWorkerW(false);
            if (m_hWndDesktopParent == nullptr)
            {
                DisplayErrorMsg(kAppErrorWallpaperMode);
                return E_FAIL;
            }
            dwStyle = WS_CHILD | WS_VISIBLE;
            m_dwWindowStyle = dwStyle;
            if (m_bLayeredDesktopChild)
                dwExStyle = WS_EX_LAYERED;
            hWndParent = m_hWndDesktopParent;
            // The rectangle is still in desktop coordinates and is moved into those of the parent.
            OffsetRect(&rc, -originX, -originY);
        }

        HWND hWnd = CreateWindowExA(dwExStyle, kD3DWindowClassName, m_strWindowTitle.c_str(), dwStyle, rc.left, rc.top,
                                    rc.right - rc.left, rc.bottom - rc.top, hWndParent, nullptr, g_hInstance, nullptr);
        monitor.hWnd = hWnd;
        m_rcWindow = rc;
        m_hWnd = hWnd;
        if (hWnd == nullptr)
            continue;

        if (m_bBehindIcons && m_bLayeredDesktopChild)
        {
            // A layered window is not shown until its attributes are set. The alpha of 255 makes
            // it fully opaque.
            SetLayeredWindowAttributes(hWnd, 0, 255, LWA_ALPHA);
            HWND hDefView = FindWindowExA(m_hWndDesktopParent, nullptr, "SHELLDLL_DefView", nullptr);
            // The handle given here is the window that will stand in front, so the picture is
            // placed directly below the icon view. The flags keep its size, position and
            // activation unchanged.
            SetWindowPos(hWnd, hDefView, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
            RedrawWindow(nullptr, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_INTERNALPAINT | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        }

        SendMessageA(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowClass.hIcon));
        uint32_t dwWmiMemory = 0;
        GetAdapterMemoryWmi(monitor.hMonitor, dwWmiMemory);
        // A stored 0 counts as unknown, and QueryDirectDrawVideoMemory then asks DirectDraw
        // instead.
        m_dwVideoMemory = dwWmiMemory;
    }
    return S_OK;
}

// Relies on CreateMonitorWindow having run, which registers the window class and sets
// m_dwWindowStyle. The new windows are kept in the monitor entries, where the multi-head set-up
// looks for them.
void CD3DApplication::CreateOtherMonitorWindows()
{
    MonitorInfo* pSelected = FindMonitorOfAdapter(m_dwAdapter);
    for (DWORD iMonitor = 0; iMonitor < m_dwNumMonitors; ++iMonitor)
    {
        MonitorInfo& monitor = m_Monitors[iMonitor];
        // An entry that already has a window is skipped, so a repeated call does not create a
        // second one on the same monitor.
        if (monitor.hMonitor == nullptr || &monitor == pSelected || monitor.hWnd != nullptr)
            continue;
        const RECT& rc = monitor.rcScreen;
        monitor.hWnd = CreateWindowExA(WS_EX_TOPMOST, kD3DWindowClassName, m_strWindowTitle.c_str(), m_dwWindowStyle,
                                       rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    }
}

// Builds the presentation parameters, creates the device, and then sets up everything that needs
// it: input, state cache, extra render targets, wallpaper and the application's own objects. The
// window must exist and the current adapter, device and mode must be chosen. On success m_bActive
// is set. If InitDeviceObjects fails, the device is released again and the error is returned.
HRESULT CD3DApplication::Initialize3DEnvironment()
{
    AdapterInfo& adapter = m_Adapters[m_dwAdapter];
    DeviceInfo& device = adapter.devices[adapter.dwCurrentDevice];
    ModeInfo& mode = device.modes[device.dwCurrentMode];

    PreCreateDevice();
    if (m_bMultiHead)
        m_bVSync = 0;

    std::memset(&m_d3dpp, 0, sizeof(m_d3dpp));
    m_d3dpp.Windowed = m_bWindowed;
    m_d3dpp.BackBufferCount = 1;
    m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // With several heads the depth surface is not made by Direct3D but later by
    // SetUpMultiHeadTargets.
    m_d3dpp.EnableAutoDepthStencil = (m_bUseDepthBuffer && !m_bMultiHead) ? TRUE : FALSE;
    m_d3dpp.AutoDepthStencilFormat = mode.DepthStencilFormat;
    m_d3dpp.hDeviceWindow = m_hWnd;

    m_d3dpp.PresentationInterval = m_bVSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

    if (m_bWallpaperMode && m_bDesktopTarget)
    {
        m_d3dpp.BackBufferWidth = adapter.d3ddmDesktop.Width;
        m_d3dpp.BackBufferHeight = adapter.d3ddmDesktop.Height;
        m_d3dpp.BackBufferFormat = adapter.d3ddmDesktop.Format;
    }
    else if (m_bWindowed)
    {
        // A windowed back buffer takes the size of the client area, so m_rcWindowClient must be up
        // to date before the call.
        m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
        m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
        m_d3dpp.BackBufferFormat = adapter.d3ddmDesktop.Format;
    }
    else
    {
        // Zero leaves the choice of the refresh rate to Direct3D, which fits a mode table that
        // stores no rates.
        m_d3dpp.FullScreen_RefreshRateInHz = 0;
        m_d3dpp.BackBufferWidth = mode.Width;
        m_d3dpp.BackBufferHeight = mode.Height;
        m_d3dpp.BackBufferFormat = mode.Format;
    }

    // The window mode and the back buffer format must be settled by now, because the support for
    // multisampling is asked for exactly that combination.
    ChooseMultiSampling(device.DeviceType, m_bUseDepthBuffer ? mode.DepthStencilFormat : D3DFMT_UNKNOWN);

    UINT iCreateAdapter = m_dwAdapter;
    D3DDEVTYPE deviceType = device.DeviceType;
    DWORD dwBehavior = mode.dwBehavior;
    for (DWORD iAdapter = 0; iAdapter < m_dwNumAdapters; ++iAdapter)
    {
        // A graphics profiling tool shows itself as an extra adapter with this text in its
        // description. It expects a reference device on that adapter, so adapter, type and vertex
        // processing are replaced for the creation while m_dwAdapter stays the same.
        if (std::strstr(m_Adapters[iAdapter].d3dAdapterIdentifier.Description, "PerfHUD") != nullptr)
        {
            iCreateAdapter = iAdapter;
            deviceType = D3DDEVTYPE_REF;
            dwBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
            break;
        }
    }

    // The windows have to exist before the group parameters are filled in, since each entry names
    // the window it presents to.
    if (m_bShowBlackScreens || m_bMultiHead)
        CreateOtherMonitorWindows();

    m_pPresentParams = &m_d3dpp;
    m_pGroupPresentParams.reset();
    if (m_bMultiHead)
    {
        // With this flag one device drives all heads of the card, and CreateDevice reads an array
        // with one entry for each adapter of the group instead of a single structure.
        dwBehavior |= D3DCREATE_ADAPTERGROUP_DEVICE;
        UINT nGroup = std::min<UINT>(m_d3dCaps.NumberOfAdaptersInGroup, kMaxAdapters);
        m_pGroupPresentParams.reset(new D3DPRESENT_PARAMETERS[nGroup]);
        for (UINT i = 0; i < nGroup; ++i)
        {
            D3DPRESENT_PARAMETERS& entry = m_pGroupPresentParams[i];
            entry = m_d3dpp;
            // The selected adapter keeps its exact copy of m_d3dpp. Only the other heads get a
            // window and a mode of their own.
            if (i == m_dwAdapter)
                continue;
            SelectDisplayModes(i);
            MonitorInfo* pMonitor = FindMonitorOfAdapter(i);
            entry.hDeviceWindow = pMonitor != nullptr ? pMonitor->hWnd : nullptr;
            // An adapter beyond the table or without a usable device keeps the back buffer size
            // and format copied from the selected one.
            if (i < m_dwNumAdapters && m_Adapters[i].dwNumDevices > 0)
            {
                const DeviceInfo& other = m_Adapters[i].devices[m_Adapters[i].dwCurrentDevice];
                const ModeInfo& otherMode = other.modes[other.dwCurrentMode];
                entry.BackBufferWidth = otherMode.Width;
                entry.BackBufferHeight = otherMode.Height;
                entry.BackBufferFormat = otherMode.Format;
            }
        }
        MonitorInfo* pFirst = FindMonitorOfAdapter(0);
        // The focus window is that of the first adapter, whichever adapter is selected. The
        // application's own window is used when the first adapter has no monitor.
        m_hWndFocus = pFirst != nullptr ? pFirst->hWnd : m_hWnd;
        m_pPresentParams = m_pGroupPresentParams.get();
    }

    HRESULT hr = CreateDeviceWithFallbacks(dwBehavior, mode, deviceType, iCreateAdapter);
    m_hrDeviceCreation = hr;
    if (FAILED(hr))
        return hr;

    // The windows on the other monitors are maximised only after the device exists, so a failed
    // creation does not get this far.
    for (DWORD iMonitor = 0; iMonitor < m_dwNumMonitors; ++iMonitor)
    {
        if (m_Monitors[iMonitor].hWnd != nullptr && m_Monitors[iMonitor].hWnd != m_hWnd)
            ShowWindow(m_Monitors[iMonitor].hWnd, SW_SHOWMAXIMIZED);
    }
    CDeviceStateCache::Instance()->SetDevice(m_pd3dDevice);
    CreateDirectInput();
    AcquireDirectInputMouse();
    m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
    m_dwCreateFlags = mode.dwBehavior;

    IDirect3DSurface9* pBackBuffer = nullptr;
    // The real back buffer is asked for its description, because a fall-back may have changed the
    // size or format first requested. GetBackBuffer adds a reference, which is given back at once.
    if (SUCCEEDED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
    {
        pBackBuffer->GetDesc(&m_d3dsdBackBuffer);
        pBackBuffer->Release();
    }
    // The factors are 1/1024 and 1/768, so a back buffer of 1024x768 gives 1 for both. One of
    // 1920x1080 gives 1.875 and about 1.406.
    m_fScreenScaleX = static_cast<float>(m_d3dsdBackBuffer.Width) * 0.0009765625f;
    m_fScreenScaleY = static_cast<float>(m_d3dsdBackBuffer.Height) * 0.0013020834f;

    DescribeDevice(deviceType, dwBehavior, m_Adapters[iCreateAdapter]);
    LogPrintf(&g_Log, "Using device: %s\n", m_strDeviceStats);
    LogPrintf(&g_Log, "Available texture memory: %.2f MB\n", m_pd3dDevice->GetAvailableTextureMem() / 1048576.0);
    LogPrintf(&g_Log, "\n");

    // The flag is read afresh, since CreateDeviceWithFallbacks clears it when it falls back to a
    // single head.
    if (m_bMultiHead)
    {
        hr = SetUpMultiHeadTargets(mode);
        if (FAILED(hr))
            ExitProcess(kStartupFailureExitCode);
    }

    if (m_bWallpaperMode)
    {
        // Behind the icons the window itself is part of the desktop, so the flag is enough. The
        // other wallpaper path needs the overlay with its textures.
        if (m_bBehindIcons)
        {
            m_bDesktopTarget = 1;
        }
        else if (FAILED(InitRenderToDesktop()))
        {
            // The user's desktop as it was, before the box waits for the user.
            RestoreDesktopAfterOverlay();
            MessageBoxA(nullptr, "Failed to setup wallpaper", "Error", MB_ICONERROR);
            ExitProcess(kStartupFailureExitCode);
        }
    }

    if (m_bShowCursorWhenFullscreen && !m_bWindowed)
    {
        HCURSOR hCursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(m_hWnd, GCLP_HCURSOR));
        SetHardwareCursor(m_pd3dDevice, hCursor);
        m_pd3dDevice->ShowCursor(TRUE);
    }

    hr = InitDeviceObjects();
    // The clock is put to zero after the objects are created, so the time spent loading them does
    // not count. It stays paused until it is started elsewhere.
    m_pTimer->SetTime(0.0f);
    m_pTimer->Pause();
    LogPrintf(&g_Log, "Available texture memory: %.2f MB\n", m_pd3dDevice->GetAvailableTextureMem() / 1048576.0);
    if (SUCCEEDED(hr))
    {
        m_bActive = TRUE;
        return S_OK;
    }

    g_Log.Write("Error: InitDeviceObjects FAILED!\n");
    // The objects belong to the device, so they go before it is released. The pointer is then
    // cleared so that nobody uses a device that is gone.
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    m_pd3dDevice->Release();
    m_pd3dDevice = nullptr;
    return hr;
}

void CD3DApplication::ChooseMultiSampling(D3DDEVTYPE deviceType, D3DFORMAT depthFormat)
{
    // Asked for and not supported, multisampling fails the device in every
    // fall-back: the request is made only of what the device reports for
    // the back buffer and the depth surface alike.
    m_d3dpp.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_d3dpp.MultiSampleQuality = 0;
    DWORD dwLevels = 0;
    if (m_dwAntialiasingMode == 1)
    {
        // Valid qualities run from 0 to one less than the number of levels: with 4 levels a
        // setting of 6 is reduced to 3. The test for more than 0 levels matters, as 0 - 1 would
        // wrap round to a huge number.
        if (SupportsMultiSample(m_pD3D, m_dwAdapter, deviceType, m_d3dpp.Windowed, m_d3dpp.BackBufferFormat,
                                depthFormat, D3DMULTISAMPLE_NONMASKABLE, dwLevels) &&
            dwLevels > 0)
        {
            m_d3dpp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
            m_d3dpp.MultiSampleQuality = std::min(m_dwAntialiasingLevel, dwLevels - 1);
        }
        else
        {
            LogPrintf(&g_Log, "Antialiasing: the device has no quality levels, none used\n");
        }
    }
    else if (m_dwAntialiasingMode == 2)
    {
        const D3DMULTISAMPLE_TYPE wanted = SampleCountForLevel(m_dwAntialiasingLevel);
        D3DMULTISAMPLE_TYPE samples = wanted;
        // The count is halved until the device accepts it. Level 3 asks for 8 samples, and if 8
        // and 4 are refused but 2 accepted, 2 is used. Reaching none ends the loop without a
        // further question. The quality stays 0 in this mode.
        while (samples != D3DMULTISAMPLE_NONE &&
               !SupportsMultiSample(m_pD3D, m_dwAdapter, deviceType, m_d3dpp.Windowed, m_d3dpp.BackBufferFormat,
                                    depthFormat, samples, dwLevels))
            samples = FewerSamples(samples);
        if (samples != wanted)
            LogPrintf(&g_Log, "Antialiasing: %u samples are not supported, %u used\n", static_cast<unsigned>(wanted),
                      static_cast<unsigned>(samples));
        m_d3dpp.MultiSampleType = samples;
    }
}

// Each step runs only if the one before it failed, and it keeps the changes made so far, so the
// request becomes simpler from step to step. The result is that of the last attempt. m_d3dpp,
// m_pPresentParams, m_hWndFocus and m_bMultiHead are left as that attempt used them.
HRESULT CD3DApplication::CreateDeviceWithFallbacks(DWORD dwBehavior, const ModeInfo& mode, D3DDEVTYPE deviceType,
                                                   UINT iCreateAdapter)
{
    // Without D3DCREATE_FPU_PRESERVE Direct3D 9 switches the calling thread's floating-point unit
    // to single precision, which would make the application's double calculations less exact.
    HRESULT hr = m_pD3D->CreateDevice(iCreateAdapter, deviceType, m_hWndFocus, dwBehavior | D3DCREATE_FPU_PRESERVE,
                                      m_pPresentParams, &m_pd3dDevice);
    // The result is captured by reference, so every test sees the latest attempt. A lost device
    // ends the chain, as other parameters would not cure it.
    auto mayTryNext = [&hr]() { return FAILED(hr) && hr != D3DERR_DEVICELOST; };

    if (mayTryNext() && m_bMultiHead)
    {
        LogPrintf(&g_Log, "ERROR: Failed to create multihead device %s\n", GetErrorName(hr));
        // The second way to serve several heads is one ordinary device with an additional swap
        // chain for each of the other monitors.
        hr = CreateMultiHeadFallbackDevice(dwBehavior, deviceType);
    }
    if (mayTryNext() && m_bMultiHead)
    {
        LogPrintf(&g_Log, "ERROR: Failed to create device in multi head mode: %s\n", GetErrorName(hr));
        LogPrintf(&g_Log, "       Trying to create device when multi head mode is disabled\n");
        // Going back to one head undoes the multi-head changes: the group flag goes, the automatic
        // depth buffer returns, and the focus and the parameters are again those of the
        // application's own window. Left in place, the flag would make CreateDevice expect an
        // array.
        dwBehavior &= ~static_cast<DWORD>(D3DCREATE_ADAPTERGROUP_DEVICE);
        m_d3dpp.EnableAutoDepthStencil = m_bUseDepthBuffer;
        m_bMultiHead = FALSE;
        m_hWndFocus = m_hWnd;
        m_pPresentParams = &m_d3dpp;
        hr = m_pD3D->CreateDevice(m_dwAdapter, deviceType, m_hWndFocus, dwBehavior | D3DCREATE_FPU_PRESERVE, &m_d3dpp,
                                  &m_pd3dDevice);
    }
    if (mayTryNext() && m_d3dpp.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        LogPrintf(&g_Log, "ERROR: Failed to create device %s\n", GetErrorName(hr));
        LogPrintf(&g_Log, "       Trying to create device without antialiasing\n");
        // By this point m_pPresentParams refers to m_d3dpp, either from the start or since the
        // multi-head step was given up, so the change reaches the call below.
        m_d3dpp.MultiSampleType = D3DMULTISAMPLE_NONE;
        m_d3dpp.MultiSampleQuality = 0;
        hr = m_pD3D->CreateDevice(iCreateAdapter, deviceType, m_hWndFocus, dwBehavior | D3DCREATE_FPU_PRESERVE,
                                  m_pPresentParams, &m_pd3dDevice);
    }
    if (mayTryNext() && !m_d3dpp.Windowed)
    {
        LogPrintf(&g_Log, "ERROR: Failed to create device %s\n", GetErrorName(hr));
        LogPrintf(&g_Log, "       Trying to create device in windowed mode\n");
        // Only the window mode changes here. The back buffer keeps the size and format chosen for
        // the full screen.
        m_d3dpp.Windowed = TRUE;
        hr = m_pD3D->CreateDevice(iCreateAdapter, deviceType, m_hWndFocus, dwBehavior | D3DCREATE_FPU_PRESERVE,
                                  m_pPresentParams, &m_pd3dDevice);
    }
    if (mayTryNext())
    {
        LogPrintf(&g_Log, "ERROR: Failed to create device %s\n", GetErrorName(hr));
        LogPrintf(&g_Log, "       Trying to create device in 640x480x16 mode\n");
        m_d3dpp.BackBufferWidth = 640;
        m_d3dpp.BackBufferHeight = 480;
        m_d3dpp.BackBufferFormat = D3DFMT_R5G6B5;
        m_d3dpp.SwapEffect = D3DSWAPEFFECT_COPY;
        // The last attempt returns to the selected adapter with its own device type and vertex
        // processing, without any replacement made for the profiling adapter.
        m_pPresentParams = &m_d3dpp;
        const AdapterInfo& adapter = m_Adapters[m_dwAdapter];
        hr = m_pD3D->CreateDevice(m_dwAdapter, adapter.devices[adapter.dwCurrentDevice].DeviceType, m_hWndFocus,
                                  mode.dwBehavior, &m_d3dpp, &m_pd3dDevice);
        if (SUCCEEDED(hr))
        {
            AdapterInfo& selected = m_Adapters[m_dwAdapter];
            // The table must agree with the device that was really created. If 640x480 in this
            // format is not listed, the index becomes 0.
            selected.devices[selected.dwCurrentDevice].dwCurrentMode =
                FindModeIndex(m_dwAdapter, 640, 480, 0, D3DFMT_R5G6B5);
        }
    }
    if (FAILED(hr))
    {
        // Clears whatever a failed attempt may have left, so a failure comes with a null device.
        m_pd3dDevice = nullptr;
        LogPrintf(&g_Log, "Can't CreateDevice: %s!\n", GetErrorName(hr));
    }
    return hr;
}

// Creates a windowed device on the selected adapter and then an additional swap chain for every
// other adapter of the group. It succeeds as a whole or leaves neither device nor chains behind.
// m_pGroupPresentParams must already be filled by Initialize3DEnvironment.
HRESULT CD3DApplication::CreateMultiHeadFallbackDevice(DWORD dwBehavior, D3DDEVTYPE deviceType)
{
    m_bWindowed = TRUE;
    DispatchWaitingMessages();

    // The same expression gave the array its length, and m_d3dCaps has not changed since, so the
    // index stays inside it.
    UINT nGroup = std::min<UINT>(m_d3dCaps.NumberOfAdaptersInGroup, kMaxAdapters);
    for (UINT i = 0; i < nGroup; ++i)
    {
        D3DDISPLAYMODE desktop = {};
        m_pD3D->GetAdapterDisplayMode(i, &desktop);
        // A secondary adapter may report its mode without size or format
        // (Wine on an X display of several screens); its monitor and the
        // selected adapter's desktop stand in.
        MonitorInfo* pMonitor = FindMonitorOfAdapter(i);
        if ((desktop.Width == 0 || desktop.Height == 0) && pMonitor != nullptr)
        {
            desktop.Width = static_cast<UINT>(pMonitor->rcScreen.right - pMonitor->rcScreen.left);
            desktop.Height = static_cast<UINT>(pMonitor->rcScreen.bottom - pMonitor->rcScreen.top);
        }
        if (desktop.Format == D3DFMT_UNKNOWN)
            desktop.Format = m_Adapters[m_dwAdapter].d3ddmDesktop.Format;
        D3DPRESENT_PARAMETERS& entry = m_pGroupPresentParams[i];
        // The window is brought to the size of the back buffer, so that the picture is shown
        // without scaling. Position, stacking order and activation do not change.
        if (entry.hDeviceWindow != nullptr)
            SetWindowPos(entry.hDeviceWindow, nullptr, 0, 0, static_cast<int>(desktop.Width),
                         static_cast<int>(desktop.Height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        entry.Windowed = TRUE;
        entry.BackBufferWidth = desktop.Width;
        entry.BackBufferHeight = desktop.Height;
        entry.BackBufferFormat = desktop.Format;
        entry.FullScreen_RefreshRateInHz = 0;
        entry.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    }

    // The call below passes a single parameter structure, which does not go together with the
    // group flag.
    dwBehavior &= ~static_cast<DWORD>(D3DCREATE_ADAPTERGROUP_DEVICE);
    RECT rcClient = {};
    GetClientRect(m_hWnd, &rcClient);
    // An ordinary device can again have its depth buffer made automatically, in the size of the
    // window's client area set below.
    m_d3dpp.EnableAutoDepthStencil = m_bUseDepthBuffer;
    m_d3dpp.BackBufferWidth = static_cast<UINT>(rcClient.right - rcClient.left);
    m_d3dpp.BackBufferHeight = static_cast<UINT>(rcClient.bottom - rcClient.top);
    m_d3dpp.Windowed = TRUE;
    m_d3dpp.BackBufferFormat = m_Adapters[m_dwAdapter].d3ddmDesktop.Format;
    m_d3dpp.FullScreen_RefreshRateInHz = 0;
    m_d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    m_d3dpp.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_d3dpp.MultiSampleQuality = 0;
    m_hWndFocus = m_hWnd;
    m_pPresentParams = &m_d3dpp;

    HRESULT hr = m_pD3D->CreateDevice(m_dwAdapter, deviceType, m_hWndFocus, dwBehavior | D3DCREATE_FPU_PRESERVE,
                                      &m_d3dpp, &m_pd3dDevice);
    if (FAILED(hr))
        return hr;

    for (UINT i = 0; i < nGroup && m_nSwapChains < kMaxSwapChains; ++i)
    {
        // The device already has a swap chain of its own, which serves the selected adapter.
        if (i == m_dwAdapter)
            continue;
        // Cleared beforehand, so that the test after the call can tell a chain that was created
        // from an old pointer.
        m_pSwapChains[m_nSwapChains] = nullptr;
        hr = m_pd3dDevice->CreateAdditionalSwapChain(&m_pGroupPresentParams[i], &m_pSwapChains[m_nSwapChains]);
        if (SUCCEEDED(hr) && m_pSwapChains[m_nSwapChains] == nullptr)
            hr = E_FAIL; // a driver that claims success without a chain
        if (FAILED(hr))
        {
            LogPrintf(&g_Log, "ERROR: Failed to create additional swap chain\n");
            // Chains for only some of the monitors are of no use, so those already made are
            // released. The count returns to 0 because SetUpMultiHeadTargets uses it to tell the
            // two kinds of device apart.
            for (WORD k = 0; k < m_nSwapChains; ++k)
            {
                m_pSwapChains[k]->Release();
                m_pSwapChains[k] = nullptr;
            }
            m_nSwapChains = 0;
            break;
        }
        ++m_nSwapChains;
    }
    if (FAILED(hr))
    {
        // The next attempt creates a device of its own; this one must not leak.
        m_pd3dDevice->Release();
        m_pd3dDevice = nullptr;
    }
    return hr;
}

// A missing depth surface is returned as an error, on which the caller ends the process. Trouble
// with the swap chain or the render target is only logged, and the result is still S_OK.
HRESULT CD3DApplication::SetUpMultiHeadTargets(const ModeInfo& mode)
{
    if (m_bUseDepthBuffer)
    {
        MonitorInfo* pSelected = FindMonitorOfAdapter(m_dwAdapter);
        // The depth surface is sized after the selected monitor, or after the display mode when
        // the adapter has no monitor entry.
        UINT width = pSelected ? static_cast<UINT>(pSelected->rcScreen.right - pSelected->rcScreen.left) : mode.Width;
        UINT height = pSelected ? static_cast<UINT>(pSelected->rcScreen.bottom - pSelected->rcScreen.top) : mode.Height;
        IDirect3DSurface9* pDepthStencil = nullptr;
        // The surface takes the multisample settings of the back buffer, because Direct3D needs
        // both to agree when they are used together.
        HRESULT hr = m_pd3dDevice->CreateDepthStencilSurface(width, height, mode.DepthStencilFormat,
                                                             m_d3dpp.MultiSampleType, m_d3dpp.MultiSampleQuality, TRUE,
                                                             &pDepthStencil, nullptr);
        if (SUCCEEDED(hr))
        {
            hr = m_pd3dDevice->SetDepthStencilSurface(pDepthStencil);
            // The device holds its own reference once the surface is set, so the local one is
            // released whether or not that succeeded.
            pDepthStencil->Release();
        }
        if (FAILED(hr))
        {
            LogPrintf(&g_Log, "ERROR: Failed to create depth stencil surface: %s\n", GetErrorName(hr));
            return hr;
        }
    }

    // Drawing goes to the first chain by default, so the render target is redirected only when
    // another adapter is selected.
    if (m_dwAdapter != 0)
    {
        // With additional chains the device was made on the selected adapter, and its own chain is
        // number 0. On a group device the chains are numbered by adapter. For adapter 1 this gives
        // 0 in the first case and 1 in the second.
        UINT iChain = m_nSwapChains > 0 ? 0 : m_dwAdapter;
        IDirect3DSwapChain9* pSwapChain = nullptr;
        HRESULT hr = m_pd3dDevice->GetSwapChain(iChain, &pSwapChain);
        if (FAILED(hr))
        {
            LogPrintf(&g_Log, "ERROR: Failed to get main swap chain: %s\n", GetErrorName(hr));
            return S_OK;
        }
        IDirect3DSurface9* pBackBuffer = nullptr;
        hr = pSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer);
        if (FAILED(hr))
        {
            LogPrintf(&g_Log, "ERROR: Failed to get main swap chain back buffer: %s\n", GetErrorName(hr));
        }
        else
        {
            hr = m_pd3dDevice->SetRenderTarget(0, pBackBuffer);
            if (FAILED(hr))
                LogPrintf(&g_Log, "ERROR: Failed to set render target for main chain: %s\n", GetErrorName(hr));
            // The device keeps the render target alive by itself, so the references from both Get
            // calls are given back here.
            pBackBuffer->Release();
        }
        pSwapChain->Release();
    }
    return S_OK;
}

// Writes a text such as "HAL (hw vp): " followed by the adapter's description into
// m_strDeviceStats. For other device types the description is left out and hardware processing is
// called simulated.
void CD3DApplication::DescribeDevice(D3DDEVTYPE deviceType, DWORD dwBehavior, const AdapterInfo& adapter)
{
    const char* pszType = deviceType == D3DDEVTYPE_REF ? "REF" : deviceType == D3DDEVTYPE_HAL ? "HAL" : "SW";
    bool bHardwareType = deviceType == D3DDEVTYPE_HAL;
    const char* pszProcessing = "";
    // The pure device is tested first because it carries the hardware flag as well, and the next
    // branch would otherwise claim it.
    if ((dwBehavior & D3DCREATE_PUREDEVICE) && (dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING))
        pszProcessing = bHardwareType ? " (pure hw vp)" : " (simulated pure hw vp)";
    else if (dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        pszProcessing = bHardwareType ? " (hw vp)" : " (simulated hw vp)";
    else if (dwBehavior & D3DCREATE_MIXED_VERTEXPROCESSING)
        pszProcessing = bHardwareType ? " (mixed vp)" : " (simulated mixed vp)";
    else if (dwBehavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        pszProcessing = " (sw vp)";

    // The buffer has a fixed size, and snprintf cuts a long description short and still ends the
    // text with a zero.
    if (bHardwareType)
        std::snprintf(m_strDeviceStats, sizeof(m_strDeviceStats), "%s%s: %s", pszType, pszProcessing,
                      adapter.d3dAdapterIdentifier.Description);
    else
        std::snprintf(m_strDeviceStats, sizeof(m_strDeviceStats), "%s%s", pszType, pszProcessing);
}

DWORD CD3DApplication::QueryDirectDrawVideoMemory()
{
    // Both 0 and -1 stand for an unknown amount. Any other value, such as the one
    // CreateMonitorWindow stored, is returned without asking DirectDraw.
    if (m_dwVideoMemory != static_cast<DWORD>(-1) && m_dwVideoMemory != 0)
        return m_dwVideoMemory;
    // DirectDraw's answer does not change while the process runs, and each
    // question makes a DirectDraw object (under Wine a renderer set up and torn
    // down again): asked twice at the start-up, it cost a quarter of a second
    // each time.
    static bool s_bAsked = false;
    // The answer is shared by all application objects in the process and is not copied into
    // m_dwVideoMemory.
    static DWORD s_dwDirectDrawMemory = 0;
    if (!s_bAsked)
    {
        s_dwDirectDrawMemory = QueryDirectDrawTotalVideoMemory();
        // Set whatever the answer was, so a result of 0 is also kept and not asked for again.
        s_bAsked = true;
    }
    return s_dwDirectDrawMemory;
}
