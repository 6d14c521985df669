// The screensaver's power decisions, apart from the window and the device:
// the set-up of the monitor power-off and suspend countdowns from the power
// policy and the user's idle time, one step of each countdown per idle turn
// of the frame loop, and the wallpaper's monitor-state sources. The
// application object keeps the values and does what a step decides (the
// black frame, closing the window); the system's calls go through
// IPowerSystem.
#pragma once

#include <cstdint>

#include <windows.h>

#include "D3DApplication/Power/PowerSystem.h"

// The events of an outside screensaver manager; null where absent.
struct ManagerEvents
{
    HANDLE hStopTimer;
    HANDLE hStartTimer;
    HANDLE hRestartTimer;
    HANDLE hMonitorPowerOff;
};

// Timeouts in seconds (0 = never) and what is left of each.
struct PowerTimeouts
{
    int32_t nMonitorPowerOffTimeout;
    float fMonitorPowerOffCountdown;
    int32_t nIdleSuspendTimeout;
    float fSuspendCountdown;
};

// The previous measurement of each countdown, taken on its first step.
struct PowerClocks
{
    bool bHaveStopwatch = false;
    float fPreviousStopwatch = 0.0f;
    bool bHaveTicks = false;
    DWORD dwPreviousTicks = 0;
};

// Screensaver mode: tells the system a screensaver runs and reads the
// timeouts, less the seconds the user was already idle.
PowerTimeouts SetUpScreensaverPower(IPowerSystem& system, float fIdleSeconds, bool bDisableMonitorSleep,
                                    const ManagerEvents& events);

// Wallpaper mode: registers for the monitor's power notifications and, when
// that is refused, opens the monitor device to poll instead.
void SetUpWallpaperPower(IPowerSystem& system, HWND hWnd, HANDLE& hPowerNotify, HANDLE& hMonitorDevice);

// One step of the monitor power-off countdown at the stopwatch's time fNow.
// With the manager's power-off event the event alone decides. Answers whether
// the monitor is to be switched off now.
bool StepMonitorPowerOffCountdown(PowerTimeouts& timeouts, PowerClocks& clocks, float fNow,
                                  HANDLE hMonitorPowerOffEvent, bool bMonitorOff);

// One step of the suspend countdown at timeGetTime's dwNowMs. When it runs
// out the system is asked to suspend once; a suspend that cannot be asked
// for switches the countdown off for the run. Answers whether it ran out (the
// run then ends).
bool StepSuspendCountdown(IPowerSystem& system, PowerTimeouts& timeouts, PowerClocks& clocks, DWORD dwNowMs);
