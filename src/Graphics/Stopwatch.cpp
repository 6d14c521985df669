#include "Graphics/Stopwatch.h"

#include "Graphics/DXUtil.h"

CStopwatch::CStopwatch(TickSource readTicks, int64_t ticksPerSecond)
    : m_ReadTicks(readTicks),
      m_dTicksPerSecond(ticksPerSecond > 0 ? static_cast<double>(ticksPerSecond) : 1.0),
      m_BaseTime(0),
      m_StopTime(0),
      m_LastReading(0),
      m_bStarted(false)
{
}

float CStopwatch::Command(int command)
{
    if (command != DXUtil::TIMER_START && command != DXUtil::TIMER_STOP && command != DXUtil::TIMER_GETAPPTIME)
        return -1.0f;

    // While stopped, time stands at the stop time for everything but start.
    const int64_t reading = (m_StopTime != 0 && command != DXUtil::TIMER_START) ? m_StopTime : m_ReadTicks();

    switch (command)
    {
    case DXUtil::TIMER_START:
        // Starting a running stopwatch would add the whole clock reading to
        // the base time; only a first start or a restart moves it.
        if (!m_bStarted || m_StopTime != 0)
            m_BaseTime += reading - m_StopTime;
        m_bStarted = true;
        m_StopTime = 0;
        m_LastReading = reading;
        return 0.0f;
    case DXUtil::TIMER_STOP:
        m_StopTime = reading;
        m_LastReading = reading;
        return 0.0f;
    default:
        return static_cast<float>(static_cast<double>(reading - m_BaseTime) / m_dTicksPerSecond);
    }
}
