// The application object itself: construction from the command line, the
// start-up order of Create, the start-up error messages, the clean-up of the
// device and the release of what a run leaves behind.
#include "D3DApplication/Framework/D3DApplication.h"

#include <cstring>

#include <mmsystem.h>

#include "D3DApplication/Analytics/AnalyticsRegistry.h"
#include "D3DApplication/Framework/AppErrorCodes.h"
#include "D3DApplication/Framework/DirectInputMouse.h"
#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "D3DApplication/Framework/SystemInfoLog.h"
#include "D3DApplication/Framework/TestModeSwitch.h"
#include "Graphics/DXUtil.h"
#include "Graphics/ManagedTexture.h"
#include "Utils/FatalError.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"
#include "Utils/Timers/MultimediaTimer.h"

// Carries the one application object from the command line to the end of the run. The constructor
// publishes it in g_pApplication and settles test mode and timers; Create then fills the adapter
// and monitor tables, picks an adapter, makes the window and the device, and sets m_bReady last. A
// failed start either returns a failure code or shows a box and ends the process.
// Cleanup3DEnvironment and ReleaseAfterRun both release the device and Direct3D and set the
// pointers to null, so the second to run skips what the first has released.
CD3DApplication* g_pApplication = nullptr;
HINSTANCE g_hInstance = nullptr;
const char kD3DWindowClassName[] = "Direct3D Window";

namespace
{
// Fatal errors of this framework name this source, whatever file holds the line.
const char kFatalErrorSource[] = "d3dapp";

// Texts of the start-up failure boxes (the translated ones are in PlayerTexts).
const char kNoDirect3DText[] = "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
                               "DirectX is correctly installed on your\nsystem";

// Events of an outside screensaver manager: opened when present, never created.
const char kManagerStopTimerEvent[] = "Corvanta screensaver manager event stop timer";
const char kManagerStartTimerEvent[] = "Corvanta screensaver manager event start timer";
const char kManagerRestartTimerEvent[] = "Corvanta screensaver manager event restart timer";
const char kManagerMonitorPowerOffEvent[] = "Corvanta screensaver manager event monitor power off";

// Takes the handle by reference and clears it, so a repeated call on the same member does nothing.
void CloseIfOpen(HANDLE& handle)
{
    if (handle != nullptr)
    {
        CloseHandle(handle);
        handle = nullptr;
    }
}

// Rendering behind the desktop icons needs Windows 7 or later with desktop
// composition on.
bool CanRenderBehindIcons()
{
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the structure carries its own size.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version))
        return false;
#pragma GCC diagnostic pop
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    // Windows 7 is version 6.1: 6.0 is refused, while 6.1, 6.2 and 10.0 pass, the last because its
    // major version alone is above 6.
    if (version.dwMajorVersion < 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion < 1))
        return false;
    // Loaded at run time, so that a system without the library or the function yields false here
    // instead of failing to start the program.
    HMODULE hDwm = LoadLibraryA("dwmapi.dll");
    if (hDwm == nullptr)
        return false;
    typedef HRESULT(WINAPI * IsCompositionEnabledFn)(BOOL*);
    auto pfnIsCompositionEnabled =
        reinterpret_cast<IsCompositionEnabledFn>(reinterpret_cast<void*>(GetProcAddress(hDwm, "DwmIsCompositionEnabled")));
    BOOL bEnabled = FALSE;
    // The order matters: the pointer is checked before the call, and bEnabled counts only once the
    // call has succeeded.
    bool bResult = pfnIsCompositionEnabled != nullptr && SUCCEEDED(pfnIsCompositionEnabled(&bEnabled)) && bEnabled;
    // Freed only after the call, because the function pointer leads into this library.
    FreeLibrary(hDwm);
    return bResult;
}

// ExitProcess does not unwind the stack, so the application object's destructor does not run.
// Whatever must be undone outside the process has to be undone before this call.
[[noreturn]] void ExitAfterStartupFailure()
{
    ExitProcess(kStartupFailureExitCode);
}
} // namespace

// m_pPresentParams starts out pointing at this object's own m_d3dpp, one reason why the object
// must not be copied. Without the test switch the test counts stay 0.
CD3DApplication::CD3DApplication(const char* pszCommandLine)
    : m_bWallpaperMode(0), m_bDesktopTarget(0), m_bBehindIcons(0), m_bLayeredDesktopChild(0),
      m_hWndDesktopParent(nullptr), m_strWindowTitle("D3D9 Application"), m_dwCreationWidth(400),
      m_dwCreationHeight(300), m_dwWindowStyle(0), m_rcWindow(), m_rcWindowBounds(), m_rcWindowClient(),
      m_hWnd(nullptr), m_hWndFocus(nullptr), m_bWindowed(FALSE), m_bShowCursorWhenFullscreen(FALSE),
      m_pD3D(nullptr), m_pd3dDevice(nullptr), m_d3dCaps(), m_d3dsdBackBuffer(), m_dwCreateFlags(0), m_d3dpp(),
      m_pPresentParams(&m_d3dpp), m_nSwapChains(0), m_pSwapChains(), m_strDeviceStats(), m_dwNumAdapters(0),
      m_dwNumMonitors(0), m_dwAdapter(0), m_bMultiHead(FALSE), m_bShowBlackScreens(FALSE),
      m_dwVideoMemory(static_cast<DWORD>(-1)), m_bUseDepthBuffer(TRUE), m_dwMinDepthBits(16), m_dwMinStencilBits(0),
      m_bHwVertexProcessingNeedsShaders(TRUE), m_dwMinPixelShaderVersion(0), m_dwAntialiasingMode(0),
      m_dwAntialiasingLevel(0), m_bVSync(1), m_fScreenScaleX(0.0f), m_fScreenScaleY(0.0f), m_bActive(FALSE),
      m_bReady(FALSE), m_bFrameMoving(TRUE), m_bSingleStep(FALSE), m_fFrameRateLimit(100000.0f),
      m_fMonitorRefreshRate(30.0f), m_dwFrameCount(0), m_fFPS(0.0f), m_fFadeLevel(1.0f), m_FadeColor(),
      m_pSplashTarget(nullptr), m_pTimer(nullptr), m_dwTimerResolution(0), m_bUserExit(0),
      m_nMonitorPowerOffTimeout(0), m_fMonitorPowerOffCountdown(0.0f), m_bMonitorOff(FALSE),
      m_nIdleSuspendTimeout(0), m_fSuspendCountdown(0.0f), m_bMonitorOn(1), m_bDisableMonitorSleep(FALSE),
      m_hPowerNotify(nullptr), m_hMonitorDevice(nullptr), m_hMonitorPowerTimerStopEvent(nullptr),
      m_hMonitorPowerTimerStartEvent(nullptr), m_hMonitorPowerTimerRestartEvent(nullptr),
      m_hMonitorPowerOffEvent(nullptr), m_pPowerSystem(&GetWindowsPowerSystem()), m_bScreensaverRunningSet(FALSE),
      m_bTestMode(0), m_nTestShots(0), m_nTestWarmUpSeconds(0),
      m_nTestIntervalSeconds(0), m_fLastAnalyticsTime(0.0f), m_bRenderErrorLogged(0), m_pLockableTexture(nullptr),
      m_bOverlayShown(0), m_pOverlayPixelShader(nullptr)
{
    g_pApplication = this;

    TestModeSettings testMode = {};
    if (ParseTestModeSwitch(pszCommandLine, testMode))
    {
        m_bTestMode = 1;
        m_nTestShots = testMode.nShots;
        m_nTestWarmUpSeconds = testMode.nWarmUpSeconds;
        m_nTestIntervalSeconds = testMode.nIntervalSeconds;
        // Before anything asks for the global timer: it must be the fixed-step one.
        g_TimerMode = 1;
    }

    std::memset(m_Adapters, 0, sizeof(m_Adapters));
    std::memset(m_Monitors, 0, sizeof(m_Monitors));
    // The global timer is only borrowed, and the destructor leaves it alone; m_pAppTimer belongs
    // to this object.
    m_pTimer = GetGlobalTimer();
    m_pAppTimer.reset(new CMultimediaTimer());

    // OpenEventA gives null when no manager has created the event, so each of these handles may be
    // null for the whole run. The first three are opened with the right to signal them, the last
    // only with the right to wait on it.
    m_hMonitorPowerTimerStopEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, kManagerStopTimerEvent);
    m_hMonitorPowerTimerStartEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, kManagerStartTimerEvent);
    m_hMonitorPowerTimerRestartEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, kManagerRestartTimerEvent);
    m_hMonitorPowerOffEvent = OpenEventA(SYNCHRONIZE, FALSE, kManagerMonitorPowerOffEvent);

    m_bMonitorOn = 1;
    m_dwVideoMemory = static_cast<DWORD>(-1);
}

// The subclass parts are already destroyed here, so a virtual call made from any of these steps
// reaches this class's version, not the override.
CD3DApplication::~CD3DApplication()
{
    CloseIfOpen(m_hMonitorPowerTimerStopEvent);
    CloseIfOpen(m_hMonitorPowerTimerStartEvent);
    CloseIfOpen(m_hMonitorPowerTimerRestartEvent);
    CloseIfOpen(m_hMonitorPowerOffEvent);
    ReleasePower();
    m_strAnalyticsPage.clear();
    m_pAnalytics.reset();
    m_pAppTimer.reset();
    ReleaseDesktopRenderer();
    // Cleared only if it still points here, so that another object published since then stays
    // reachable.
    if (g_pApplication == this)
        g_pApplication = nullptr;
}

// Returns a failure code for a missing Direct3D, a failed device list, window or scene set-up; no
// hardware device, a missing window or a failed 3D set-up ends the process instead.
HRESULT CD3DApplication::Create(HINSTANCE hInstance)
{
    g_hInstance = hInstance;

    LASTINPUTINFO lastInput = {};
    lastInput.cbSize = sizeof(lastInput);
    float fIdleSeconds = 0.0f;
    // The subtraction is unsigned and stays right when the tick count wraps: input at 4294967000
    // and a count of 704 now give 1000 ms, or 1.0 second. If the call fails the idle time stays 0,
    // as if the user had just been active.
    if (GetLastInputInfo(&lastInput))
        fIdleSeconds = static_cast<float>(GetTickCount() - lastInput.dwTime) * 0.001f;
    else
        LogPrintf(&g_Log, "PM: GetLastInputInfo call failed! Error code: %u\n", static_cast<unsigned>(GetLastError()));

    TIMECAPS timeCaps = {};
    if (timeGetDevCaps(&timeCaps, sizeof(timeCaps)) == TIMERR_NOERROR)
    {
        // The smallest period the timer supports; SleepPrecise requests it around each sleep.
        m_dwTimerResolution = timeCaps.wPeriodMin;
        LogPrintf(&g_Log, "Multimedia timer resolution: %u\n", static_cast<unsigned>(m_dwTimerResolution));
    }
    else
    {
        m_dwTimerResolution = 0;
    }

    LogSystemInfo();

    // A Direct3D object given before (a test's stand-in) is kept.
    if (m_pD3D == nullptr)
        m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (m_pD3D == nullptr)
    {
        DisplayErrorMsg(kAppErrorNoDirect3D);
        return E_FAIL;
    }

    HRESULT hr = BuildDeviceList();
    // This one failure is the machine's limit, so each adapter is logged and the user gets a
    // message; other failures go to ReportFatalError below.
    if (hr == kAppErrorNoCompatibleDevices)
    {
        LogPrintf(&g_Log, "\nNo hardware-accelerated Direct3D devices");
        UINT nAdapters = m_pD3D->GetAdapterCount();
        for (UINT iAdapter = 0; iAdapter < nAdapters; ++iAdapter)
        {
            D3DADAPTER_IDENTIFIER9 identifier = {};
            m_pD3D->GetAdapterIdentifier(iAdapter, 0, &identifier);
            LogPrintf(&g_Log, "\n");
            LogPrintf(&g_Log, "\nDevice %u:", iAdapter);
            LogPrintf(&g_Log, "\n");
            LogAdapterInfo(identifier, QueryDirectDrawVideoMemory());
        }
        // Nothing after this may use Direct3D; the adapters had to be logged first because the
        // loop asks it about them.
        m_pD3D->Release();
        m_pD3D = nullptr;
        DisplayErrorMsg(kAppErrorNoHardwareDevice);
        ExitAfterStartupFailure();
    }
    if (FAILED(hr))
    {
        ReportFatalError(kFatalErrorSource, __LINE__);
        return hr;
    }

    // ChooseMonitorSetup reads the adapter table and the monitor count, so both must be filled
    // before it runs.
    EnumerateMonitors();
    ChooseMonitorSetup();

    // A window that is already set is kept, and none is created.
    if (m_hWnd == nullptr)
    {
        hr = CreateMonitorWindow();
        if (FAILED(hr))
            return hr;
    }

    LogPrintf(&g_Log, "\n");
    LogAdapterInfo(m_Adapters[0].d3dAdapterIdentifier, QueryDirectDrawVideoMemory());
    LogPrintf(&g_Log, "\n");
    LogDeviceCaps(m_d3dCaps);
    LogPrintf(&g_Log, "\n");

    if (m_hWndFocus == nullptr)
        m_hWndFocus = m_hWnd;
    // Catches the case where window creation reported success but left no handle; the calls below
    // need a real window.
    if (m_hWnd == nullptr)
    {
        LogPrintf(&g_Log, "Failed to create window.\n");
        ExitAfterStartupFailure();
    }

    m_dwWindowStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    GetWindowRect(m_hWnd, &m_rcWindowBounds);
    GetClientRect(m_hWnd, &m_rcWindowClient);

    // Runs before the 3D environment is set up, so an override cannot count on a device yet.
    hr = OneTimeSceneInit();
    if (FAILED(hr))
    {
        m_pD3D->Release();
        // Cleared so that ReleaseAfterRun does not release Direct3D a second time.
        m_pD3D = nullptr;
        ReportFatalError(kFatalErrorSource, __LINE__);
        return hr;
    }

    hr = Initialize3DEnvironment();
    if (FAILED(hr))
    {
        // Going back to windowed mode takes an exclusive full-screen device off the screen, which
        // could otherwise cover the message box.
        m_d3dpp.Windowed = TRUE;
        if (m_pd3dDevice != nullptr)
            m_pd3dDevice->Reset(&m_d3dpp);
        // CloseWindow only minimises the window; it does not destroy it.
        CloseWindow(m_hWnd);
        // Memory shortages come first because they have their own texts. A lost device shows no
        // box and makes no report, but the process still ends below.
        if (hr == D3DERR_OUTOFVIDEOMEMORY || hr == E_OUTOFMEMORY)
            DisplayErrorMsg(hr);
        else if (FAILED(m_hrDeviceCreation) && hr != D3DERR_DEVICELOST)
            DisplayErrorMsg(kAppErrorNoHardwareDevice); // no device in any fall-back: the machine's limit, not a fault
        else if (hr != D3DERR_DEVICELOST)
            ReportFatalError(kFatalErrorSource, __LINE__);
        // The overlay wallpaper may already have taken over the desktop.
        RestoreDesktopAfterOverlay();
        ExitAfterStartupFailure();
    }

    // The device exists: usage analytics start unless the user opted out.
    if (!IsAnalyticsDisabled())
        InitAnalytics();

    SetUpPower(fIdleSeconds);

    // Application seconds run from here; the power countdowns measure with them.
    DXUtil::Timer(DXUtil::TIMER_START);
    // Set last, when device, power state and timer are all in place.
    m_bReady = TRUE;
    return S_OK;
}

// Takes the device down in the reverse of its set-up. FinalCleanup runs, and gives the result,
// even when there was no device.
HRESULT CD3DApplication::Cleanup3DEnvironment()
{
    g_Log.SetMaxLines(-1);
    m_bActive = FALSE;
    m_bReady = FALSE;
    // Direct3D is released inside this branch too, so without a device m_pD3D is kept and left to
    // ReleaseAfterRun.
    if (m_pd3dDevice != nullptr)
    {
        InvalidateDeviceObjects();
        DeleteDeviceObjects();
        if (m_bUserExit)
            m_pd3dDevice->Reset(&m_d3dpp);
        ShowWindow(m_hWnd, SW_HIDE);
        UpdateWindow(m_hWnd);
        // The additional swap chains of the multi-head fall-back belong to the device.
        for (WORD i = 0; i < m_nSwapChains; ++i)
        {
            if (m_pSwapChains[i] != nullptr)
                m_pSwapChains[i]->Release();
            m_pSwapChains[i] = nullptr;
        }
        m_nSwapChains = 0;
        LogPrintf(&g_Log, "Release m_pd3dDevice\n");
        // Comes after the swap chains, since objects made by the device hold references to it and
        // would show up in the warning about remaining ones.
        ReleaseDevice();
        LogPrintf(&g_Log, "Release m_pD3D\n");
        if (m_pD3D != nullptr)
            m_pD3D->Release();
        m_pD3D = nullptr;
    }
    LogPrintf(&g_Log, "FinalCleanup\n");
    return FinalCleanup();
}

// Settles m_dwAdapter and m_bMultiHead from the requested values. The order matters: the wallpaper
// rules come first, then the range check, then the search for an adapter that can draw.
void CD3DApplication::ChooseMonitorSetup()
{
    m_d3dCaps = m_Adapters[0].devices[0].d3dCaps;
    if (m_bWallpaperMode)
    {
        // Without rendering behind the icons the wallpaper uses the first adapter, whichever was
        // requested. In both cases it gives up multi-head and black screens.
        m_bBehindIcons = CanRenderBehindIcons() ? 1 : 0;
        if (!m_bBehindIcons)
            m_dwAdapter = 0;
        m_bMultiHead = FALSE;
        m_bShowBlackScreens = FALSE;
    }
    // One device can drive several monitors only if its adapter group has at least two members; an
    // ordinary single adapter reports 1.
    if (m_d3dCaps.NumberOfAdaptersInGroup < 2)
        m_bMultiHead = FALSE;
    // A request for adapter 2 with two monitors (0 and 1) falls back to 0.
    if (m_dwAdapter >= m_dwNumMonitors)
        m_dwAdapter = 0;
    if (!HasUsableDevice(m_dwAdapter))
    {
        // A monitor whose adapter has no usable device cannot be drawn on;
        // the first adapter that has one takes over.
        for (DWORD iAdapter = 0; iAdapter < m_dwNumAdapters; ++iAdapter)
        {
            // The lowest usable ordinal wins: if 1 was chosen and only 0 and 2 are usable, 0 is
            // taken. If none is usable, m_dwAdapter stays as it was.
            if (HasUsableDevice(iAdapter))
            {
                LogPrintf(&g_Log, "Adapter %u has no usable device, using adapter %u\n",
                          static_cast<unsigned>(m_dwAdapter), static_cast<unsigned>(iAdapter));
                m_dwAdapter = iAdapter;
                break;
            }
        }
    }
}

// The caller must have checked that the device is not null.
void CD3DApplication::ReleaseDevice()
{
    // Whatever still holds the device keeps it, with its GL context and the
    // renderer's threads, alive past the end of the program.
    const ULONG nLeft = m_pd3dDevice->Release();
    // Forgotten even when references remain, so the callers' null checks treat it as released.
    m_pd3dDevice = nullptr;
    if (nLeft != 0)
        LogPrintf(&g_Log, "Warning: %lu references to the device remain after its release\n", nLeft);
}

void CD3DApplication::ReleaseAfterRun()
{
    // Whatever way the run ended, the user's desktop comes back.
    ReleaseDesktopRenderer();
    if (m_bUserExit && m_pd3dDevice != nullptr)
        m_pd3dDevice->Reset(&m_d3dpp);
    // IsWindow covers a handle that is still stored although its window has already been
    // destroyed.
    if (m_hWnd != nullptr && IsWindow(m_hWnd))
    {
        ShowWindow(m_hWnd, SW_HIDE);
        UpdateWindow(m_hWnd);
    }
    if (m_bBehindIcons)
    {
        // Asks the desktop to draw its wallpaper again behind the icons.
        HWND hProgman = FindWindowA("Progman", "Program Manager");
        if (hProgman != nullptr)
            SendMessageA(hProgman, 0x052C, 13, 1);
    }
    // The close sequence normally released both already; each is released once.
    if (m_pd3dDevice != nullptr)
    {
        LogPrintf(&g_Log, "Release m_pd3dDevice\n");
        ReleaseDevice();
    }
    if (m_pD3D != nullptr)
    {
        LogPrintf(&g_Log, "Release m_pD3D\n");
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
    // The window goes only after the device that draws into it.
    if (m_hWnd != nullptr && IsWindow(m_hWnd))
        DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

// Returns the code it was given. The box has no owner and blocks until the user closes it.
HRESULT CD3DApplication::DisplayErrorMsg(HRESULT hrCode)
{
    std::string message;
    switch (hrCode)
    {
    case kAppErrorNoDirect3D:
        message = kNoDirect3DText;
        break;
    case kAppErrorNoHardwareDevice:
        message = PlayerTexts::kNoHardwareDevice + TranslateText(PlayerTexts::kHelpPageAddress);
        break;
    case kAppErrorWallpaperMode:
        message = PlayerTexts::kWallpaperModeFailed + TranslateText(PlayerTexts::kSupportMailAddress);
        break;
    case E_OUTOFMEMORY:
        message = TranslateText(PlayerTexts::kOutOfMemory);
        break;
    case D3DERR_OUTOFVIDEOMEMORY:
        message = TranslateText(PlayerTexts::kOutOfVideoMemory);
        break;
    // A code without its own text leaves the message empty, so the box shows only the exit
    // sentence.
    default:
        break;
    }
    message += "\n\n";
    message += TranslateText(PlayerTexts::kExitSentence);
    MessageBoxA(nullptr, message.c_str(), m_strWindowTitle.c_str(), MB_ICONERROR);

    if (m_hWnd != nullptr)
    {
        m_bActive = FALSE;
        // Posted, not sent: the close is handled only when the message loop next runs, so it has
        // no effect where the caller ends the process straight away.
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
    return hrCode;
}

// timeBeginPeriod and timeEndPeriod must be paired with the same value, or the finer resolution
// stays requested.
void CD3DApplication::SleepPrecise(DWORD dwMilliseconds)
{
    timeBeginPeriod(m_dwTimerResolution);
    Sleep(dwMilliseconds);
    timeEndPeriod(m_dwTimerResolution);
}

// The defaults for steps that a subclass overrides: S_OK lets start-up, frames and clean-up carry
// on, and ConfirmDevice accepts whatever combination it is asked about.
HRESULT CD3DApplication::PreCreateDevice() { return S_OK; }
HRESULT CD3DApplication::ConfirmDevice(D3DCAPS9*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CD3DApplication::OneTimeSceneInit() { return S_OK; }
HRESULT CD3DApplication::InitDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::RestoreDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::FrameMove() { return S_OK; }
HRESULT CD3DApplication::Render() { return S_OK; }
HRESULT CD3DApplication::InvalidateDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::DeleteDeviceObjects() { return S_OK; }
HRESULT CD3DApplication::FinalCleanup() { return S_OK; }
void CD3DApplication::PollEvents() {}
void CD3DApplication::SelectDisplayModes(DWORD) {}
std::string CD3DApplication::TranslateText(const std::string& text) { return text; }
void CD3DApplication::OnMonitorPowerChange(bool) {}
void CD3DApplication::OnResumeFromSuspend() {}
// InitAnalytics reads the name, version, language and build hash, so a subclass that leaves these
// defaults reports them as they stand.
std::string CD3DApplication::GetAppName() { return "Undefined"; }
std::string CD3DApplication::GetShortName() { return "Undefined"; }
std::string CD3DApplication::GetVersion() { return "0.0.0"; }
std::string CD3DApplication::GetLanguage() { return "en"; }
std::string CD3DApplication::GetBuildHash() { return std::string(); }
