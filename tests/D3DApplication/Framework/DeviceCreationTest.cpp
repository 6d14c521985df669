// Device creation on a fake Direct3D object with real windows: the
// presentation parameters, the chain of fall-backs when creation fails, the
// multi-head group device and its fall-backs, and the choice of adapter and
// multi-head mode from the monitors.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestApplication.h"

namespace
{
// The tests script a fake Direct3D object, let the application create its device through
// Initialize3DEnvironment, and then read back the recorded CreateDevice calls and the log. The
// order matters: the fake's adapters are set up first, then BuildDeviceList, the monitors and the
// window follow, and the creation comes last. m_CreateDeviceResults holds the results of the
// coming calls in order, and calls beyond its end succeed. Tests with a table of cases build a new
// application for each case, because a fall-back changes the application's state.
const DWORD HW = D3DCREATE_HARDWARE_VERTEXPROCESSING;
const DWORD FPU = D3DCREATE_FPU_PRESERVE;
// With this flag Direct3D 9 takes an array of presentation parameters, one entry for each adapter
// of the group, instead of a single one.
const DWORD GROUP = D3DCREATE_ADAPTERGROUP_DEVICE;

// What one CreateDevice attempt asked for.
struct Attempt
{
    UINT adapter;
    DWORD flags;
    BOOL windowed;
    UINT width;
    UINT height;
    D3DFORMAT format;
    D3DSWAPEFFECT swapEffect;
};

// Lets EXPECT_EQ compare whole vectors of attempts, so a missing, extra or reordered attempt fails
// as well as a wrong value.
bool operator==(const Attempt& a, const Attempt& b)
{
    return a.adapter == b.adapter && a.flags == b.flags && a.windowed == b.windowed && a.width == b.width &&
           a.height == b.height && a.format == b.format && a.swapEffect == b.swapEffect;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Attempt. Without it a failure would print raw bytes. The stream goes back to decimal after the
// flags, or the sizes would come out in hexadecimal.
void PrintTo(const Attempt& a, std::ostream* os)
{
    *os << "{adapter " << a.adapter << ", flags 0x" << std::hex << a.flags << std::dec << ", windowed " << a.windowed
        << ", " << a.width << "x" << a.height << " format " << a.format << ", swap " << a.swapEffect << "}";
}

std::vector<Attempt> AttemptsOf(const FakeDirect3D9& fake)
{
    std::vector<Attempt> attempts;
    for (const FakeCreateDeviceCall& call : fake.m_CreateDeviceCalls)
    {
        // Only the first entry is kept. A group call has one entry for each adapter, so the
        // multi-head tests look at the recorded calls directly.
        const D3DPRESENT_PARAMETERS& p = call.params.at(0);
        attempts.push_back({call.adapter, call.behaviorFlags, p.Windowed, p.BackBufferWidth, p.BackBufferHeight,
                            p.BackBufferFormat, p.SwapEffect});
    }
    return attempts;
}

class DeviceCreationTest : public ::testing::Test
{
protected:
    // Adapters like the default one; the first `group` of them form one group.
    void UseAdapters(size_t count, UINT group = 1)
    {
        // Replaces the whole adapter list, so changes to a single adapter must come after this
        // call.
        m_pFake->m_Adapters.assign(count, FakeDirect3D9::DefaultAdapter());
        for (size_t i = 0; i < count; ++i)
        {
            // The first adapter of a group reports the group's size and the others report 0.
            // UseAdapters(2, 2) gives 2 and 0, while UseAdapters(3) gives 1, 0 and 0, which means
            // no group.
            m_pFake->m_Adapters[i].caps.NumberOfAdaptersInGroup = i == 0 ? group : 0;
            m_pFake->m_Adapters[i].caps.AdapterOrdinalInGroup = static_cast<UINT>(i);
        }
    }

    // Builds the tables and the window as Create does up to device creation.
    void Prepare()
    {
        // ChooseMonitorSetup decides on m_dwAdapter and m_bMultiHead, so tests request these
        // before calling Prepare. Values used at creation, such as m_bWindowed, m_bVSync and the
        // antialiasing settings, are set after it.
        ASSERT_EQ(S_OK, m_App.BuildDeviceList());
        m_App.SetMonitorsFromAdapters(*m_pFake);
        m_App.ChooseMonitorSetup();
        ASSERT_NE(nullptr, m_App.CreateTestWindow());
    }

    // Has to be declared before m_pFake, whose initializer calls into it; members are initialized
    // in the order of their declaration.
    TestApplication m_App;
    FakeDirect3D9* m_pFake = m_App.UseFakeDirect3D();
};
} // namespace

TEST_F(DeviceCreationTest, WindowedDeviceTakesTheClientAreaAndDesktopFormat)
{
    Prepare();
    // Set after Prepare, so that the text searched below comes from the device creation alone.
    LogMark mark;
    ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment());

    // 400x300 is the client area of the test window, not the 800x600 a full-screen attempt asks
    // for.
    const std::vector<Attempt> expected = {{0, HW | FPU, TRUE, 400, 300, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_DISCARD}};
    EXPECT_EQ(expected, AttemptsOf(*m_pFake));
    const FakeCreateDeviceCall& call = m_pFake->m_CreateDeviceCalls[0];
    EXPECT_EQ(m_App.m_hWnd, call.hFocusWindow);
    EXPECT_EQ(m_App.m_hWnd, call.params[0].hDeviceWindow);
    // Vertical sync is on unless a test clears m_bVSync.
    EXPECT_EQ(static_cast<UINT>(D3DPRESENT_INTERVAL_ONE), call.params[0].PresentationInterval);
    EXPECT_TRUE(call.params[0].EnableAutoDepthStencil);
    EXPECT_EQ(D3DFMT_D24X8, call.params[0].AutoDepthStencilFormat);
    EXPECT_TRUE(m_App.m_bActive);
    EXPECT_NE(std::string::npos, mark.Since().find("Using device: HAL (hw vp): Fake Direct3D Adapter\n"));
    EXPECT_NE(std::string::npos, mark.Since().find("Available texture memory: "));
}

// Walks the chain from full screen over a window to 640x480 in 16 bits. D3DERR_NOTAVAILABLE moves
// on to the next step, whereas D3DERR_DEVICELOST ends the chain at whichever step it appears.
TEST_F(DeviceCreationTest, FallBackChainOfASingleDevice)
{
    const HRESULT NA = D3DERR_NOTAVAILABLE;
    struct Case
    {
        const char* name;
        BOOL windowed;
        // Results of the successive CreateDevice calls. With {NA, NA} the first two attempts fail
        // and the third succeeds; an empty list lets the first one succeed.
        std::vector<HRESULT> results;
        HRESULT expectedResult;
        std::vector<Attempt> expectedAttempts;
        const char* expectedLog;
    };
    const Attempt fullScreen = {0, HW | FPU, FALSE, 800, 600, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_DISCARD};
    // The windowed retry keeps the 800x600 of the full-screen attempt; only a windowed start uses
    // the 400x300 client area.
    const Attempt asWindow = {0, HW | FPU, TRUE, 800, 600, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_DISCARD};
    const Attempt window = {0, HW | FPU, TRUE, 400, 300, D3DFMT_X8R8G8B8, D3DSWAPEFFECT_DISCARD};
    // The last resort changes more than the mode: it also drops the FPU flag and copies instead of
    // discarding.
    const Attempt last = {0, HW, TRUE, 640, 480, D3DFMT_R5G6B5, D3DSWAPEFFECT_COPY};
    // A windowed start has two steps rather than three, since a windowed retry would repeat the
    // attempt that has just failed.
    const Case cases[] = {
        {"full screen works", FALSE, {}, S_OK, {fullScreen}, "Using device: HAL (hw vp)"},
        {"full screen fails, window works", FALSE, {NA}, S_OK, {fullScreen, asWindow},
         "       Trying to create device in windowed mode\n"},
        {"only 640x480x16 works", FALSE, {NA, NA}, S_OK, {fullScreen, asWindow, last},
         "       Trying to create device in 640x480x16 mode\n"},
        {"nothing works", FALSE, {NA, NA, NA}, NA, {fullScreen, asWindow, last},
         "Can't CreateDevice: D3DERR_NOTAVAILABLE!\n"},
        {"windowed start skips the windowed retry", TRUE, {NA}, S_OK, {window, last},
         "       Trying to create device in 640x480x16 mode\n"},
        {"full screen fails, the log names the error", FALSE, {NA}, S_OK, {fullScreen, asWindow},
         "ERROR: Failed to create device D3DERR_NOTAVAILABLE\n"},
        {"a lost device ends the chain", FALSE, {D3DERR_DEVICELOST}, D3DERR_DEVICELOST, {fullScreen},
         "Can't CreateDevice: D3DERR_DEVICELOST!\n"},
        {"a lost device on the retry ends it too", FALSE, {NA, D3DERR_DEVICELOST}, D3DERR_DEVICELOST,
         {fullScreen, asWindow}, "Can't CreateDevice: D3DERR_DEVICELOST!\n"},
    };
    for (const Case& c : cases)
    {
        TestApplication app;
        FakeDirect3D9* pFake = app.UseFakeDirect3D();
        // The results are in place before the first creation and are used up by it, one for each
        // call.
        pFake->m_CreateDeviceResults.assign(c.results.begin(), c.results.end());
        ASSERT_EQ(S_OK, app.BuildDeviceList());
        app.SetMonitorsFromAdapters(*pFake);
        app.ChooseMonitorSetup();
        app.m_bWindowed = c.windowed;
        app.CreateTestWindow();

        LogMark mark;
        EXPECT_EQ(c.expectedResult, app.Initialize3DEnvironment()) << c.name;
        EXPECT_EQ(c.expectedAttempts, AttemptsOf(*pFake)) << c.name;
        EXPECT_NE(std::string::npos, mark.Since().find(c.expectedLog)) << c.name << "\n" << mark.Since();
        // The device pointer must be set exactly when the creation reports success, so a failed
        // chain leaves no stale pointer behind.
        EXPECT_EQ(SUCCEEDED(c.expectedResult), app.m_pd3dDevice != nullptr) << c.name;
    }
}

TEST_F(DeviceCreationTest, LastResortModeBecomesTheCurrentMode)
{
    // Two failures use up the full-screen and the windowed attempt, which leaves 640x480x16 as the
    // one that works.
    m_pFake->m_CreateDeviceResults = {D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE};
    Prepare();
    m_App.m_bWindowed = FALSE;
    ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment());
    // The current mode is an index into the device's own mode list, so the list must contain the
    // last-resort mode for this lookup to find it.
    const DeviceInfo& device = m_App.m_Adapters[0].devices[0];
    EXPECT_EQ(640u, device.modes[device.dwCurrentMode].Width);
    EXPECT_EQ(D3DFMT_R5G6B5, device.modes[device.dwCurrentMode].Format);
}

// Mode 0 ignores the level. Mode 1 asks for non-maskable multisampling and uses the level as the
// quality, capped at the highest one the device has. In mode 2 the level picks the sample count,
// 1, 2 and 3 giving 2, 4 and 8 samples; higher levels stay at 8, level 0 means none, and the
// quality is 0 throughout.
TEST_F(DeviceCreationTest, MultisamplingByAntialiasingModeAndLevel)
{
    struct Case
    {
        DWORD mode;
        DWORD level;
        D3DMULTISAMPLE_TYPE expectedType;
        DWORD expectedQuality;
    };
    const Case cases[] = {
        {0, 3, D3DMULTISAMPLE_NONE, 0},
        {1, 2, D3DMULTISAMPLE_NONMASKABLE, 2},
        {1, 10, D3DMULTISAMPLE_NONMASKABLE, 3}, // four levels: 0 to 3
        {2, 0, D3DMULTISAMPLE_NONE, 0},
        {2, 1, D3DMULTISAMPLE_2_SAMPLES, 0},
        {2, 2, D3DMULTISAMPLE_4_SAMPLES, 0},
        {2, 3, D3DMULTISAMPLE_8_SAMPLES, 0},
        {2, 9, D3DMULTISAMPLE_8_SAMPLES, 0},
    };
    for (const Case& c : cases)
    {
        TestApplication app;
        FakeDirect3D9* pFake = app.UseFakeDirect3D();
        ASSERT_EQ(S_OK, app.BuildDeviceList());
        app.SetMonitorsFromAdapters(*pFake);
        app.CreateTestWindow();
        app.m_dwAntialiasingMode = c.mode;
        app.m_dwAntialiasingLevel = c.level;
        ASSERT_EQ(S_OK, app.Initialize3DEnvironment());
        const D3DPRESENT_PARAMETERS& params = pFake->m_CreateDeviceCalls.at(0).params.at(0);
        EXPECT_EQ(c.expectedType, params.MultiSampleType) << c.mode << "/" << c.level;
        EXPECT_EQ(c.expectedQuality, params.MultiSampleQuality) << c.mode << "/" << c.level;
    }
}

// Multisampling the device does not support fails the device in every
// fall-back: the request steps down to what the device reports for the back
// buffer and for the depth surface (D24X8 here) alike.
TEST_F(DeviceCreationTest, MultisamplingStepsDownToWhatTheDeviceSupports)
{
    // A surface format together with a multisample type that the fake reports as unsupported for
    // it.
    typedef std::pair<D3DFORMAT, D3DMULTISAMPLE_TYPE> Refusal;
    // Marks a refusal that is not tied to the back buffer or the depth format.
    const D3DFORMAT ANY = D3DFMT_UNKNOWN;
    const D3DFORMAT BACK = D3DFMT_X8R8G8B8;
    const D3DFORMAT DEPTH = D3DFMT_D24X8;
    struct Case
    {
        const char* name;
        DWORD mode;
        DWORD level;
        std::vector<Refusal> refused;
        D3DMULTISAMPLE_TYPE expectedType;
        DWORD expectedQuality;
    };
    // In the depth case level 3 asks for 8 samples; the depth format refuses 8 and then 4, so 2
    // remain although the back buffer would take 8. In the back buffer case level 2 starts at 4,
    // falls to 2 and ends with none. Mode 1 has no smaller sample count to try: when either format
    // refuses it, multisampling is off and the quality is 0.
    const Case cases[] = {
        {"eight supported", 2, 3, {}, D3DMULTISAMPLE_8_SAMPLES, 0},
        {"no eight", 2, 3, {{ANY, D3DMULTISAMPLE_8_SAMPLES}}, D3DMULTISAMPLE_4_SAMPLES, 0},
        {"a high level, no eight", 2, 9, {{ANY, D3DMULTISAMPLE_8_SAMPLES}}, D3DMULTISAMPLE_4_SAMPLES, 0},
        {"the depth format allows only two", 2, 3,
         {{DEPTH, D3DMULTISAMPLE_8_SAMPLES}, {DEPTH, D3DMULTISAMPLE_4_SAMPLES}}, D3DMULTISAMPLE_2_SAMPLES, 0},
        {"the back buffer allows none", 2, 2,
         {{BACK, D3DMULTISAMPLE_8_SAMPLES}, {BACK, D3DMULTISAMPLE_4_SAMPLES}, {BACK, D3DMULTISAMPLE_2_SAMPLES}},
         D3DMULTISAMPLE_NONE, 0},
        {"no quality levels", 1, 2, {{ANY, D3DMULTISAMPLE_NONMASKABLE}}, D3DMULTISAMPLE_NONE, 0},
        {"no quality levels for the depth format", 1, 2, {{DEPTH, D3DMULTISAMPLE_NONMASKABLE}},
         D3DMULTISAMPLE_NONE, 0},
    };
    for (const Case& c : cases)
    {
        TestApplication app;
        FakeDirect3D9* pFake = app.UseFakeDirect3D();
        // Entered before the device list is built, so the refusals hold from the first query on.
        pFake->m_Adapters[0].refusedMultiSamples.insert(c.refused.begin(), c.refused.end());
        ASSERT_EQ(S_OK, app.BuildDeviceList());
        app.SetMonitorsFromAdapters(*pFake);
        app.CreateTestWindow();
        app.m_dwAntialiasingMode = c.mode;
        app.m_dwAntialiasingLevel = c.level;
        ASSERT_EQ(S_OK, app.Initialize3DEnvironment()) << c.name;
        // A single call proves that support is asked for beforehand and not found out by a failed
        // creation.
        ASSERT_EQ(1u, pFake->m_CreateDeviceCalls.size()) << c.name << ": the first attempt is made as it can be";
        const D3DPRESENT_PARAMETERS& params = pFake->m_CreateDeviceCalls.at(0).params.at(0);
        // The refusals above name these two formats, so the cases mean nothing if the device is
        // created with others.
        ASSERT_EQ(BACK, params.BackBufferFormat);
        ASSERT_EQ(DEPTH, params.AutoDepthStencilFormat);
        EXPECT_EQ(c.expectedType, params.MultiSampleType) << c.name;
        EXPECT_EQ(c.expectedQuality, params.MultiSampleQuality) << c.name;
    }
}

// A device that claims the multisampling and then fails with it is made
// without, before the window and the last-resort mode are tried.
TEST_F(DeviceCreationTest, ADeviceThatFailsWithAntialiasingIsMadeWithout)
{
    // Only the creation fails. No refusal is entered, so the support query still allows the 4
    // samples and the first attempt asks for them.
    m_pFake->m_CreateDeviceResults = {D3DERR_NOTAVAILABLE};
    Prepare();
    m_App.m_bWindowed = FALSE;
    m_App.m_dwAntialiasingMode = 2;
    m_App.m_dwAntialiasingLevel = 2;
    LogMark mark;
    ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment());
    // The step without antialiasing comes in addition to the usual chain: the same full-screen
    // request is repeated with multisampling off, and here it succeeds.
    ASSERT_EQ(2u, m_pFake->m_CreateDeviceCalls.size());
    const D3DPRESENT_PARAMETERS& first = m_pFake->m_CreateDeviceCalls[0].params.at(0);
    const D3DPRESENT_PARAMETERS& second = m_pFake->m_CreateDeviceCalls[1].params.at(0);
    EXPECT_EQ(D3DMULTISAMPLE_4_SAMPLES, first.MultiSampleType);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, second.MultiSampleType);
    EXPECT_FALSE(second.Windowed) << "still full screen";
    EXPECT_NE(std::string::npos, mark.Since().find("       Trying to create device without antialiasing\n"))
        << mark.Since();
}

TEST_F(DeviceCreationTest, ImmediatePresentationWithoutVSync)
{
    Prepare();
    // Set after Prepare, as the value matters only when the presentation parameters are filled in.
    m_App.m_bVSync = 0;
    ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment());
    EXPECT_EQ(static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE),
              m_pFake->m_CreateDeviceCalls.at(0).params.at(0).PresentationInterval);
}

TEST_F(DeviceCreationTest, PerfHudAdapterGetsAReferenceDevice)
{
    UseAdapters(2);
    // The description alone makes the difference: the test never sets m_dwAdapter, yet the device
    // is created on adapter 1 and as a reference device.
    std::strcpy(m_pFake->m_Adapters[1].identifier.Description, "NVIDIA PerfHUD");
    Prepare();
    LogMark mark;
    ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment());
    const FakeCreateDeviceCall& call = m_pFake->m_CreateDeviceCalls.at(0);
    EXPECT_EQ(1u, call.adapter);
    EXPECT_EQ(D3DDEVTYPE_REF, call.deviceType);
    // The behavior flags stay those of a hardware device; only the device type changes.
    EXPECT_EQ(HW | FPU, call.behaviorFlags);
    EXPECT_NE(std::string::npos, mark.Since().find("Using device: REF (simulated hw vp)\n"));
}

TEST_F(DeviceCreationTest, FailingDeviceObjectsReleaseTheDevice)
{
    Prepare();
    // CreateDevice itself succeeds here and the step after it fails. The caller must get that
    // step's error code and an application with no device that is not active.
    m_App.m_hrInitDeviceObjects = E_OUTOFMEMORY;
    LogMark mark;
    EXPECT_EQ(E_OUTOFMEMORY, m_App.Initialize3DEnvironment());
    EXPECT_EQ(nullptr, m_App.m_pd3dDevice);
    EXPECT_FALSE(m_App.m_bActive);
    EXPECT_NE(std::string::npos, mark.Since().find("Error: InitDeviceObjects FAILED!\n"));
}

TEST_F(DeviceCreationTest, BlackScreensCoverTheOtherMonitors)
{
    // Three adapters without a group, so two monitors are left to cover beside the chosen one.
    UseAdapters(3);
    m_App.m_bShowBlackScreens = TRUE;
    // Requested before Prepare, because ChooseMonitorSetup checks the choice against the adapters.
    m_App.m_dwAdapter = 1;
    Prepare();
    ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment());
    EXPECT_EQ(1u, m_pFake->m_CreateDeviceCalls.at(0).adapter);
    for (DWORD i = 0; i < 3; ++i)
    {
        HWND hWnd = m_App.m_Monitors[i].hWnd;
        ASSERT_NE(nullptr, hWnd) << i;
        if (i == 1)
        {
            // The chosen monitor holds the application's own window. The loop goes on here so that
            // this window is not destroyed with the black ones.
            EXPECT_EQ(m_App.m_hWnd, hWnd);
            continue;
        }
        EXPECT_TRUE(IsWindowVisible(hWnd)) << i;
        EXPECT_TRUE(GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) << i;
        DestroyWindow(hWnd);
    }
}

// Spanning needs both a request and a group of more than one adapter. Without a group the chosen
// adapter 1 is kept and only the spanning is dropped. Wallpaper mode goes further and returns to
// adapter 0, as does a request for monitor 5 when there are two.
TEST_F(DeviceCreationTest, MultiHeadChoiceFollowsGroupModeAndMonitors)
{
    struct Case
    {
        const char* name;
        size_t adapters;
        UINT group;
        BOOL requestMultiHead;
        BYTE wallpaper;
        DWORD requestAdapter;
        BOOL expectedMultiHead;
        DWORD expectedAdapter;
    };
    const Case cases[] = {
        {"group of two", 2, 2, TRUE, 0, 1, TRUE, 1},
        {"no group", 2, 1, TRUE, 0, 1, FALSE, 1},
        {"not requested", 2, 2, FALSE, 0, 0, FALSE, 0},
        {"wallpaper never spans", 2, 2, TRUE, 1, 1, FALSE, 0},
        {"monitor beyond the table", 2, 2, FALSE, 0, 5, FALSE, 0},
    };
    for (const Case& c : cases)
    {
        TestApplication app;
        FakeDirect3D9* pFake = app.UseFakeDirect3D();
        pFake->m_Adapters.assign(c.adapters, FakeDirect3D9::DefaultAdapter());
        pFake->m_Adapters[0].caps.NumberOfAdaptersInGroup = c.group;
        ASSERT_EQ(S_OK, app.BuildDeviceList());
        app.SetMonitorsFromAdapters(*pFake);
        // Request and outcome share the same fields: ChooseMonitorSetup reads these values and
        // overwrites them with its decision.
        app.m_bMultiHead = c.requestMultiHead;
        app.m_bWallpaperMode = c.wallpaper;
        app.m_dwAdapter = c.requestAdapter;
        app.ChooseMonitorSetup();
        EXPECT_EQ(c.expectedMultiHead, app.m_bMultiHead) << c.name;
        EXPECT_EQ(c.expectedAdapter, app.m_dwAdapter) << c.name;
    }
}

TEST_F(DeviceCreationTest, AdapterWithoutUsableDeviceHandsOverToOneThatHasIt)
{
    UseAdapters(2);
    // Without a depth format no device of adapter 1 is usable. The list is cleared before
    // BuildDeviceList, which collects the devices.
    m_pFake->m_Adapters[1].depthFormats.clear();
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());
    m_App.SetMonitorsFromAdapters(*m_pFake);
    m_App.m_dwAdapter = 1;
    m_App.ChooseMonitorSetup();
    EXPECT_EQ(0u, m_App.m_dwAdapter);
}

TEST_F(DeviceCreationTest, MultiHeadGroupDeviceGetsOneEntryPerAdapter)
{
    UseAdapters(2, 2);
    m_pFake->m_Adapters[1].desktopMode = FakeMode(1024, 768, D3DFMT_X8R8G8B8);
    // Has to precede Prepare: the request is confirmed there, and the windows are created for the
    // resulting setup.
    m_App.m_bMultiHead = TRUE;
    Prepare();
    m_App.m_bWindowed = FALSE;
    ASSERT_TRUE(m_App.m_bMultiHead);
    ASSERT_EQ(S_OK, m_App.Initialize3DEnvironment());

    ASSERT_EQ(1u, m_pFake->m_CreateDeviceCalls.size());
    const FakeCreateDeviceCall& call = m_pFake->m_CreateDeviceCalls[0];
    EXPECT_EQ(HW | FPU | GROUP, call.behaviorFlags);
    // One entry for each head, both passed in a single CreateDevice call.
    ASSERT_EQ(2u, call.params.size());
    EXPECT_EQ(m_App.m_hWnd, call.params[0].hDeviceWindow);
    EXPECT_EQ(m_App.m_Monitors[1].hWnd, call.params[1].hDeviceWindow);
    EXPECT_NE(nullptr, call.params[1].hDeviceWindow);
    // The focus window is that of the first monitor, while each entry names its own monitor's
    // window as the device window.
    EXPECT_EQ(m_App.m_Monitors[0].hWnd, call.hFocusWindow);
    for (const D3DPRESENT_PARAMETERS& params : call.params)
    {
        // The automatic depth buffer is off for every head, because the application creates and
        // sets one surface itself, as checked below.
        EXPECT_FALSE(params.EnableAutoDepthStencil);
        // Immediate although vertical sync is on by default; a single device gets
        // D3DPRESENT_INTERVAL_ONE with the same settings.
        EXPECT_EQ(static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE), params.PresentationInterval);
    }
    // The second adapter's entry takes its own current mode (the smallest:
    // no display-mode choice is made here).
    EXPECT_EQ(640u, call.params[1].BackBufferWidth);

    // One depth surface of the selected monitor's size serves the group.
    FakeDirect3DDevice9* pDevice = m_pFake->m_pLastDevice;
    // The recorded arguments follow the order of the Direct3D call: width, height, format.
    const std::vector<FakeCall> depth = pDevice->CallsTo("CreateDepthStencilSurface");
    ASSERT_EQ(1u, depth.size());
    EXPECT_EQ(800u, depth[0].args[0]);
    EXPECT_EQ(600u, depth[0].args[1]);
    EXPECT_EQ(static_cast<uint64_t>(D3DFMT_D24X8), depth[0].args[2]);
    // Creating the surface does not bind it to the device, so exactly one call that sets it is
    // expected too.
    EXPECT_EQ(1u, pDevice->CountCalls("SetDepthStencilSurface"));
    DestroyWindow(m_App.m_Monitors[1].hWnd);
}

// Multi-head start falls back in steps: the group device, a windowed device with additional swap
// chains, a single windowed device without multi-head, and at last 640x480x16.
TEST_F(DeviceCreationTest, MultiHeadFallBacks)
{
    const HRESULT NA = D3DERR_NOTAVAILABLE;
    struct Case
    {
        const char* name;
        std::vector<HRESULT> results;
        // One entry for each attempt. In the first case the second attempt creates a device but is
        // given up for lack of a swap chain, so it has the same three attempts as the case where
        // that creation fails. Four failures add the last resort, seen by its missing FPU flag.
        std::vector<DWORD> expectedFlags;
        std::vector<const char*> expectedLog;
    };
    const Case cases[] = {
        // The fake device hands out no additional swap chains, so the
        // windowed device of the first fall-back is given up as well.
        {"group fails, windowed device without swap chains",
         {NA},
         {HW | FPU | GROUP, HW | FPU, HW | FPU},
         {"ERROR: Failed to create multihead device D3DERR_NOTAVAILABLE\n",
          "ERROR: Failed to create additional swap chain\n",
          "ERROR: Failed to create device in multi head mode: ",
          "       Trying to create device when multi head mode is disabled\n"}},
        {"group and windowed fail",
         {NA, NA},
         {HW | FPU | GROUP, HW | FPU, HW | FPU},
         {"ERROR: Failed to create device in multi head mode: D3DERR_NOTAVAILABLE\n"}},
        {"everything fails",
         {NA, NA, NA, NA},
         {HW | FPU | GROUP, HW | FPU, HW | FPU, HW},
         {"       Trying to create device in 640x480x16 mode\n", "Can't CreateDevice: D3DERR_NOTAVAILABLE!\n"}},
    };
    for (const Case& c : cases)
    {
        TestApplication app;
        FakeDirect3D9* pFake = app.UseFakeDirect3D();
        pFake->m_Adapters.assign(2, FakeDirect3D9::DefaultAdapter());
        // Only the first adapter needs the group size; it is the one that speaks for the group.
        pFake->m_Adapters[0].caps.NumberOfAdaptersInGroup = 2;
        pFake->m_CreateDeviceResults.assign(c.results.begin(), c.results.end());
        ASSERT_EQ(S_OK, app.BuildDeviceList());
        app.SetMonitorsFromAdapters(*pFake);
        app.m_bMultiHead = TRUE;
        app.ChooseMonitorSetup();
        app.m_bWindowed = FALSE;
        app.CreateTestWindow();

        LogMark mark;
        // The result is not compared here; the flags of the attempts and the log lines tell how
        // far the chain went.
        app.Initialize3DEnvironment();
        std::vector<DWORD> flags;
        for (const FakeCreateDeviceCall& call : pFake->m_CreateDeviceCalls)
            flags.push_back(call.behaviorFlags);
        EXPECT_EQ(c.expectedFlags, flags) << c.name;
        for (const char* line : c.expectedLog)
            EXPECT_NE(std::string::npos, mark.Since().find(line)) << c.name << ": " << line << "\n" << mark.Since();
        // Multi-head must be switched off and no swap chain counted in every case, even when no
        // device could be created; otherwise later code would go on treating the run as spanned.
        EXPECT_FALSE(app.m_bMultiHead) << c.name;
        EXPECT_EQ(0u, app.m_nSwapChains) << c.name;

        // After the group fails every single device is windowed at the client
        // size (the windows were set to their desktop size) with vertical
        // sync and without multisampling.
        for (size_t i = 1; i + 1 < pFake->m_CreateDeviceCalls.size(); ++i)
        {
            // The loop leaves out the first attempt, which is the group device, and the last one.
            // With three attempts it checks index 1, with four it checks 1 and 2, and the skipped
            // one is then the 640x480 mode, which would not match the 800 below.
            const D3DPRESENT_PARAMETERS& p = pFake->m_CreateDeviceCalls[i].params.at(0);
            EXPECT_TRUE(p.Windowed) << c.name << " attempt " << i;
            EXPECT_EQ(800u, p.BackBufferWidth) << c.name << " attempt " << i;
            EXPECT_EQ(static_cast<UINT>(D3DPRESENT_INTERVAL_ONE), p.PresentationInterval) << c.name;
            EXPECT_TRUE(p.EnableAutoDepthStencil) << c.name;
            EXPECT_EQ(app.m_hWnd, pFake->m_CreateDeviceCalls[i].hFocusWindow) << c.name;
        }
        // The second monitor's window need not exist after a fall-back, so the handle is tested
        // before it is destroyed.
        if (app.m_Monitors[1].hWnd != nullptr)
            DestroyWindow(app.m_Monitors[1].hWnd);
    }
}
