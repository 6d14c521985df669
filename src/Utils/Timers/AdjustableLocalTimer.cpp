/*
 * Replaces the base class's catching-up SetSpeed with a bare assignment and reports no average
 * frame time.
 */
#include "Utils/Timers/AdjustableLocalTimer.h"

void CAdjustableLocalTimer::SetSpeed(float fSpeed)
{
    m_fSpeed = fSpeed;
}

double CAdjustableLocalTimer::GetAverageFrameTime()
{
    return 0.0;
}
