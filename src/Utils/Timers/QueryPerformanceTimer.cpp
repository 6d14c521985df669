/*
 * Converts counter ticks since m_nStartCounter into seconds plus an offset. The frequency is fixed
 * at construction and must match the unit ReadCounter returns, so both depend on the test mode.
 */
#include "Utils/Timers/QueryPerformanceTimer.h"

#include <windows.h>

#include "Utils/Timers/TestModeClock.h"

CQueryPerformanceTimer::CQueryPerformanceTimer()
    : m_nStartCounter(0), m_nFrequency(1000), m_dSecondsPerTick(0.001), m_fOffset(0.0f)
{
    LARGE_INTEGER frequency;
    if (!IsTimerTestMode() && QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
        m_nFrequency = frequency.QuadPart;
    m_dSecondsPerTick = 1.0 / static_cast<double>(m_nFrequency);
    m_nStartCounter = ReadCounter();
}

int64_t CQueryPerformanceTimer::ReadCounter() const
{
    if (IsTimerTestMode())
        return ReadTestModeMilliseconds();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

double CQueryPerformanceTimer::GetTime()
{
    // Subtracting as integers first keeps precision for large counter values. At frequency 1000,
    // 250 ticks give 0.25 seconds.
    return static_cast<double>(ReadCounter() - m_nStartCounter) * m_dSecondsPerTick + m_fOffset;
}

void CQueryPerformanceTimer::SetTime(float fTime)
{
    m_nStartCounter = ReadCounter();
    m_fOffset = fTime;
}
