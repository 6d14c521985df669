// Two monitors on the real Direct3D of Wine: an X display of two screens
// joined by Xinerama (set up by MultiMonitorTest.sh) gives two adapters in
// one group and two monitors. Run only there.
#include <string>

#include <gtest/gtest.h>

#include "D3DApplication/Framework/VideoMemory.h"
#include "TestApplication.h"

namespace
{
// Takes the application through enumeration, window creation, device creation and drawing on two
// actual adapters. SetUp fills the device and monitor lists, CreateDevice builds the window and
// the device from the settings found in m_App, and RenderFrames draws and presents. A test
// therefore sets fields such as m_dwAdapter, m_bMultiHead or m_bWindowed after SetUp and before
// CreateDevice. The last test also swaps m_pD3D for a wrapper that refuses group devices, which
// leads to the path with an additional swap chain, and checks the result by reading a pixel from
// the screen.
class MultiMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_App.m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(nullptr, m_App.m_pD3D);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a run on one screen
        // ends with this message instead of indexing a second monitor.
        ASSERT_EQ(2u, m_App.m_pD3D->GetAdapterCount()) << "needs the display of two screens";
        ASSERT_EQ(S_OK, m_App.BuildDeviceList());
        m_App.EnumerateMonitors();
    }

    // The device as Create makes it, on the selected monitor's window.
    void CreateDevice()
    {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on with its
        // own checks.
        m_App.ChooseMonitorSetup();
        ASSERT_EQ(S_OK, m_App.CreateMonitorWindow());
        ASSERT_NE(nullptr, m_App.m_hWnd);
        // The steps are called one by one here, so the focus window and the client rectangle are
        // filled in by hand, from the window just made and before the device is initialised.
        m_App.m_hWndFocus = m_App.m_hWnd;
        GetClientRect(m_App.m_hWnd, &m_App.m_rcWindowClient);
        ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment()) << g_Log.GetText();
        // Reached only when the initialisation returned S_OK, because the ASSERT above returns
        // first otherwise.
        m_App.m_bReady = TRUE;
    }

    void RenderFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // A frame is presented only after it was drawn with S_OK; the first failure ends the
            // loop.
            ASSERT_EQ(S_OK, m_App.Render3DEnvironment());
            m_App.PresentFrame();
        }
    }

    // GoogleTest builds a new fixture for each test, so settings made in one test do not reach the
    // next.
    TestApplication m_App;
};
} // namespace

TEST_F(MultiMonitorTest, EachMonitorIsDrivenByItsAdapter)
{
    ASSERT_EQ(2u, m_App.m_dwNumMonitors);
    for (DWORD i = 0; i < 2; ++i)
    {
        const MonitorInfo& monitor = m_App.m_Monitors[i];
        // Monitor i has to be paired with adapter i; the later tests index both lists with the
        // same number.
        EXPECT_EQ(static_cast<int32_t>(i), monitor.iAdapter) << i;
        EXPECT_NE(nullptr, monitor.hMonitor) << i;
        EXPECT_FALSE(IsRectEmpty(&monitor.rcScreen)) << i;
        EXPECT_EQ(1u, m_App.m_Adapters[i].dwNumDevices) << i;
    }
    // The right edge equals the width only for a screen that starts at x = 0, as the first one
    // does here. For the second monitor the left edge has to be subtracted, for example 1824 -
    // 1024 = 800.
    EXPECT_EQ(1024, m_App.m_Monitors[0].rcScreen.right);
    EXPECT_EQ(800, m_App.m_Monitors[1].rcScreen.right - m_App.m_Monitors[1].rcScreen.left);
    EXPECT_TRUE(m_App.m_Adapters[0].devices[0].bCanDoWindowed);
    // Direct3D reports the size of the group on its master adapter, here adapter 0.
    EXPECT_EQ(2u, m_App.m_Adapters[0].devices[0].d3dCaps.NumberOfAdaptersInGroup);
}

TEST_F(MultiMonitorTest, EachMonitorNamesThePlugAndPlayIdOfItsOwnDisplayDevice)
{
    ASSERT_EQ(2u, m_App.m_dwNumMonitors);
    for (DWORD i = 0; i < 2; ++i)
    {
        const char* pszDeviceName = m_App.m_Adapters[i].d3dAdapterIdentifier.DeviceName;
        DISPLAY_DEVICEA displayDevice = {};
        displayDevice.cb = sizeof(displayDevice);
        std::string strExpected;
        // The expected ID comes from GDI's own device list, independently of the function under
        // test. The loop ends at the first match or when the enumeration runs out, and cb is set
        // again before each call because the API requires it.
        for (DWORD iDevice = 0; strExpected.empty() && EnumDisplayDevicesA(nullptr, iDevice, &displayDevice, 0);
             ++iDevice, displayDevice.cb = sizeof(displayDevice))
        {
            if (lstrcmpiA(displayDevice.DeviceName, pszDeviceName) == 0)
                strExpected = displayDevice.DeviceID;
        }
        ASSERT_FALSE(strExpected.empty()) << pszDeviceName;

        WCHAR strDeviceId[512];
        ASSERT_EQ(S_OK, GetDisplayDeviceId(m_App.m_Monitors[i].hMonitor, strDeviceId)) << i;
        char strNarrow[512];
        // The function delivers wide text while the expected ID is narrow. Length -1 converts up
        // to and including the terminator, so strNarrow can be compared as a string.
        WideCharToMultiByte(CP_ACP, 0, strDeviceId, -1, strNarrow, sizeof(strNarrow), nullptr, nullptr);
        EXPECT_EQ(strExpected, strNarrow) << i;
    }
    // Filled beforehand so that the check below proves that the failing call empties the buffer.
    WCHAR strNone[512] = L"left over";
    EXPECT_EQ(E_FAIL, GetDisplayDeviceId(nullptr, strNone));
    EXPECT_EQ(L'\0', strNone[0]);
}

TEST_F(MultiMonitorTest, BlackScreenCoversTheOtherMonitor)
{
    // Has to be set first: the monitor windows are made inside CreateDevice.
    m_App.m_bShowBlackScreens = TRUE;
    CreateDevice();
    HWND hOther = m_App.m_Monitors[1].hWnd;
    ASSERT_NE(nullptr, hOther);
    EXPECT_NE(m_App.m_hWnd, hOther);
    EXPECT_TRUE(IsWindowVisible(hOther));
    RenderFrames(3);
}

TEST_F(MultiMonitorTest, SelectedSecondMonitorGetsTheDevice)
{
    // The selection goes in before the monitor set-up runs, and has to survive it: the adapter is
    // still 1 afterwards, and the main window is the one of monitor 1.
    m_App.m_dwAdapter = 1;
    CreateDevice();
    EXPECT_EQ(1u, m_App.m_dwAdapter);
    EXPECT_EQ(m_App.m_Monitors[1].hWnd, m_App.m_hWnd);
    RenderFrames(3);
}

namespace
{
// The colour the screen shows at the centre of a window (GDI sees what was
// presented; Wine's front-buffer read-back does not).
COLORREF ScreenColourAtCentreOf(HWND hWnd)
{
    // GetWindowRect gives screen coordinates, which fit the device context of the whole screen. A
    // window from x = 1024 to 1824 is read at x = 1424.
    RECT rc;
    GetWindowRect(hWnd, &rc);
    HDC hScreen = GetDC(nullptr);
    COLORREF colour = GetPixel(hScreen, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ReleaseDC(nullptr, hScreen);
    return colour;
}
} // namespace

// Wine's Direct3D accepts a group device, but hands it one swap chain only:
// the other monitor gets no picture from it, and the frame loop goes on.
TEST_F(MultiMonitorTest, GroupDeviceRunsWithWhatWineGivesIt)
{
    m_App.m_bMultiHead = TRUE;
    m_App.m_bWindowed = FALSE;
    LogMark mark;
    CreateDevice();
    ASSERT_TRUE(m_App.m_bMultiHead) << mark.Since();
    // m_bMultiHead alone does not prove that the group device was accepted, since it also stays
    // TRUE after the fall-back. The fall-back logs a line with "ERROR:", so its absence settles
    // it.
    EXPECT_EQ(std::string::npos, mark.Since().find("ERROR:")) << mark.Since();
    EXPECT_NE(nullptr, m_App.m_Monitors[1].hWnd);
    RenderFrames(5);
    EXPECT_EQ(std::string::npos, mark.Since().find("FAILED")) << mark.Since();
}

namespace
{
// The real Direct3D, except that it refuses every adapter-group device: the
// way to the fall-back with additional swap chains, which Wine does create.
class GroupRefusingDirect3D9 final : public IDirect3D9
{
public:
    // Takes over the caller's reference without AddRef; the last Release of the wrapper gives it
    // back.
    explicit GroupRefusingDirect3D9(IDirect3D9* pReal) : m_pReal(pReal) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override
    {
        return m_pReal->QueryInterface(riid, ppObject);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the object, and m_nRefs with it, is gone after the delete.
        ULONG nRefs = --m_nRefs;
        if (nRefs == 0)
        {
            m_pReal->Release();
            delete this;
        }
        return nRefs;
    }
    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* p) override { return m_pReal->RegisterSoftwareDevice(p); }
    UINT STDMETHODCALLTYPE GetAdapterCount() override { return m_pReal->GetAdapterCount(); }
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER9* p) override
    {
        return m_pReal->GetAdapterIdentifier(a, f, p);
    }
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT a, D3DFORMAT f) override
    {
        return m_pReal->GetAdapterModeCount(a, f);
    }
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT a, D3DFORMAT f, UINT m, D3DDISPLAYMODE* p) override
    {
        return m_pReal->EnumAdapterModes(a, f, m, p);
    }
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* p) override
    {
        return m_pReal->GetAdapterDisplayMode(a, p);
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, WINBOOL w) override
    {
        return m_pReal->CheckDeviceType(a, t, d, b, w);
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r,
                                                D3DFORMAT f) override
    {
        return m_pReal->CheckDeviceFormat(a, t, af, u, r, f);
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, WINBOOL w,
                                                         D3DMULTISAMPLE_TYPE m, DWORD* q) override
    {
        return m_pReal->CheckDeviceMultiSampleType(a, t, f, w, m, q);
    }
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf,
                                                     D3DFORMAT df) override
    {
        return m_pReal->CheckDepthStencilMatch(a, t, af, rf, df);
    }
    HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT a, D3DDEVTYPE t, D3DFORMAT s, D3DFORMAT d) override
    {
        return m_pReal->CheckDeviceFormatConversion(a, t, s, d);
    }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* p) override
    {
        return m_pReal->GetDeviceCaps(a, t, p);
    }
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT a) override { return m_pReal->GetAdapterMonitor(a); }
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT a, D3DDEVTYPE t, HWND h, DWORD flags, D3DPRESENT_PARAMETERS* p,
                                           IDirect3DDevice9** pp) override
    {
        // Only the group flag decides. A later attempt without it reaches the real Direct3D and
        // can succeed.
        if (flags & D3DCREATE_ADAPTERGROUP_DEVICE)
        {
            *pp = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        return m_pReal->CreateDevice(a, t, h, flags, p, pp);
    }

private:
    IDirect3D9* m_pReal;
    // Starts with the reference of whoever created the wrapper.
    ULONG m_nRefs = 1;
};
} // namespace

TEST_F(MultiMonitorTest, WindowedFallBackCopiesThePictureIntoTheOtherMonitorsSwapChain)
{
    // SetUp has already enumerated with the real object, so the wrapper sees only the calls made
    // from here on. It also takes over the reference m_App held, hence no Release of the old
    // pointer.
    m_App.m_pD3D = new GroupRefusingDirect3D9(m_App.m_pD3D);
    m_App.m_bMultiHead = TRUE;
    m_App.m_bWindowed = FALSE;
    LogMark mark;
    CreateDevice();
    const std::string log = mark.Since();
    EXPECT_NE(std::string::npos, log.find("ERROR: Failed to create multihead device D3DERR_NOTAVAILABLE\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("Failed to create additional swap chain")) << log;
    ASSERT_TRUE(m_App.m_bMultiHead) << log;
    // One additional chain serves two monitors, as the selected one uses the device's own.
    ASSERT_EQ(1u, m_App.m_nSwapChains);
    // Full screen was asked for above; the fall-back has switched to windowed mode.
    EXPECT_TRUE(m_App.m_bWindowed);

    // The frame drawn for the selected monitor is copied into the other
    // monitor's swap chain and presented there at once: the screen shows it
    // although the selected monitor's device has presented nothing yet.
    m_App.m_bClearOnRender = true;
    // Three different channel values, so that a mix-up of red and blue would show: D3DCOLOR and
    // COLORREF store them in opposite order.
    m_App.m_ClearColor = D3DCOLOR_XRGB(40, 80, 160);
    ASSERT_EQ(S_OK, m_App.Render3DEnvironment());
    ASSERT_EQ(S_OK, m_App.PresentToAllMonitors());
    // The X server shows it a moment later.
    COLORREF shown = 0;
    // Polls for up to 50 x 100 ms, about 5 seconds, and stops as soon as the colour appears.
    for (int i = 0; i < 50 && shown != RGB(40, 80, 160); ++i)
    {
        Sleep(100);
        shown = ScreenColourAtCentreOf(m_App.m_Monitors[1].hWnd);
    }
    EXPECT_EQ(RGB(40, 80, 160), shown);
    RenderFrames(3);
    EXPECT_EQ(std::string::npos, mark.Since().find("FAILED")) << mark.Since();
}
