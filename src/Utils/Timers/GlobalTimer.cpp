// The process-wide global timer and the test-mode clock that follows it.
#include <memory>

#include "Utils/Timer.h"
#include "Utils/Timers/GlobalDebugTimer.h"
#include "Utils/Timers/GlobalRealTimer.h"
#include "Utils/Timers/MultimediaTimer.h"
#include "Utils/Timers/QueryPerformanceTimer.h"
#include "Utils/Timers/TestModeClock.h"

int g_TimerMode = 0;

namespace
{

const int kTestTimerMode = 1;

std::unique_ptr<CTimer> CreateRealTimer()
{
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
        return std::unique_ptr<CTimer>(new CGlobalRealTimer<CQueryPerformanceTimer>());
    return std::unique_ptr<CTimer>(new CGlobalRealTimer<CMultimediaTimer>());
}

} // namespace

bool IsTimerTestMode()
{
    return g_TimerMode == kTestTimerMode;
}

// Fractions are cut off: 1.2345 seconds gives 1234. The base clocks call this in test mode, where
// GetGlobalTimer returns the debug timer; that one has no base clock, so the call cannot loop back
// here.
int64_t ReadTestModeMilliseconds()
{
    return static_cast<int64_t>(GetGlobalTimer()->GetTime() * 1000.0);
}

// The mode is tested on each call, so each timer is created when first requested in its mode. A
// pointer already held, such as a CLocalTimer's, does not follow a later change.
CTimer* GetGlobalTimer()
{
    // The test-mode timer is kept apart from the real one.
    if (IsTimerTestMode())
    {
        static CGlobalDebugTimer s_DebugTimer;
        return &s_DebugTimer;
    }
    static std::unique_ptr<CTimer> s_pRealTimer = CreateRealTimer();
    return s_pRealTimer.get();
}

SYSTEMTIME GetTimerLocalTime()
{
    SYSTEMTIME result;
    if (!IsTimerTestMode())
    {
        GetLocalTime(&result);
        return result;
    }
    // 2022-08-01 01:35:25.000, a Monday.
    SYSTEMTIME start = {2022, 8, 1, 1, 1, 35, 25, 0};
    FILETIME fileTime;
    SystemTimeToFileTime(&start, &fileTime);
    ULARGE_INTEGER ticks;
    ticks.LowPart = fileTime.dwLowDateTime;
    ticks.HighPart = fileTime.dwHighDateTime;
    // Seconds become 100-nanosecond ticks: 2.5 adds 25000000 and gives 01:35:27.500. Adding to the
    // 64-bit QuadPart carries from the low half into the high one.
    ticks.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(GetGlobalTimer()->GetTime() * 10000000.0));
    fileTime.dwLowDateTime = ticks.LowPart;
    fileTime.dwHighDateTime = ticks.HighPart;
    FileTimeToSystemTime(&fileTime, &result);
    return result;
}
