// The application object's power management: the set-up in Create, the
// monitor's power state polled in wallpaper mode, the monitor power-off and
// suspend countdowns of the frame loop, and the black frame that goes up
// before the monitor is switched off. The decisions are in PowerCountdowns;
// this file does what they decide to the window, the device and the timers.
#include "D3DApplication/Framework/D3DApplication.h"

#include <mmsystem.h>

#include "Graphics/ClearFlags.h"
#include "Graphics/DXUtil.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
const DWORD kMonitorOffSleepMilliseconds = 500;

PowerTimeouts TimeoutsOf(int32_t nMonitorTimeout, float fMonitorCountdown, int32_t nSuspendTimeout,
                         float fSuspendCountdown)
{
    return PowerTimeouts{nMonitorTimeout, fMonitorCountdown, nSuspendTimeout, fSuspendCountdown};
}
} // namespace

void CD3DApplication::UsePowerSystem(IPowerSystem* pPowerSystem)
{
    m_pPowerSystem = pPowerSystem != nullptr ? pPowerSystem : &GetWindowsPowerSystem();
}

void CD3DApplication::SetUpPower(float fIdleSeconds)
{
    if (m_bWallpaperMode)
    {
        SetUpWallpaperPower(*m_pPowerSystem, m_hWnd, m_hPowerNotify, m_hMonitorDevice);
        return;
    }
    const ManagerEvents events = {m_hMonitorPowerTimerStopEvent, m_hMonitorPowerTimerStartEvent,
                                  m_hMonitorPowerTimerRestartEvent, m_hMonitorPowerOffEvent};
    PowerTimeouts timeouts = SetUpScreensaverPower(*m_pPowerSystem, fIdleSeconds, m_bDisableMonitorSleep != FALSE, events);
    m_bScreensaverRunningSet = TRUE;
    m_nMonitorPowerOffTimeout = timeouts.nMonitorPowerOffTimeout;
    m_fMonitorPowerOffCountdown = timeouts.fMonitorPowerOffCountdown;
    m_nIdleSuspendTimeout = timeouts.nIdleSuspendTimeout;
    m_fSuspendCountdown = timeouts.fSuspendCountdown;
}

void CD3DApplication::ReleasePower()
{
    if (m_hPowerNotify != nullptr)
    {
        m_pPowerSystem->UnregisterPowerNotification(m_hPowerNotify);
        m_hPowerNotify = nullptr;
    }
    if (m_hMonitorDevice != nullptr)
    {
        m_pPowerSystem->CloseMonitorDevice(m_hMonitorDevice);
        m_hMonitorDevice = nullptr;
    }
    // The flag is the system's, not the process's: a screensaver that ended
    // must not leave the wallpaper believing one still runs.
    if (m_bScreensaverRunningSet)
    {
        m_pPowerSystem->SetScreensaverRunning(false);
        m_bScreensaverRunningSet = FALSE;
    }
}

void CD3DApplication::CheckMonitorPower()
{
    if (m_hPowerNotify != nullptr || m_hMonitorDevice == nullptr)
        return;
    bool bOn = false;
    if (!m_pPowerSystem->GetDevicePowerState(m_hMonitorDevice, bOn))
        return;
    if (bOn && !m_bMonitorOn)
    {
        m_bMonitorOn = 1;
        DXUtil::Timer(DXUtil::TIMER_START);
        m_pTimer->Resume();
        m_bActive = TRUE;
        LogPrintf(&g_Log, "GetDevicePowerState: Monitor On\n");
    }
    else if (!bOn && m_bMonitorOn)
    {
        m_bMonitorOn = 0;
        DXUtil::Timer(DXUtil::TIMER_STOP);
        m_pTimer->Pause();
        m_bActive = FALSE;
        LogPrintf(&g_Log, "GetDevicePowerState: Monitor Off\n");
    }
}

void CD3DApplication::MonitorPowerOffCountdown()
{
    PowerTimeouts timeouts =
        TimeoutsOf(m_nMonitorPowerOffTimeout, m_fMonitorPowerOffCountdown, m_nIdleSuspendTimeout, m_fSuspendCountdown);
    const float fNow = DXUtil::Timer(DXUtil::TIMER_GETAPPTIME);
    const bool bSwitchOff =
        StepMonitorPowerOffCountdown(timeouts, m_PowerClocks, fNow, m_hMonitorPowerOffEvent, m_bMonitorOff != FALSE);
    m_fMonitorPowerOffCountdown = timeouts.fMonitorPowerOffCountdown;
    if (bSwitchOff)
        SwitchMonitorOff();
}

void CD3DApplication::SwitchMonitorOff()
{
    LogPrintf(&g_Log, "PM: sending SC_MONITORPOWER\n");
    m_bMonitorOff = TRUE;

    // The last picture before the monitor goes dark is black. The clear names
    // only the buffers the device has: one it lacks fails the whole call and
    // would leave the last frame on the screen.
    if (m_pd3dDevice != nullptr)
    {
        const HRESULT hrClear =
            m_pd3dDevice->Clear(0, nullptr, ClearFlagsForBoundTargets(m_pd3dDevice), 0, 1.0f, 0);
        if (FAILED(hrClear))
            LogPrintf(&g_Log, "PM: clearing the screen before the monitor goes off failed: %s\n",
                      GetErrorName(hrClear));
        if (m_bMultiHead)
            PresentToAllMonitors();
        IDirect3DSwapChain9* pSwapChain = nullptr;
        if (SUCCEEDED(m_pd3dDevice->GetSwapChain(0, &pSwapChain)) && pSwapChain != nullptr)
        {
            while (pSwapChain->Present(nullptr, nullptr, nullptr, nullptr, D3DPRESENT_DONOTWAIT) ==
                   D3DERR_WASSTILLDRAWING)
                SleepPrecise(1);
            pSwapChain->Release();
        }
    }

    // Mutes the sound.
    SendMessageA(m_hWnd, WM_USER, 1, 0);
    DXUtil::Timer(DXUtil::TIMER_STOP);
    m_pTimer->Pause();
    m_pPowerSystem->BroadcastMonitorOff();
    m_bActive = FALSE;
    if (m_hMonitorPowerTimerStopEvent != nullptr)
        SetEvent(m_hMonitorPowerTimerStopEvent);
    OnMonitorPowerChange(false);
}

void CD3DApplication::SuspendCountdown()
{
    if (m_nIdleSuspendTimeout == 0)
        return;
    if (m_bMonitorOff)
        SleepPrecise(kMonitorOffSleepMilliseconds);
    PowerTimeouts timeouts =
        TimeoutsOf(m_nMonitorPowerOffTimeout, m_fMonitorPowerOffCountdown, m_nIdleSuspendTimeout, m_fSuspendCountdown);
    const bool bRanOut = StepSuspendCountdown(*m_pPowerSystem, timeouts, m_PowerClocks, timeGetTime());
    m_nIdleSuspendTimeout = timeouts.nIdleSuspendTimeout;
    m_fSuspendCountdown = timeouts.fSuspendCountdown;
    if (bRanOut)
    {
        m_bActive = FALSE;
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
}
