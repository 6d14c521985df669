/*
 * Turns the global timer's progress into a time of its own. GetTime adds the span since
 * m_dLastGlobalTime, scaled by the speed, and moves that mark; SetTime moves it too, dropping the
 * unread span.
 */
#include "Utils/Timers/LocalTimer.h"

#include "Utils/Timer.h"

CLocalTimer::CLocalTimer(float fSpeed, double dStartTime, CTimer* pGlobalTimer)
    : m_fSpeed(fSpeed), m_dTime(dStartTime), m_dLastGlobalTime(0.0),
      m_pGlobalTimer(pGlobalTimer ? pGlobalTimer : GetGlobalTimer())
{
    m_dLastGlobalTime = m_pGlobalTimer->GetTime();
}

double CLocalTimer::GetTime()
{
    double dGlobalTime = m_pGlobalTimer->GetTime();
    // At speed 0.5, a global step from 10 to 12 adds 1.
    m_dTime += (dGlobalTime - m_dLastGlobalTime) * m_fSpeed;
    m_dLastGlobalTime = dGlobalTime;
    return m_dTime;
}

void CLocalTimer::SetTime(float fTime)
{
    m_dTime = fTime;
    m_dLastGlobalTime = m_pGlobalTimer->GetTime();
}

void CLocalTimer::SetSpeed(float fSpeed)
{
    // Called for its effect on m_dTime; the result is not needed.
    GetTime();
    m_fSpeed = fSpeed;
}

double CLocalTimer::GetSpeed()
{
    return m_fSpeed;
}

double CLocalTimer::GetFrameTime()
{
    return m_pGlobalTimer->GetFrameTime() * m_fSpeed;
}

double CLocalTimer::GetAverageFrameTime()
{
    return m_pGlobalTimer->GetAverageFrameTime() * m_fSpeed;
}
