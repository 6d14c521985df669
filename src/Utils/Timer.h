// The player's timers: the process-wide global frame timer and local timers
// on top of it.
#pragma once

#include <windows.h>

#include "Utils/Timers/Timer.h"
#include "Utils/Timers/LocalTimer.h"
#include "Utils/Timers/AdjustableLocalTimer.h"

// 0 real time, 1 screenshot test mode (fixed step per frame). Set before the
// first GetGlobalTimer.
extern int g_TimerMode;

// The process-wide frame timer, created on first use: the debug timer in test
// mode, else the performance-counter timer (the multimedia timer when the
// counter is missing). Main thread only.
CTimer* GetGlobalTimer();

// Local wall-clock time; in test mode 2022-08-01 01:35:25.000 plus the global
// timer's time.
SYSTEMTIME GetTimerLocalTime();
