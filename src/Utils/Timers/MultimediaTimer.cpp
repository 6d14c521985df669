/*
 * Scales the milliseconds elapsed since m_dwStartReading and adds an offset. SetTime restarts that
 * count.
 */
#include "Utils/Timers/MultimediaTimer.h"

#include <mmsystem.h>

#include "Utils/Timers/TestModeClock.h"

CMultimediaTimer::CMultimediaTimer() : m_dwStartReading(0), m_uPeriod(1), m_fOffset(0.0f), m_fSpeed(1.0f)
{
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR)
        m_uPeriod = caps.wPeriodMin;
    m_dwStartReading = ReadClock();
}

DWORD CMultimediaTimer::ReadClock() const
{
    if (IsTimerTestMode())
        return static_cast<DWORD>(ReadTestModeMilliseconds());
    // The finer resolution is requested just for this read; each begin needs an end with the same
    // period.
    timeBeginPeriod(m_uPeriod);
    DWORD dwNow = timeGetTime();
    timeEndPeriod(m_uPeriod);
    return dwNow;
}

double CMultimediaTimer::GetTime()
{
    // Unsigned: the millisecond clock wraps every 49.7 days, and a signed
    // difference would turn negative after 24.8 days of running.
    DWORD dwElapsed = ReadClock() - m_dwStartReading;
    return dwElapsed * 0.001 * m_fSpeed + m_fOffset;
}

void CMultimediaTimer::SetTime(float fTime)
{
    m_dwStartReading = ReadClock();
    m_fOffset = fTime;
}

void CMultimediaTimer::SetSpeed(float fSpeed)
{
    // Taken before the speed changes, because GetTime scales the whole elapsed count: after 10
    // seconds at speed 1, switching to 2 would otherwise jump to 20.
    double dNow = GetTime();
    m_fSpeed = fSpeed;
    SetTime(static_cast<float>(dNow));
}
