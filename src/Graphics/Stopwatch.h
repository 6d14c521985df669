// The application stopwatch behind DXUtil::Timer, on a 64-bit tick count of
// a clock that the caller supplies (the performance counter in the player).
#pragma once

#include <cstdint>

class CStopwatch
{
public:
    typedef int64_t (*TickSource)();

    CStopwatch(TickSource readTicks, int64_t ticksPerSecond);

    // Commands as DXUtil::TimerCommand.
    float Command(int command);

private:
    TickSource m_ReadTicks;
    double m_dTicksPerSecond;
    int64_t m_BaseTime;
    int64_t m_StopTime; // 0 while running
    int64_t m_LastReading;
    bool m_bStarted;
};
