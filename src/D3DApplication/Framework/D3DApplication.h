// The base of the player's one application object: it owns Direct3D and the
// device, the windows (one per monitor that takes part), the adapter and
// monitor tables, the presentation parameters, the frame timers, the power
// state and the screenshot test mode. Subclasses (the screensaver class, then
// the product class) override the virtual steps; the object lives on the
// entry point's stack for the whole run.
#pragma once

#include <memory>
#include <string>

#include <windows.h>
#include <d3d9.h>

#include "D3DApplication/Framework/DeviceTables.h"
#include "D3DApplication/Power/PowerCountdowns.h"

class CTimer;
class CManagedTexture;
class CMultimediaTimer;
class CRenderToTexture;
class GoogleAnalytics4;
class RenderToDesktop;

class CD3DApplication
{
public:
    explicit CD3DApplication(const char* pszCommandLine);

    // The application interface, in slot order. HRESULT-style results:
    // negative is failure.
    virtual HRESULT PreCreateDevice();
    // Lets the application refuse a device and vertex-processing combination.
    virtual HRESULT ConfirmDevice(D3DCAPS9* pCaps, DWORD dwBehavior, D3DFORMAT format);
    virtual HRESULT OneTimeSceneInit();
    virtual HRESULT InitDeviceObjects();
    // The device says it can be reset.
    virtual HRESULT RestoreDeviceObjects();
    virtual HRESULT FrameMove();
    virtual HRESULT Render();
    virtual HRESULT InvalidateDeviceObjects();
    virtual HRESULT DeleteDeviceObjects();
    virtual HRESULT FinalCleanup();
    // Frame-rate limiter: the seconds between the cap's frame slots.
    double FrameInterval() const;
    virtual bool IsFrameDue();
    // Whether a due frame may be shown now.
    virtual bool CanRender();
    virtual void CheckMonitorPower();
    // Once per idle turn of the frame loop.
    virtual void PollEvents();
    virtual void SelectDisplayModes(DWORD dwAdapter);
    virtual HRESULT Create(HINSTANCE hInstance);
    // The frame loop; returns the exit code.
    virtual INT Run();
    virtual INT RunTestMode();
    virtual LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual ~CD3DApplication();
    // Localisation hook: the base returns the text unchanged.
    virtual std::string TranslateText(const std::string& text);
    virtual void OnMonitorPowerChange(bool bOn);
    virtual void OnResumeFromSuspend();
    virtual std::string GetAppName();
    virtual std::string GetShortName();
    virtual std::string GetVersion();
    virtual std::string GetLanguage();
    virtual std::string GetBuildHash();

    // Releases everything the run left behind once the frame loop has ended:
    // the window is hidden and destroyed, and the device and Direct3D are
    // released unless the window's close sequence already did it.
    void ReleaseAfterRun();

    // Shows the message box of a start-up failure and closes the window.
    HRESULT DisplayErrorMsg(HRESULT hrCode);

    // The system's power calls; tests put a fake in (null: the system's own).
    void UsePowerSystem(IPowerSystem* pPowerSystem);

    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

protected:
    // Device list and device (adapters, monitors, windows).
    HRESULT BuildDeviceList();
    // Releases and forgets the device; logs a warning when someone still
    // holds it.
    void ReleaseDevice();
    bool FindDepthStencilFormat(UINT iAdapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                D3DFORMAT* pDepthStencilFormat);
    DWORD FindModeIndex(DWORD dwAdapterIndex, DWORD dwWidth, DWORD dwHeight, DWORD dwRefreshRate,
                        D3DFORMAT format);
    void EnumerateMonitors();
    // Which adapter and whether one group device drives all monitors, from
    // the requested ones, the mode and what the hardware allows.
    void ChooseMonitorSetup();
    HRESULT CreateMonitorWindow();
    HRESULT Initialize3DEnvironment();
    DWORD QueryDirectDrawVideoMemory();
    HRESULT Cleanup3DEnvironment();

    // Frame loop.
    HRESULT Render3DEnvironment();
    HRESULT PresentFrame();
    HRESULT PresentToAllMonitors();

    // Power (Power/D3DApplicationPower.cpp): the set-up of Create (fIdleSeconds: since the user's last
    // input), the two countdowns of the frame loop, the black frame and
    // broadcast that switch the monitor off, and what the destructor gives back.
    void SetUpPower(float fIdleSeconds);
    void MonitorPowerOffCountdown();
    void SuspendCountdown();
    void SwitchMonitorOff();
    void ReleasePower();

    // Sleeps with the finest multimedia timer resolution.
    void SleepPrecise(DWORD dwMilliseconds);

    // Wallpaper on the desktop. The window behind the desktop icons that
    // parents the wallpaper window (m_hWndDesktopParent).
    void FindDesktopWorkerW(bool bUseProgman);
    // The overlay path: render texture, read-back texture, YUV shader and
    // the DirectDraw overlay, after the user's desktop settings were saved.
    HRESULT InitRenderToDesktop();
    // Hands the frame to the overlay instead of presenting it.
    HRESULT RenderToDesktop();
    // Gives the user's wallpaper, style, background colour and desktop
    // composition back after the overlay path was tried; harmless to repeat.
    void RestoreDesktopAfterOverlay();
    // The same, then releases the overlay path's objects.
    void ReleaseDesktopRenderer();

    // The monitor-table entry of the selected adapter, or none.
    MonitorInfo* FindMonitorOfAdapter(DWORD dwAdapter);
    // Whether an adapter ordinal has a usable device in the adapter table.
    bool HasUsableDevice(DWORD dwAdapter) const;

    // Mode and window.
    BYTE m_bWallpaperMode;
    BYTE m_bDesktopTarget;
    BYTE m_bBehindIcons;
    BYTE m_bLayeredDesktopChild;
    HWND m_hWndDesktopParent;
    std::string m_strWindowTitle;
    DWORD m_dwCreationWidth;
    DWORD m_dwCreationHeight;
    DWORD m_dwWindowStyle;
    RECT m_rcWindow;
    RECT m_rcWindowBounds;
    RECT m_rcWindowClient;
    HWND m_hWnd;
    HWND m_hWndFocus;
    BOOL m_bWindowed;
    BOOL m_bShowCursorWhenFullscreen;

    // Direct3D.
    IDirect3D9* m_pD3D;
    IDirect3DDevice9* m_pd3dDevice;
    D3DCAPS9 m_d3dCaps;
    D3DSURFACE_DESC m_d3dsdBackBuffer;
    DWORD m_dwCreateFlags;
    D3DPRESENT_PARAMETERS m_d3dpp;
    // m_d3dpp, or in multi-head mode one entry per adapter of the group.
    D3DPRESENT_PARAMETERS* m_pPresentParams;
    std::unique_ptr<D3DPRESENT_PARAMETERS[]> m_pGroupPresentParams;
    WORD m_nSwapChains;
    IDirect3DSwapChain9* m_pSwapChains[kMaxSwapChains];
    char m_strDeviceStats[90];

    // Indexed by the Direct3D adapter ordinal; an adapter without a usable
    // device keeps its entry with no devices, so ordinals and entries agree.
    AdapterInfo m_Adapters[kMaxAdapters];
    DWORD m_dwNumAdapters;
    MonitorInfo m_Monitors[kMaxMonitors];
    DWORD m_dwNumMonitors;
    DWORD m_dwAdapter;
    BOOL m_bMultiHead;
    BOOL m_bShowBlackScreens;
    DWORD m_dwVideoMemory; // -1: unknown

    // Device requirements.
    BOOL m_bUseDepthBuffer;
    DWORD m_dwMinDepthBits;
    DWORD m_dwMinStencilBits;
    BOOL m_bHwVertexProcessingNeedsShaders;
    DWORD m_dwMinPixelShaderVersion; // major * 10 + minor
    DWORD m_dwAntialiasingMode;      // 0 none, 1 quality levels, 2 sample count
    DWORD m_dwAntialiasingLevel;
    BYTE m_bVSync;
    float m_fScreenScaleX;
    float m_fScreenScaleY;

    // Frame state.
    BOOL m_bActive;
    BOOL m_bReady;
    BOOL m_bFrameMoving;
    BOOL m_bSingleStep;
    float m_fFrameRateLimit;
    float m_fMonitorRefreshRate;
    DWORD m_dwFrameCount;
    float m_fFPS;
    float m_fFadeLevel;
    float m_FadeColor[4]; // r, g, b, a
    CRenderToTexture* m_pSplashTarget;
    CTimer* m_pTimer;
    std::unique_ptr<CMultimediaTimer> m_pAppTimer;
    DWORD m_dwTimerResolution;
    BYTE m_bUserExit;

    // Power.
    int32_t m_nMonitorPowerOffTimeout;
    float m_fMonitorPowerOffCountdown;
    BOOL m_bMonitorOff;
    int32_t m_nIdleSuspendTimeout;
    float m_fSuspendCountdown;
    BYTE m_bMonitorOn;
    BOOL m_bDisableMonitorSleep;
    HANDLE m_hPowerNotify;
    HANDLE m_hMonitorDevice;
    HANDLE m_hMonitorPowerTimerStopEvent;
    HANDLE m_hMonitorPowerTimerStartEvent;
    HANDLE m_hMonitorPowerTimerRestartEvent;
    HANDLE m_hMonitorPowerOffEvent;
    IPowerSystem* m_pPowerSystem;
    PowerClocks m_PowerClocks;
    // Whether this run told the system that a screensaver runs.
    BOOL m_bScreensaverRunningSet;

    // Screenshot test mode.
    BYTE m_bTestMode;
    int32_t m_nTestShots;
    int32_t m_nTestWarmUpSeconds;
    int32_t m_nTestIntervalSeconds;

    // Usage analytics (D3DApplicationAnalytics.cpp): the client, its start
    // right after the device exists, and the keep-alive that the frame loop
    // runs on idle turns.
    void InitAnalytics();
    void AnalyticsKeepAlive();
    std::shared_ptr<GoogleAnalytics4> m_pAnalytics;
    float m_fLastAnalyticsTime;
    std::string m_strAnalyticsPage;

    // Desktop rendering of the wallpaper (overlay path).
    BYTE m_bRenderErrorLogged;
    std::unique_ptr<CManagedTexture> m_pRenderTexture;
    IDirect3DTexture9* m_pLockableTexture;
    BYTE m_bOverlayShown;
    std::unique_ptr<::RenderToDesktop> m_pRenderToDesktop;
    std::unique_ptr<CManagedTexture> m_pYuvTexture;
    IDirect3DPixelShader9* m_pOverlayPixelShader;

private:
    // The multisampling of m_d3dpp by the antialiasing mode and level, as
    // far as the device supports it for the back buffer and the depth format
    // (D3DFMT_UNKNOWN: no depth surface).
    void ChooseMultiSampling(D3DDEVTYPE deviceType, D3DFORMAT depthFormat);
    // The result of the last device creation with all its fall-backs: a
    // start-up that could make no device says so to the user, while one
    // whose device objects failed is a fault worth a report.
    HRESULT m_hrDeviceCreation = S_OK;
    HRESULT CreateDeviceWithFallbacks(DWORD dwBehavior, const ModeInfo& mode, D3DDEVTYPE deviceType,
                                      UINT iCreateAdapter);
    HRESULT CreateMultiHeadFallbackDevice(DWORD dwBehavior, D3DDEVTYPE deviceType);
    HRESULT SetUpMultiHeadTargets(const ModeInfo& mode);
    void CreateOtherMonitorWindows();
    void DescribeDevice(D3DDEVTYPE deviceType, DWORD dwBehavior, const AdapterInfo& adapter);
    void UserActivity();
    void CloseSequence(HWND hWnd);
    LRESULT BehindIconsMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};

// The one application object; the window procedure forwards to it.
extern CD3DApplication* g_pApplication;
// The module instance, stored by Create.
extern HINSTANCE g_hInstance;

// Window class of every player window.
extern const char kD3DWindowClassName[];

// The window procedure of the class: forwards every message to
// g_pApplication->MsgProc.
LRESULT CALLBACK D3DWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
