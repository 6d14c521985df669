// The frame loop: a message loop that renders and presents whenever no message
// waits, paced to the frame-rate limit, and the fixed-step screenshot run that
// replaces it in test mode.
#include "D3DApplication/Framework/D3DApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include <mmsystem.h>

#include "D3DApplication/Wallpaper/DesktopFrameTransfer.h"
#include "D3DApplication/Framework/FadeQuad.h"
#include "D3DApplication/Framework/FramePacer.h"
#include "D3DApplication/Framework/FrameStatistics.h"
#include "D3DApplication/Framework/MonitorCopyRect.h"
#include "Graphics/DXUtil.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/RenderToTexture.h"
#include "Graphics/Screenshot.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"
#include "Utils/Timers/MultimediaTimer.h"
#include "Utils/Timers/QueryPerformanceTimer.h"

// Whether the last active idle turn presented a frame: the next frame is
// rendered only then, so that a drawn frame waits for its turn.
bool g_bRenderNextFrame = true;
bool g_bFirstFrame = true;

namespace
{
// The fade stops covering the frame from this level on.
const float kFadeOpaqueLevel = 0.99607843f; // 254/255
// Frames per second of the fixed-step test run.
const int kTestFramesPerSecond = 25;
const float kTestFrameStep = 0.04f;

// The longest single wait for a frame's slot: the turn's checks (another
// instance's quit, the monitor's power) still come several times a second
// when the frame rate is low.
const DWORD kLongestFrameWaitMilliseconds = 50;

// The performance counter: the millisecond clock's steps would make frames
// due up to a millisecond late or early.
CQueryPerformanceTimer* g_pPacingClock = nullptr;
CFramePacer g_FramePacer;

double PacingClockNow()
{
    if (g_pPacingClock == nullptr)
        g_pPacingClock = new CQueryPerformanceTimer();
    return g_pPacingClock->GetTime();
}

// The frames shown once the fade-in has ended, up to the last one: the paced
// rate, apart from the start's slow frames (loading, the first uses of each
// shader) that the run's average includes.
// What the frames cost without their waits (drawing and presenting), and
// the gaps between frames shown: whether a rate under the cap comes from
// frames that do not fit or from slots the loop lost.
struct ShownFrames
{
    bool bCounting = false;
    double dFirst = 0.0;
    double dLast = 0.0;
    DWORD dwFrames = 0;
    double dWorkSeconds = 0.0;
    double dLongestGap = 0.0;
};
ShownFrames g_ShownFrames;

struct RateClock
{
    CMultimediaTimer clock;
    DWORD dwFrames = 0;
    double dLastMeasurement = 0.0;
};
RateClock* g_pRateClock = nullptr;

void WaitForFrameSlot()
{
    // One wait until the slot rather than a turn every millisecond: each turn
    // costs calls into the Wine server (or the kernel) that a loaded machine
    // pays for, and each short sleep may oversleep. A message ends the wait
    // at once, so input is answered without delay; a wait that ends late is
    // made up by the pacer's grid.
    const double dSeconds = g_FramePacer.SecondsUntilDue(PacingClockNow());
    DWORD dwMilliseconds = static_cast<DWORD>(std::ceil(dSeconds * 1000.0));
    if (dwMilliseconds < 1)
        dwMilliseconds = 1;
    if (dwMilliseconds > kLongestFrameWaitMilliseconds)
        dwMilliseconds = kLongestFrameWaitMilliseconds;
    MsgWaitForMultipleObjectsEx(0, nullptr, dwMilliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// Seconds since the process was created: how long the start-up and the
// scene's loading took when the first frame is done.
double SecondsSinceProcessStart()
{
    FILETIME creation, exit, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return 0.0;
    GetSystemTimeAsFileTime(&now);
    const uint64_t nCreation = (static_cast<uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
    const uint64_t nNow = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return nNow > nCreation ? static_cast<double>(nNow - nCreation) * 1e-7 : 0.0;
}
} // namespace

INT CD3DApplication::Run()
{
    if (m_bTestMode)
        return RunTestMode();

    // The finest timer period for the whole run: a sleep then lasts what it
    // asks for (Windows' default period is 15.6 ms), and it is not set and
    // reset at every wait.
    timeBeginPeriod(m_dwTimerResolution);
    // A run starts with a frame, on a grid of its own.
    g_bRenderNextFrame = true;
    g_FramePacer.Restart();
    g_ShownFrames = ShownFrames();
    MSG msg = {};
    msg.message = WM_NULL;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    while (msg.message != WM_QUIT)
    {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }

        PollEvents();
        CheckMonitorPower();
        AnalyticsKeepAlive();
        if (m_bActive && m_bReady)
        {
            const double dRenderStart = PacingClockNow();
            if (g_bRenderNextFrame && FAILED(Render3DEnvironment()))
            {
                m_bActive = FALSE;
                PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            }
            if (g_ShownFrames.bCounting && g_bRenderNextFrame)
                g_ShownFrames.dWorkSeconds += PacingClockNow() - dRenderStart;
            bool bPresented = false;
            if (IsFrameDue() && CanRender())
            {
                const double dPresentStart = PacingClockNow();
                PresentFrame();
                bPresented = true;
                if (g_ShownFrames.bCounting)
                {
                    const double dNow = PacingClockNow();
                    g_ShownFrames.dWorkSeconds += dNow - dPresentStart;
                    g_ShownFrames.dLongestGap = std::max(g_ShownFrames.dLongestGap, dNow - g_ShownFrames.dLast);
                    g_ShownFrames.dLast = dNow;
                    ++g_ShownFrames.dwFrames;
                }
                else if (m_pSplashTarget == nullptr && m_fFadeLevel >= kFadeOpaqueLevel)
                {
                    g_ShownFrames.bCounting = true;
                    g_ShownFrames.dFirst = g_ShownFrames.dLast = PacingClockNow();
                    g_FramePacer.ForgiveDebt(g_ShownFrames.dFirst, FrameInterval());
                }
            }
            else
            {
                WaitForFrameSlot();
            }
            g_bRenderNextFrame = bPresented;
            MonitorPowerOffCountdown();
        }
        else
        {
            SleepPrecise(100);
        }
        SuspendCountdown();
        if (m_bMonitorOff)
            SleepPrecise(500);
    }
    timeEndPeriod(m_dwTimerResolution);
    const double dShownSeconds = g_ShownFrames.dLast - g_ShownFrames.dFirst;
    if (g_ShownFrames.dwFrames > 0 && dShownSeconds > 0.0)
        LogPrintf(&g_Log,
                  "Frames shown after the fade: %lu in %.3f s, %.2f per second (cap %.1f); "
                  "drawn and presented in %.2f ms a frame, the longest gap %.1f ms\n",
                  static_cast<unsigned long>(g_ShownFrames.dwFrames), dShownSeconds,
                  g_ShownFrames.dwFrames / dShownSeconds, m_fFrameRateLimit,
                  1000.0 * g_ShownFrames.dWorkSeconds / g_ShownFrames.dwFrames, 1000.0 * g_ShownFrames.dLongestGap);
    return static_cast<INT>(msg.wParam);
}

double CD3DApplication::FrameInterval() const
{
    return 1.0 / m_fFrameRateLimit;
}

bool CD3DApplication::IsFrameDue()
{
    return g_FramePacer.IsDue(PacingClockNow(), FrameInterval());
}

bool CD3DApplication::CanRender()
{
    if (!m_bWallpaperMode)
        return true;
    if (!m_bMonitorOn)
        return false;
    BOOL bScreensaverRunning = FALSE;
    if (!SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &bScreensaverRunning, 0))
        return true;
    return !bScreensaverRunning;
}

HRESULT CD3DApplication::Render3DEnvironment()
{
    if (g_pRateClock == nullptr)
        g_pRateClock = new RateClock();

    HRESULT hr = m_pd3dDevice->TestCooperativeLevel();
    if (FAILED(hr))
    {
        if (hr == D3DERR_DEVICELOST)
        {
            m_pTimer->Pause();
            SleepPrecise(100);
            return S_OK;
        }
        if (hr == D3DERR_DEVICENOTRESET)
        {
            RestoreDeviceObjects();
            return S_OK;
        }
        LogPrintf(&g_Log, "TestCooperativeLevel FAILED: %s\n", GetErrorName(hr));
        return hr;
    }

    m_pTimer->Update();
    if (m_bFrameMoving || m_bSingleStep)
    {
        hr = FrameMove();
        if (FAILED(hr))
            return hr;
        m_bSingleStep = FALSE;
    }

    // The overlay wallpaper draws the scene into its render texture.
    if (m_bWallpaperMode && m_bDesktopTarget && m_pRenderTexture != nullptr)
    {
        hr = SetDesktopRenderTarget(m_pd3dDevice, m_pRenderTexture.get());
        if (FAILED(hr))
        {
            m_bDesktopTarget = 0;
            LogPrintf(&g_Log, "Failed to set render target: %s\n", GetErrorName(hr));
        }
    }

    hr = Render();
    if (FAILED(hr))
        return hr;

    const float fAlpha = 1.0f - m_fFadeLevel;
    if (m_fFadeLevel < kFadeOpaqueLevel)
    {
        m_FadeColor[3] = fAlpha;
        if (m_pSplashTarget != nullptr && m_pSplashTarget->IsReady())
        {
            if (m_pSplashTarget->GetTexture() == nullptr)
                m_pSplashTarget->CreateTexture();
            D3DVIEWPORT9 viewport = {};
            m_pd3dDevice->GetViewport(&viewport);
            RECT rc = {static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                       static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
            m_pd3dDevice->BeginScene();
            DXUtil::DrawSprite(m_pd3dDevice, rc, m_pSplashTarget->GetTexture(),
                               static_cast<BYTE>(static_cast<int>(fAlpha * 255.0f)), false, true);
            m_pd3dDevice->EndScene();
        }
        else
        {
            DrawFadeQuad(m_pd3dDevice, m_FadeColor, m_d3dsdBackBuffer.Width, m_d3dsdBackBuffer.Height);
        }
    }
    else if (m_pSplashTarget != nullptr)
    {
        LogPrintf(&g_Log, "Deleting splash screen\n");
        delete m_pSplashTarget;
        m_pSplashTarget = nullptr;
    }

    ++m_dwFrameCount;
    ++g_pRateClock->dwFrames;
    double dNow = g_pRateClock->clock.GetTime();
    double dSinceMeasurement = dNow - g_pRateClock->dLastMeasurement;
    if (dSinceMeasurement > 1.0)
    {
        m_fFPS = static_cast<float>(g_pRateClock->dwFrames / dSinceMeasurement);
        g_pRateClock->dLastMeasurement = dNow;
        g_pRateClock->dwFrames = 0;
    }

    if (g_bFirstFrame)
    {
        g_bFirstFrame = false;
        LogPrintf(&g_Log, "First frame drawn %.3f s after the start\n", SecondsSinceProcessStart());
        m_pTimer->Resume();
        m_pAppTimer->SetTime(0.0f);
    }
    return S_OK;
}

HRESULT CD3DApplication::PresentFrame()
{
    if (m_bWallpaperMode && m_bDesktopTarget && m_pRenderToDesktop != nullptr)
    {
        RenderToDesktop();
        return S_OK;
    }
    if (m_bMultiHead)
        PresentToAllMonitors();
    timeBeginPeriod(m_dwTimerResolution);
    m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    timeEndPeriod(m_dwTimerResolution);
    return S_OK;
}

HRESULT CD3DApplication::PresentToAllMonitors()
{
    IDirect3DSwapChain9* pMainSwapChain = nullptr;
    UINT iMainChain = m_nSwapChains > 0 ? 0 : m_dwAdapter;
    if (FAILED(m_pd3dDevice->GetSwapChain(iMainChain, &pMainSwapChain)))
    {
        LogPrintf(&g_Log, "m_pd3dDevice->GetSwapChain FAILED: \n");
        return S_OK;
    }
    IDirect3DSurface9* pMainBackBuffer = nullptr;
    if (FAILED(pMainSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pMainBackBuffer)))
    {
        LogPrintf(&g_Log, "pMainSwapChain->GetBackBuffer FAILED: \n");
        pMainSwapChain->Release();
        return S_OK;
    }
    D3DSURFACE_DESC mainDesc = {};
    pMainBackBuffer->GetDesc(&mainDesc);

    const DWORD dwFilterCaps = m_d3dCaps.StretchRectFilterCaps;
    const D3DTEXTUREFILTERTYPE filter =
        (dwFilterCaps & (D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR)) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    const bool bAdditionalChains = m_nSwapChains > 0;
    const UINT nAdapters = bAdditionalChains ? m_pD3D->GetAdapterCount() : m_d3dCaps.NumberOfAdaptersInGroup;

    WORD iNextChain = 0;
    for (UINT iAdapter = 0; iAdapter < nAdapters; ++iAdapter)
    {
        if (iAdapter == m_dwAdapter)
            continue;
        IDirect3DSwapChain9* pSwapChain = nullptr;
        if (bAdditionalChains)
        {
            if (iNextChain >= m_nSwapChains)
                break;
            pSwapChain = m_pSwapChains[iNextChain++];
            pSwapChain->AddRef();
        }
        else if (FAILED(m_pd3dDevice->GetSwapChain(iAdapter, &pSwapChain)))
        {
            continue;
        }

        IDirect3DSurface9* pBackBuffer = nullptr;
        if (FAILED(pSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
        {
            LogPrintf(&g_Log, "pSwapChain->GetBackBuffer FAILED: \n");
            pSwapChain->Release();
            continue;
        }
        D3DSURFACE_DESC desc = {};
        pBackBuffer->GetDesc(&desc);
        RECT rcSource = CenteredSourceRect(mainDesc.Width, mainDesc.Height, desc.Width, desc.Height);
        if (FAILED(m_pd3dDevice->StretchRect(pMainBackBuffer, &rcSource, pBackBuffer, nullptr, filter)))
            LogPrintf(&g_Log, "m_pd3dDevice->StretchRect FAILED: \n");
        if (bAdditionalChains)
            pSwapChain->Present(nullptr, nullptr, nullptr, nullptr, 0);
        pBackBuffer->Release();
        pSwapChain->Release();
    }

    pMainBackBuffer->Release();
    pMainSwapChain->Release();
    return S_OK;
}

INT CD3DApplication::RunTestMode()
{
    m_pTimer->SetSpeed(kTestFrameStep);

    // The frames after the first shot are measured; those before it warm up.
    CFrameStatistics statistics;
    CFrameStatistics::CountDrawCalls(m_pd3dDevice);
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();

    for (int32_t iShot = 1; iShot <= m_nTestShots; ++iShot)
    {
        const int64_t nSeconds = iShot == 1 ? m_nTestWarmUpSeconds : m_nTestIntervalSeconds;
        const int64_t nFrames = nSeconds * kTestFramesPerSecond;
        if (iShot == 2)
            statistics.Start();
        for (int64_t iFrame = 0; iFrame < nFrames; ++iFrame)
        {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                if (msg.message == WM_QUIT)
                    return 1;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (m_pd3dDevice == nullptr) // the window was closed under the run
                return 1;
            statistics.BeginFrame();
            Render3DEnvironment();
            PresentFrame();
            statistics.EndFrame(pCache->GetTransform(D3DTS_VIEW), pCache->GetTransform(D3DTS_PROJECTION));
        }
        // The picture must have reached the screen before it is read back.
        PresentFrame();
        PresentFrame();

        char strFileName[MAX_PATH];
        std::snprintf(strFileName, sizeof(strFileName), "%s%.2i.jpg", GetAppName().c_str(), static_cast<int>(iShot));
        try
        {
            Screenshot(m_dwAdapter, m_bMultiHead != FALSE, m_pd3dDevice, nullptr, strFileName);
        }
        catch (const std::exception& error)
        {
            LogPrintf(&g_Log, "%s\n", error.what());
        }
    }

    const std::string strStatistics = statistics.Summary();
    if (!strStatistics.empty())
        LogPrintf(&g_Log, "%s\n", strStatistics.c_str());
    Cleanup3DEnvironment();
    return 0;
}
