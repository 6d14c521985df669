// CSettingsDlg: the display side of the dialog. Once at start the dialog
// enumerates the adapters, their full-screen modes and their monitors into
// its records; the monitor list, the mode list with "Use desktop settings"
// and the aspect-ratio list with "Widescreen emulation" are built from them
// and turn the user's choices into settings. The player does its own
// enumeration: only the choice is stored.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "HardwareFacts.h"
#include "SettingsDlg.h"
#include "Utils/Localization.h"

// Turns Direct3D's adapters into records, the records into list entries and the chosen entries
// into settings. BuildDeviceList has AddAdapter write an adapter record and a monitor record at
// the same index, so one number serves as monitor number, adapter index and suffix of the
// per-monitor setting names. The Fill methods keep a monitor number, mode index or aspect code in
// each entry's item data, and the selection handlers read it back from there. The records must be
// built after the settings are loaded and before the lists are filled. LoadSettings creates
// Direct3D through this same pointer.
Direct3DCreateFunction g_pfnSettingsDirect3DCreate = Direct3DCreate9;

namespace
{
const UINT kMinModeWidth = 640;
const UINT kMinModeHeight = 480;
// Item data of the multi-monitor entries: this plus the master's number.
const DWORD_PTR kMultiMonitorData = 1000;
// With autodetection, a desktop narrower than this ratio may use widescreen emulation: 1280 x 1024
// is 1.25 and qualifies, 1680 x 1050 is 1.6 and does not.
const float kWidescreenRatio = 1.59f;

// In order of preference: FindDepthStencilFormat takes the first one that the adapter supports.
const D3DFORMAT kDepthFormats[] = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16};

// These numbers are what "MonitorAspectRatio" stores, so renumbering would change the meaning of
// settings already saved. The order in the list comes from kAspectRatios instead.
enum AspectCode
{
    kAspect5x4 = 0,
    kAspect4x3 = 1,
    kAspect16x9 = 2,
    kAspect16x10 = 3,
    kAspectAutodetect = 4,
    kAspect21x9 = 5,
};

const struct
{
    const char* pszText;
    int nCode;
} kAspectRatios[] = {
    {"5:4 (most LCDs 17-19\")", kAspect5x4},
    {"4:3 (CRT, most LCDs 15, 20-21\")", kAspect4x3},
    {"16:9 (widescreen LCDs)", kAspect16x9},
    {"16:10 (most widescreen LCDs)", kAspect16x10},
    {"21:9 (ultra widescreen LCDs)", kAspect21x9},
    {"Autodetect", kAspectAutodetect},
};

const char kMultiMonitorFormat[] = "Multi-monitor: %s master";

// Largest width first, then largest height, then the smaller format number.
bool ModeComesFirst(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    if (a.Width != b.Width)
        return a.Width > b.Width;
    if (a.Height != b.Height)
        return a.Height > b.Height;
    return static_cast<int>(a.Format) < static_cast<int>(b.Format);
}

// The name of a per-monitor setting: the plain name for monitor 0.
std::string MonitorSettingName(const char* pszName, UINT nMonitor)
{
    // Monitor 0 gives "ModeWidth" and monitor 1 gives "ModeWidth1". The plain name is also the
    // fallback when the settings are read, so a mode chosen for monitor 0 holds for other monitors
    // that have none of their own.
    return nMonitor < 1 ? std::string(pszName) : pszName + std::to_string(nMonitor);
}

// The result is an index into one device's modes and does not say which device; AddAdapter fills
// just one, so the index is enough. A result of 0 means either the first mode or no match.
DWORD FindModeIn(const AdapterRecord& adapter, const D3DDISPLAYMODE& mode)
{
    for (DWORD d = 0; d < adapter.dwNumDevices && d < kMaxDeviceRecords; ++d)
    {
        const DeviceRecord& device = adapter.devices[d];
        for (DWORD m = 0; m < device.dwNumModes && m < kMaxDeviceModes; ++m)
        {
            if (device.modes[m].Width == mode.Width && device.modes[m].Height == mode.Height &&
                device.modes[m].Format == mode.Format)
                return m;
        }
    }
    return 0;
}

void CopyText(char (&target)[kMonitorTextLength], const char* pszSource)
{
    // lstrcpynA cuts a longer text to fit and still ends it with a null.
    lstrcpynA(target, pszSource, kMonitorTextLength);
}

} // namespace

std::string TranslatedFormat(const char* pszFormat, const char* pszConversion, size_t nConversions)
{
    const std::string translated = g_Localization.TranslateString(pszFormat);
    // The conversion must appear exactly as written: a translation with "%i" where "%.01i" is
    // expected is turned down.
    if (translated.find(pszConversion) == std::string::npos)
        return pszFormat;
    size_t nPercents = 0;
    for (size_t i = 0; i < translated.size(); ++i)
    {
        if (translated[i] == '%')
        {
            // A doubled percent sign prints one and takes no argument, so the pair is skipped:
            // "Sounds volume: %.01i%%" counts as one conversion.
            if (i + 1 < translated.size() && translated[i + 1] == '%')
                ++i;
            else
                ++nPercents;
        }
    }
    return nPercents == nConversions ? translated : std::string(pszFormat);
}

bool FindDepthStencilFormat(IDirect3D9* pD3D, UINT nAdapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                            D3DFORMAT& depthFormat)
{
    for (D3DFORMAT candidate : kDepthFormats)
    {
        // A format must exist as a depth surface and also work together with the render target.
        // The display format is passed as the render target's format too, so the answer holds for
        // that pairing only.
        if (SUCCEEDED(pD3D->CheckDeviceFormat(nAdapter, deviceType, displayFormat, D3DUSAGE_DEPTHSTENCIL,
                                              D3DRTYPE_SURFACE, candidate)) &&
            SUCCEEDED(pD3D->CheckDepthStencilMatch(nAdapter, deviceType, displayFormat, displayFormat, candidate)))
        {
            depthFormat = candidate;
            return true;
        }
    }
    return false;
}

// Accepts every combination. AddAdapter asks for each format, first with hardware and then with
// software vertex processing, so an override can refuse one and still allow the other.
HRESULT CSettingsDlg::ConfirmDevice(const D3DCAPS9&, DWORD, D3DFORMAT)
{
    return S_OK;
}

HRESULT CSettingsDlg::BuildDeviceList()
{
    // Starting from zero lets the list be rebuilt, and leaves both counts at zero when Direct3D is
    // not available.
    m_dwNumAdapters = 0;
    m_dwNumMonitors = 0;
    IDirect3D9* pD3D = g_pfnSettingsDirect3DCreate(D3D_SDK_VERSION);
    if (pD3D == nullptr)
        return E_FAIL;
    pD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &m_d3dCaps);
    for (UINT nAdapter = 0; nAdapter < pD3D->GetAdapterCount(); ++nAdapter)
    {
        // Each adapter record has its monitor record beside it.
        if (m_dwNumAdapters >= kMaxAdapterRecords || m_dwNumMonitors >= kMaxMonitorRecords)
            break;
        AddAdapter(pD3D, nAdapter);
    }
    pD3D->Release();
    if (m_dwNumAdapters == 0)
        return E_FAIL;
    // A monitor that was removed since the choice was stored.
    const int nStored = GetIntSetting("CurMonitor");
    // The cast turns a negative stored number into a very large one, so it is reset to 0 as well.
    if (static_cast<UINT>(nStored) >= m_dwNumMonitors)
        SetIntSetting("CurMonitor", 0);
    return S_OK;
}

void CSettingsDlg::AddAdapter(IDirect3D9* pD3D, UINT nAdapter)
{
    AdapterRecord& adapter = m_Adapters[m_dwNumAdapters];
    // The slot may still hold an adapter that was given up for lack of modes, so it is cleared
    // before use.
    std::memset(&adapter, 0, sizeof(adapter));
    adapter.nAdapterOrdinal = nAdapter;
    pD3D->GetAdapterIdentifier(nAdapter, 0, &adapter.d3dAdapterIdentifier);
    pD3D->GetAdapterDisplayMode(nAdapter, &adapter.d3ddmDesktop);

    // The formats to check: the desktop's first, then those of the modes.
    D3DFORMAT formats[2] = {adapter.d3ddmDesktop.Format, D3DFMT_UNKNOWN};
    UINT nFormats = 1;
    D3DDISPLAYMODE modes[kMaxCollectedModes];
    UINT nModes = 0;
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
    {
        // 16-bit modes only when the adapter offers no 32-bit one.
        if (nModes > 0)
            break;
        const UINT nCount = pD3D->GetAdapterModeCount(nAdapter, format);
        for (UINT m = 0; m < nCount && nModes < kMaxCollectedModes; ++m)
        {
            D3DDISPLAYMODE mode = {};
            if (FAILED(pD3D->EnumAdapterModes(nAdapter, format, m, &mode)))
                continue;
            if (mode.Width < kMinModeWidth || mode.Height < kMinModeHeight)
                continue;
            // Refresh rates are not told apart.
            bool bKnown = false;
            for (UINT k = 0; k < nModes && !bKnown; ++k)
                bKnown = modes[k].Width == mode.Width && modes[k].Height == mode.Height && modes[k].Format == mode.Format;
            if (bKnown)
                continue;
            // A size offered at both 60 and 75 Hz becomes one entry, so the rate of whichever came
            // first is not kept.
            mode.RefreshRate = 0;
            modes[nModes++] = mode;
            // The collected modes all come from one of the two formats, so at most one format
            // joins the desktop's and the array of two suffices.
            if (std::find(formats, formats + nFormats, mode.Format) == formats + nFormats && nFormats < 2)
                formats[nFormats++] = mode.Format;
        }
    }
    std::sort(modes, modes + nModes, ModeComesFirst);

    DeviceRecord& device = adapter.devices[0];
    device.DeviceType = D3DDEVTYPE_HAL;
    pD3D->GetDeviceCaps(nAdapter, D3DDEVTYPE_HAL, &device.d3dCaps);
    device.strDesc = "HAL";
    device.MultiSampleType = D3DMULTISAMPLE_NONE;

    // These three arrays run parallel to formats. An entry stays refused unless the device type, a
    // vertex processing behavior and a depth format are all found for it.
    bool bAccepted[2] = {false, false};
    DWORD dwBehavior[2] = {0, 0};
    D3DFORMAT depthFormat[2] = {D3DFMT_UNKNOWN, D3DFMT_UNKNOWN};
    for (UINT f = 0; f < nFormats; ++f)
    {
        if (FAILED(pD3D->CheckDeviceType(nAdapter, D3DDEVTYPE_HAL, formats[f], formats[f], FALSE)))
            continue;
        // Hardware vertex processing is preferred; software is tried when the device lacks it or
        // ConfirmDevice refuses it.
        if ((device.d3dCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
            SUCCEEDED(ConfirmDevice(device.d3dCaps, D3DCREATE_HARDWARE_VERTEXPROCESSING, formats[f])))
            dwBehavior[f] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        else if (SUCCEEDED(ConfirmDevice(device.d3dCaps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, formats[f])))
            dwBehavior[f] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        else
            continue;
        bAccepted[f] = FindDepthStencilFormat(pD3D, nAdapter, D3DDEVTYPE_HAL, formats[f], depthFormat[f]);
    }

    // The modes are walked in sorted order, so a mode's index also follows that order, largest
    // first. The formats differ from each other, so a mode is added at most once.
    for (UINT m = 0; m < nModes; ++m)
    {
        for (UINT f = 0; f < nFormats; ++f)
        {
            if (!bAccepted[f] || formats[f] != modes[m].Format || device.dwNumModes >= kMaxDeviceModes)
                continue;
            ModeRecord& record = device.modes[device.dwNumModes++];
            record.Width = modes[m].Width;
            record.Height = modes[m].Height;
            record.Format = modes[m].Format;
            record.dwBehavior = dwBehavior[f];
            record.DepthStencilFormat = depthFormat[f];
        }
    }
    // Index 0 is the desktop's format, so windowed use depends on that format alone and not on the
    // full-screen modes.
    if (bAccepted[0])
    {
        device.bCanDoWindowed = TRUE;
        device.bWindowed = TRUE;
    }
    // Neither count has advanced yet, so an adapter without usable modes leaves no record and the
    // next adapter takes over this slot.
    if (device.dwNumModes == 0)
        return;
    adapter.dwNumDevices = 1;
    // The mode stored for this monitor, as the mode list selects it.
    const UINT nRecord = m_dwNumAdapters;
    D3DDISPLAYMODE stored = {};
    // The name is built from the record number, not the adapter ordinal, and the two differ once
    // an adapter has been skipped. Record 1 reads "ModeWidth1" and then "ModeWidth".
    stored.Width = static_cast<UINT>(GetIntSettingOr("ModeWidth" + std::to_string(nRecord), "ModeWidth"));
    stored.Height = static_cast<UINT>(GetIntSettingOr("ModeHeight" + std::to_string(nRecord), "ModeHeight"));
    stored.Format = static_cast<D3DFORMAT>(GetIntSettingOr("ModeFormat" + std::to_string(nRecord), "ModeFormat"));
    device.dwCurrentMode = FindModeIn(adapter, stored);

    MonitorRecord& monitor = m_Monitors[m_dwNumMonitors];
    std::memset(&monitor, 0, sizeof(monitor));
    CopyText(monitor.strAdapterDescription, adapter.d3dAdapterIdentifier.Description);
    monitor.hMonitor = pD3D->GetAdapterMonitor(nAdapter);
    MONITORINFOEXA info = {};
    info.cbSize = sizeof(info);
    if (monitor.hMonitor != nullptr && GetMonitorInfoA(monitor.hMonitor, &info))
    {
        CopyText(monitor.strName, info.szDevice);
        monitor.rcMonitor = info.rcMonitor;
        DISPLAY_DEVICEA displayDevice = {};
        displayDevice.cb = sizeof(displayDevice);
        // Finds the first active monitor on this display. Its friendly name, or else its device
        // string, replaces the device name copied above, which remains if no monitor is active.
        for (DWORD i = 0; EnumDisplayDevicesA(info.szDevice, i, &displayDevice, 0); ++i)
        {
            if (displayDevice.StateFlags & DISPLAY_DEVICE_ACTIVE)
            {
                const std::string friendlyName = GetMonitorFriendlyName(displayDevice);
                CopyText(monitor.strName, friendlyName.empty() ? displayDevice.DeviceString : friendlyName.c_str());
                break;
            }
            displayDevice.cb = sizeof(displayDevice);
        }
    }
    else
    {
        CopyText(monitor.strName, adapter.d3dAdapterIdentifier.DeviceName);
    }
    // Both counts advance together and only here, which keeps record n of one array belonging to
    // record n of the other.
    ++m_dwNumMonitors;
    ++m_dwNumAdapters;
}

DWORD CSettingsDlg::FindModeIndex(UINT nMonitor, const D3DDISPLAYMODE& mode) const
{
    // The monitor number can be used as an adapter index because the two arrays are filled in
    // step.
    if (nMonitor >= m_dwNumAdapters)
        return 0;
    return FindModeIn(m_Adapters[nMonitor], mode);
}

UINT CSettingsDlg::GetCurrentMonitor() const
{
    const int nStored = GetIntSetting("CurMonitor");
    return (nStored < 0 || static_cast<UINT>(nStored) >= m_dwNumMonitors) ? 0 : static_cast<UINT>(nStored);
}

void CSettingsDlg::FillMonitorList(CComboBox list)
{
    list.ResetContent();
    m_BlackScreens.SetCheck(GetIntSetting("ShowBlackScreens") != 0 ? BST_CHECKED : BST_UNCHECKED);
    const bool bSeveral = m_dwNumMonitors >= 2;
    m_BlackScreens.EnableWindow(bSeveral);
    list.EnableWindow(bSeveral);

    const UINT nCurrent = GetCurrentMonitor();
    for (UINT i = 0; i < m_dwNumMonitors; ++i)
    {
        const int nItem = list.AddString(m_Monitors[i].strName);
        list.SetItemData(nItem, i);
        if (i == nCurrent)
            list.SetCurSel(nItem);
    }
    // The multi-monitor entries need at least two monitors and a first adapter that reports a
    // group of two or more.
    if (!bSeveral || m_d3dCaps.NumberOfAdaptersInGroup < 2)
        return;
    const std::string format = TranslatedFormat(kMultiMonitorFormat, "%s");
    for (UINT i = 0; i < m_dwNumMonitors; ++i)
    {
        char szText[512];
        std::snprintf(szText, sizeof(szText), format.c_str(), m_Monitors[i].strName);
        const int nItem = list.AddString(szText);
        list.SetItemData(nItem, kMultiMonitorData + i);
        // This replaces the plain entry selected in the first loop. The black-screens box is
        // disabled, as OnMonitorSelected does when such an entry is picked.
        if (GetIntSetting("EnableMultiMonitorMode") != 0 && i == nCurrent)
        {
            list.SetCurSel(nItem);
            m_BlackScreens.EnableWindow(FALSE);
        }
    }
}

void CSettingsDlg::FillVideoModeList(CComboBox list)
{
    list.ResetContent();
    const UINT n = GetCurrentMonitor();
    const std::string number = std::to_string(n);
    const int nUseDesktop = GetIntSettingOr("UseDesktopRes" + number, "UseDesktopRes");
    D3DDISPLAYMODE mode = {};
    if (nUseDesktop != 0)
    {
        // The desktop as it is now, not as it was when the dialog opened.
        IDirect3D9* pD3D = g_pfnSettingsDirect3DCreate(D3D_SDK_VERSION);
        if (pD3D != nullptr)
        {
            // After a failure the mode is all zeros. That matches no record, since smaller modes
            // than 640 x 480 were left out, so the first mode is selected.
            if (n < m_dwNumAdapters && FAILED(pD3D->GetAdapterDisplayMode(m_Adapters[n].nAdapterOrdinal, &mode)))
                mode = D3DDISPLAYMODE();
            pD3D->Release();
        }
    }
    else
    {
        mode.Width = static_cast<UINT>(GetIntSettingOr("ModeWidth" + number, "ModeWidth"));
        mode.Height = static_cast<UINT>(GetIntSettingOr("ModeHeight" + number, "ModeHeight"));
        mode.Format = static_cast<D3DFORMAT>(GetIntSettingOr("ModeFormat" + number, "ModeFormat"));
    }
    const DWORD dwPosition = FindModeIndex(n, mode);

    m_UseDesktop.SetCheck(nUseDesktop != 0 ? BST_CHECKED : BST_UNCHECKED);
    list.EnableWindow(nUseDesktop == 0);
    if (n >= m_dwNumAdapters || m_Adapters[n].dwNumDevices == 0)
        return;
    const DeviceRecord& device = m_Adapters[n].devices[0];
    for (DWORD j = 0; j < device.dwNumModes && j < kMaxDeviceModes; ++j)
    {
        char szText[64];
        std::snprintf(szText, sizeof(szText), "%ld x %ld", static_cast<long>(device.modes[j].Width),
                      static_cast<long>(device.modes[j].Height));
        const int nItem = list.AddString(szText);
        list.SetItemData(nItem, j);
        if (j == dwPosition)
            list.SetCurSel(nItem);
    }
}

void CSettingsDlg::FillAspectRatioList(CComboBox list)
{
    list.ResetContent();
    const int nStored = GetIntSetting("MonitorAspectRatio");
    // A stored code that is not in the table leaves item 0 selected; the setting itself changes
    // only when the user picks an entry.
    int nSelect = 0;
    for (const auto& aspect : kAspectRatios)
    {
        const int nItem = list.AddString(g_Localization.TranslateString(aspect.pszText).c_str());
        list.SetItemData(nItem, static_cast<DWORD_PTR>(aspect.nCode));
        if (aspect.nCode == nStored)
            nSelect = nItem;
    }
    list.SetCurSel(nSelect);
}

void CSettingsDlg::UpdateWidescreenEnable(int nAspectCode)
{
    // The widescreen codes leave the box disabled. Its check mark and "WidescreenMode" are not
    // touched, so they return unchanged when a narrower ratio is chosen.
    bool bEnable = false;
    if (nAspectCode == kAspect5x4 || nAspectCode == kAspect4x3)
    {
        bEnable = true;
    }
    else if (nAspectCode == kAspectAutodetect)
    {
        const UINT n = GetCurrentMonitor();
        // A height of zero, as after a failed desktop query, would mean a division by zero; the
        // box stays disabled instead.
        if (n < m_dwNumAdapters && m_Adapters[n].d3ddmDesktop.Height != 0)
        {
            const float fRatio = static_cast<float>(m_Adapters[n].d3ddmDesktop.Width) /
                                 static_cast<float>(m_Adapters[n].d3ddmDesktop.Height);
            bEnable = fRatio < kWidescreenRatio;
        }
    }
    m_Widescreen.EnableWindow(bEnable);
}

LRESULT CSettingsDlg::OnMonitorSelected(WORD, WORD, HWND, BOOL&)
{
    const int nItem = m_MonitorList.GetCurSel();
    if (nItem == CB_ERR)
        return 0;
    DWORD_PTR value = m_MonitorList.GetItemData(nItem);
    // Item data 1001 is the multi-monitor entry with monitor 1 as master; taking off the offset
    // leaves 1. Plain entries hold the monitor number itself, so those numbers must stay below
    // 1000.
    const bool bMulti = value >= kMultiMonitorData;
    if (bMulti)
        value -= kMultiMonitorData;
    if (value >= m_dwNumMonitors)
        return 0;
    SetIntSetting("EnableMultiMonitorMode", bMulti ? 1 : 0);
    // This must be stored before the mode list is refilled, because FillVideoModeList finds its
    // monitor through GetCurrentMonitor.
    SetIntSetting("CurMonitor", static_cast<int>(value));
    FillVideoModeList(m_VideoModeList);
    m_BlackScreens.EnableWindow(!bMulti);
    return 0;
}

LRESULT CSettingsDlg::OnVideoModeSelected(WORD, WORD, HWND, BOOL&)
{
    const int nItem = m_VideoModeList.GetCurSel();
    const UINT n = GetCurrentMonitor();
    if (nItem == CB_ERR || n >= m_dwNumAdapters || m_Adapters[n].dwNumDevices == 0)
        return 0;
    DeviceRecord& device = m_Adapters[n].devices[0];
    const DWORD_PTR j = m_VideoModeList.GetItemData(nItem);
    if (j >= device.dwNumModes)
        return 0;
    // Remembered so that OnUseDesktopSettings can go back to this mode when its box is cleared.
    device.dwCurrentMode = static_cast<DWORD>(j);
    const ModeRecord& mode = device.modes[j];
    SetIntSetting(MonitorSettingName("ModeWidth", n), static_cast<int>(mode.Width));
    SetIntSetting(MonitorSettingName("ModeHeight", n), static_cast<int>(mode.Height));
    SetIntSetting(MonitorSettingName("ModeFormat", n), static_cast<int>(mode.Format));
    return 0;
}

LRESULT CSettingsDlg::OnUseDesktopSettings(WORD, WORD, HWND, BOOL&)
{
    const int nChecked = m_UseDesktop.GetCheck() == BST_CHECKED ? 1 : 0;
    const UINT n = GetCurrentMonitor();
    SetIntSetting(MonitorSettingName("UseDesktopRes", n), nChecked);
    m_VideoModeList.EnableWindow(nChecked == 0);
    if (n >= m_dwNumAdapters)
        return 0;
    // Checking the box shows the desktop mode recorded at the start, or the first mode if that one
    // is not listed. Clearing it returns to the mode last chosen, and the stored width, height and
    // format are left alone in both cases.
    const DWORD dwPosition =
        nChecked ? FindModeIndex(n, m_Adapters[n].d3ddmDesktop) : m_Adapters[n].devices[0].dwCurrentMode;
    // SetCurSel takes a list position while dwPosition is a mode index, so this relies on the list
    // keeping the order in which FillVideoModeList added the modes.
    m_VideoModeList.SetCurSel(static_cast<int>(dwPosition));
    return 0;
}

LRESULT CSettingsDlg::OnAspectRatioSelected(WORD, WORD, HWND, BOOL&)
{
    const int nItem = m_AspectRatioList.GetCurSel();
    if (nItem != CB_ERR)
        SetIntSetting("MonitorAspectRatio", static_cast<int>(m_AspectRatioList.GetItemData(nItem)));
    return 0;
}

LRESULT CSettingsDlg::OnAspectRatioChanging(WORD, WORD, HWND, BOOL&)
{
    const int nItem = m_AspectRatioList.GetCurSel();
    // The entry's code is passed on directly because "MonitorAspectRatio" is not written here;
    // OnAspectRatioSelected stores it.
    if (nItem != CB_ERR)
        UpdateWidescreenEnable(static_cast<int>(m_AspectRatioList.GetItemData(nItem)));
    return 0;
}
