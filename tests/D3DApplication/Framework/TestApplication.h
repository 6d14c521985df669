// An application object for tests: the framework's protected members and
// steps within reach, a fake Direct3D object in place of the real one, hooks
// that count what the framework calls, and a plain window to draw into.
#pragma once

#include <functional>
#include <set>
#include <string>

#include <windows.h>

#include "D3DApplication/Framework/D3DApplication.h"
#include "Fakes/FakeDirect3D9.h"
#include "Fakes/FakeDirect3DDevice9.h"
#include "Utils/Log.h"

class TestApplication : public CD3DApplication
{
public:
    explicit TestApplication(const char* pszCommandLine = "") : CD3DApplication(pszCommandLine)
    {
        // Create stores it; the tests call the steps after it directly.
        g_hInstance = GetModuleHandleA(nullptr);
    }

    ~TestApplication() override
    {
        // What a test left behind goes the way the entry point sends it.
        ReleaseAfterRun();
    }

    // Steps under test.
    using CD3DApplication::BuildDeviceList;
    using CD3DApplication::ChooseMonitorSetup;
    using CD3DApplication::Cleanup3DEnvironment;
    using CD3DApplication::CreateMonitorWindow;
    using CD3DApplication::EnumerateMonitors;
    using CD3DApplication::FindDepthStencilFormat;
    using CD3DApplication::FindModeIndex;
    using CD3DApplication::Initialize3DEnvironment;
    using CD3DApplication::PresentFrame;
    using CD3DApplication::PresentToAllMonitors;
    using CD3DApplication::Render3DEnvironment;

    // State under test.
    using CD3DApplication::m_Adapters;
    using CD3DApplication::m_bActive;
    using CD3DApplication::m_bBehindIcons;
    using CD3DApplication::m_bFrameMoving;
    using CD3DApplication::m_bHwVertexProcessingNeedsShaders;
    using CD3DApplication::m_bMonitorOff;
    using CD3DApplication::m_bMultiHead;
    using CD3DApplication::m_bReady;
    using CD3DApplication::m_bShowBlackScreens;
    using CD3DApplication::m_bSingleStep;
    using CD3DApplication::m_bTestMode;
    using CD3DApplication::m_bUseDepthBuffer;
    using CD3DApplication::m_bUserExit;
    using CD3DApplication::m_bVSync;
    using CD3DApplication::m_bWallpaperMode;
    using CD3DApplication::m_bWindowed;
    using CD3DApplication::m_d3dCaps;
    using CD3DApplication::m_d3dpp;
    using CD3DApplication::m_dwAdapter;
    using CD3DApplication::m_dwAntialiasingLevel;
    using CD3DApplication::m_dwAntialiasingMode;
    using CD3DApplication::m_dwFrameCount;
    using CD3DApplication::m_dwMinDepthBits;
    using CD3DApplication::m_dwMinPixelShaderVersion;
    using CD3DApplication::m_dwMinStencilBits;
    using CD3DApplication::m_dwNumAdapters;
    using CD3DApplication::m_dwNumMonitors;
    using CD3DApplication::m_fFadeLevel;
    using CD3DApplication::m_fFrameRateLimit;
    using CD3DApplication::m_fMonitorPowerOffCountdown;
    using CD3DApplication::m_fSuspendCountdown;
    using CD3DApplication::m_FadeColor;
    using CD3DApplication::m_hWnd;
    using CD3DApplication::m_hWndFocus;
    using CD3DApplication::m_Monitors;
    using CD3DApplication::m_nIdleSuspendTimeout;
    using CD3DApplication::m_nMonitorPowerOffTimeout;
    using CD3DApplication::m_nSwapChains;
    using CD3DApplication::m_pSwapChains;
    using CD3DApplication::m_nTestIntervalSeconds;
    using CD3DApplication::m_nTestShots;
    using CD3DApplication::m_nTestWarmUpSeconds;
    using CD3DApplication::m_pD3D;
    using CD3DApplication::m_pd3dDevice;
    using CD3DApplication::m_pTimer;
    using CD3DApplication::m_rcWindowClient;
    using CD3DApplication::m_strDeviceStats;
    using CD3DApplication::m_strWindowTitle;

    // Hooks.
    HRESULT ConfirmDevice(D3DCAPS9* pCaps, DWORD dwBehavior, D3DFORMAT format) override
    {
        if (m_RefusedBehavior.count({dwBehavior, format}) || m_RefusedBehavior.count({dwBehavior, D3DFMT_UNKNOWN}))
            return E_FAIL;
        return CD3DApplication::ConfirmDevice(pCaps, dwBehavior, format);
    }
    HRESULT FrameMove() override
    {
        ++m_nFrameMoves;
        if (m_nFrameMoves == m_nCloseAfterFrameMoves)
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        return m_hrFrameMove;
    }
    HRESULT RestoreDeviceObjects() override
    {
        ++m_nRestores;
        return S_OK;
    }
    HRESULT InitDeviceObjects() override { return m_hrInitDeviceObjects; }
    HRESULT Render() override
    {
        if (m_bClearOnRender)
            m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, m_ClearColor, 1.0f, 0);
        return S_OK;
    }
    void OnResumeFromSuspend() override { ++m_nResumes; }
    std::string GetAppName() override { return m_strAppName; }

    // (behaviour, format) pairs that ConfirmDevice refuses; D3DFMT_UNKNOWN
    // refuses the behaviour for every format.
    std::set<std::pair<DWORD, D3DFORMAT>> m_RefusedBehavior;
    HRESULT m_hrFrameMove = S_OK;
    HRESULT m_hrInitDeviceObjects = S_OK;
    bool m_bClearOnRender = false;
    D3DCOLOR m_ClearColor = 0;
    int m_nFrameMoves = 0;
    int m_nCloseAfterFrameMoves = 0; // the window is asked to close after this many frame moves (0: never)
    int m_nRestores = 0;
    int m_nResumes = 0;
    std::string m_strAppName = "TestApp";

    // Installs a fake Direct3D object (the application owns the reference).
    FakeDirect3D9* UseFakeDirect3D()
    {
        FakeDirect3D9* pFake = new FakeDirect3D9();
        m_pD3D = pFake;
        return pFake;
    }

    // One monitor per fake adapter, side by side, each driven by its adapter.
    void SetMonitorsFromAdapters(const FakeDirect3D9& fake)
    {
        m_dwNumMonitors = 0;
        LONG left = 0;
        for (size_t i = 0; i < fake.m_Adapters.size() && i < kMaxMonitors; ++i)
        {
            MonitorInfo& monitor = m_Monitors[m_dwNumMonitors++];
            monitor = MonitorInfo();
            const D3DDISPLAYMODE& mode = fake.m_Adapters[i].desktopMode;
            monitor.rcScreen = {left, 0, left + static_cast<LONG>(mode.Width), static_cast<LONG>(mode.Height)};
            monitor.hMonitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x1000 + i));
            monitor.iAdapter = static_cast<int32_t>(i);
            monitor.dwRefreshRate = mode.RefreshRate;
            left += static_cast<LONG>(mode.Width);
        }
    }

    // A plain hidden window of the player's class, as the selected monitor's.
    HWND CreateTestWindow(int width = 400, int height = 300)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = D3DWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kD3DWindowClassName;
        RegisterClassA(&windowClass);
        m_hWnd = CreateWindowExA(0, kD3DWindowClassName, "test", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        m_hWndFocus = m_hWnd;
        GetClientRect(m_hWnd, &m_rcWindowClient);
        for (DWORD i = 0; i < m_dwNumMonitors; ++i)
        {
            if (m_Monitors[i].iAdapter == static_cast<int32_t>(m_dwAdapter))
                m_Monitors[i].hWnd = m_hWnd;
        }
        return m_hWnd;
    }
};

// The log's text written since the mark.
class LogMark
{
public:
    LogMark() : m_nStart(g_Log.GetText().size()) {}
    std::string Since() const
    {
        std::string text = g_Log.GetText();
        return m_nStart <= text.size() ? text.substr(m_nStart) : text;
    }

private:
    size_t m_nStart;
};
