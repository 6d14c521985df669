/*
 * Gives every timer operation a default body that changes nothing or returns 0.0, so derived
 * timers override just what they support.
 */
#include "Utils/Timers/Timer.h"

void CTimer::SetSpeed(float)
{
}

double CTimer::GetSpeed()
{
    return 0.0;
}

void CTimer::Update()
{
}

double CTimer::GetTime()
{
    return 0.0;
}

void CTimer::SetTime(float)
{
}

double CTimer::GetFrameTime()
{
    return 0.0;
}

double CTimer::GetAverageFrameTime()
{
    return 0.0;
}

void CTimer::SetFrameTime(float)
{
}

void CTimer::Pause()
{
}

void CTimer::Resume()
{
}
