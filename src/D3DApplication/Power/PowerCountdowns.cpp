// The screensaver's power decisions: countdown set-up from the power policy,
// the countdown steps and the wallpaper's monitor-state sources.
#include "D3DApplication/Power/PowerCountdowns.h"

#include "Utils/Log.h"

namespace
{
// Only this value selects the battery timeouts; 1 (mains) and 255 (unknown) both leave the mains
// timeouts in force.
const BYTE kOnBattery = 0;

// A countdown starts from its timeout less the idle time; "never" stays never.
float CountdownFrom(int32_t nTimeout, float fIdleSeconds)
{
    // A timeout of 600 with 45 idle seconds leaves 555. A user idle for longer than the timeout
    // gives a negative start, so a countdown that runs on time is over at its first step. The 0.0f
    // of a zero timeout is never tested, because both steps return on the timeout first.
    return nTimeout != 0 ? static_cast<float>(nTimeout) - fIdleSeconds : 0.0f;
}

void LogFoundEvents(const ManagerEvents& events)
{
    if (events.hStopTimer != nullptr)
        LogPrintf(&g_Log, "PM: Found m_hMonitorPowerTimerStopEvent\n");
    if (events.hStartTimer != nullptr)
        LogPrintf(&g_Log, "PM: Found m_hMonitorPowerTimerStartEvent\n");
    if (events.hRestartTimer != nullptr)
        LogPrintf(&g_Log, "PM: Found m_hMonitorPowerTimerRestartEvent\n");
    if (events.hMonitorPowerOff != nullptr)
        LogPrintf(&g_Log, "PM: Found m_hMonitorPowerOffEvent\n");
}

// Only the four timeouts go on to steer the countdowns; the actions, flags and event codes are
// logged and not used further here.
void LogPolicy(const PowerPolicyValues& policy)
{
    LogPrintf(&g_Log, "PM: IdleAc.Action: %u\n", policy.nIdleAcAction);
    LogPrintf(&g_Log, "PM: IdleDc.Action: %u\n", policy.nIdleDcAction);
    LogPrintf(&g_Log, "PM: IdleAc.Flags: %u\n", policy.nIdleAcFlags);
    LogPrintf(&g_Log, "PM: IdleDc.Flags: %u\n", policy.nIdleDcFlags);
    LogPrintf(&g_Log, "PM: IdleAc.EventCode: %u\n", policy.nIdleAcEventCode);
    LogPrintf(&g_Log, "PM: IdleDc.EventCode: %u\n", policy.nIdleDcEventCode);
    LogPrintf(&g_Log, "PM: IdleTimeoutAc: %u\n", policy.nIdleTimeoutAc);
    LogPrintf(&g_Log, "PM: IdleTimeoutDc: %u\n", policy.nIdleTimeoutDc);
    LogPrintf(&g_Log, "PM: VideoTimeoutAc: %u\n", policy.nVideoTimeoutAc);
    LogPrintf(&g_Log, "PM: VideoTimeoutDc: %u\n", policy.nVideoTimeoutDc);
}
} // namespace

// Fills the timeouts in layers: first the system's power-off timeout, then the power policy over
// it when that can be read, and last the caller's wish to keep the monitor on. If the policy
// cannot be read, the monitor keeps the first value and the suspend timeout stays 0, which means
// never.
PowerTimeouts SetUpScreensaverPower(IPowerSystem& system, float fIdleSeconds, bool bDisableMonitorSleep,
                                    const ManagerEvents& events)
{
    // This sets a state of the whole system, so it has to be paired with a later call with false;
    // ReleasePower makes it.
    system.SetScreensaverRunning(true);

    PowerTimeouts timeouts = {};
    timeouts.nMonitorPowerOffTimeout = system.GetPowerOffTimeout();
    timeouts.fMonitorPowerOffCountdown = CountdownFrom(timeouts.nMonitorPowerOffTimeout, fIdleSeconds);
    LogPrintf(&g_Log, "PM: current idle timeout: %f\n", static_cast<double>(fIdleSeconds));
    LogPrintf(&g_Log, "PM: MonitorPowerOffTimeOut: %i\n", static_cast<int>(timeouts.nMonitorPowerOffTimeout));

    LogFoundEvents(events);

    PowerPolicyValues policy = {};
    if (system.GetCurrentPowerPolicies(policy))
    {
        LogPolicy(policy);
        // The mains values are the default, so they also apply when the line status cannot be
        // read.
        uint32_t nVideoTimeout = policy.nVideoTimeoutAc;
        uint32_t nIdleTimeout = policy.nIdleTimeoutAc;
        BYTE acLineStatus = 0;
        if (system.GetACLineStatus(acLineStatus))
        {
            LogPrintf(&g_Log, "PM: ACLineStatus: %u\n", static_cast<unsigned>(acLineStatus));
            if (acLineStatus == kOnBattery)
            {
                nVideoTimeout = policy.nVideoTimeoutDc;
                nIdleTimeout = policy.nIdleTimeoutDc;
            }
        }
        else
        {
            LogPrintf(&g_Log, "PM: GetSystemPowerStatus call failed! Error code: %u\n",
                      static_cast<unsigned>(system.LastError()));
        }
        // The policy replaces the earlier timeout even when it says 0, so "never" in the policy
        // wins over a non-zero GetPowerOffTimeout. The countdowns are worked out again because
        // they must belong to the new timeouts.
        timeouts.nMonitorPowerOffTimeout = static_cast<int32_t>(nVideoTimeout);
        timeouts.nIdleSuspendTimeout = static_cast<int32_t>(nIdleTimeout);
        timeouts.fMonitorPowerOffCountdown = CountdownFrom(timeouts.nMonitorPowerOffTimeout, fIdleSeconds);
        timeouts.fSuspendCountdown = CountdownFrom(timeouts.nIdleSuspendTimeout, fIdleSeconds);
    }
    else
    {
        LogPrintf(&g_Log, "PM: GetCurrentPowerPolicies call failed! Error code: %u\n",
                  static_cast<unsigned>(system.LastError()));
    }

    // Comes last so that neither source can bring the timeout back. With 0,
    // StepMonitorPowerOffCountdown returns before it looks at the manager's event, so that event
    // has no effect either. The suspend countdown is left running.
    if (bDisableMonitorSleep)
    {
        timeouts.nMonitorPowerOffTimeout = 0;
        timeouts.fMonitorPowerOffCountdown = 0.0f;
        LogPrintf(&g_Log, "PM: Disabling monitor sleep mode\n");
    }
    return timeouts;
}

// hMonitorDevice is written only when the registration is refused, so the caller must have set it
// to null before. CheckMonitorPower polls only with a null hPowerNotify and an open device; if
// both calls fail, nothing is polled.
void SetUpWallpaperPower(IPowerSystem& system, HWND hWnd, HANDLE& hPowerNotify, HANDLE& hMonitorDevice)
{
    hPowerNotify = system.RegisterMonitorPowerNotification(hWnd);
    if (hPowerNotify != nullptr)
    {
        LogPrintf(&g_Log, "Register power setting notifications SUCCESSFUL\n");
        return;
    }
    LogPrintf(&g_Log, "Register power setting notifications FAILED\n");
    hMonitorDevice = system.OpenMonitorDevice();
    if (hMonitorDevice != nullptr)
        LogPrintf(&g_Log, "Get monitor device handle SUCCESSFUL\n");
    else
        LogPrintf(&g_Log, "Get monitor device handle FAILED\n");
}

bool StepMonitorPowerOffCountdown(PowerTimeouts& timeouts, PowerClocks& clocks, float fNow,
                                  HANDLE hMonitorPowerOffEvent, bool bMonitorOff)
{
    if (timeouts.nMonitorPowerOffTimeout == 0)
        return false;
    // The first step takes the present time as the previous one and so subtracts 0, not all the
    // time the stopwatch had already counted.
    if (!clocks.bHaveStopwatch)
    {
        clocks.bHaveStopwatch = true;
        clocks.fPreviousStopwatch = fNow;
    }
    if (hMonitorPowerOffEvent != nullptr)
    {
        // A wait of 0 only tests the event and does not hold up the frame loop. Any other result,
        // a failed wait included, counts as not signalled.
        if (WaitForSingleObject(hMonitorPowerOffEvent, 0) == WAIT_OBJECT_0)
        {
            LogPrintf(&g_Log, "PM: m_hMonitorPowerOffEvent is signaling\n");
            // Here -1 and 1 are not seconds but marks on either side of zero for the test at the
            // end; they overwrite whatever time was left.
            timeouts.fMonitorPowerOffCountdown = -1.0f;
        }
        else
        {
            timeouts.fMonitorPowerOffCountdown = 1.0f;
        }
    }
    else
    {
        // With 0.5 left, a previous time of 10.0 and fNow at 10.75, the countdown falls to -0.25
        // and the monitor is to go off.
        timeouts.fMonitorPowerOffCountdown -= fNow - clocks.fPreviousStopwatch;
    }
    clocks.fPreviousStopwatch = fNow;
    // Exactly 0 is not yet over. The countdown stays negative once it has run out, so bMonitorOff
    // is what keeps the answer from being true again on every later step.
    return !bMonitorOff && timeouts.fMonitorPowerOffCountdown < 0.0f;
}

bool StepSuspendCountdown(IPowerSystem& system, PowerTimeouts& timeouts, PowerClocks& clocks, DWORD dwNowMs)
{
    if (timeouts.nIdleSuspendTimeout == 0)
        return false;
    // As with the stopwatch, the first step subtracts nothing; otherwise the whole tick count
    // since the system started would come off at once.
    if (!clocks.bHaveTicks)
    {
        clocks.bHaveTicks = true;
        clocks.dwPreviousTicks = dwNowMs;
    }
    // Unsigned difference: right across the wrap of the millisecond count.
    timeouts.fSuspendCountdown -= static_cast<float>(dwNowMs - clocks.dwPreviousTicks) * 0.001f;
    clocks.dwPreviousTicks = dwNowMs;
    if (timeouts.fSuspendCountdown >= 0.0f)
        return false;

    LogPrintf(&g_Log, "PM: executing SetSuspendState\n");
    if (system.SetSuspendState())
    {
        // Asked once per countdown: a machine that wakes before the window
        // has closed is not sent back to sleep on the next turn.
        timeouts.fSuspendCountdown = static_cast<float>(timeouts.nIdleSuspendTimeout);
        return true;
    }
    // The error is fetched before the second request is made, since that call could replace it.
    LogPrintf(&g_Log, "PM: SetSuspendState call failed! Error code: %u\n", static_cast<unsigned>(system.LastError()));
    if (!system.SetSystemPowerState())
    {
        LogPrintf(&g_Log, "PM: SetSystemPowerState call failed! Error code: %u\n",
                  static_cast<unsigned>(system.LastError()));
        // A zero timeout makes every later step return at once, so the failed requests are not
        // repeated. The answer is still true, because the countdown did run out and
        // SuspendCountdown closes the window on it.
        timeouts.nIdleSuspendTimeout = 0;
    }
    else
    {
        timeouts.fSuspendCountdown = static_cast<float>(timeouts.nIdleSuspendTimeout);
    }
    return true;
}
