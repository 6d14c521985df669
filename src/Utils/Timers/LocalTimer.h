// A timer with its own speed and start time on top of the global timer. It
// advances only when read: a timer not read for a while catches up then.
#pragma once

#include "Utils/Timers/Timer.h"

class CLocalTimer : public CTimer
{
public:
    // No global timer means GetGlobalTimer ().
    CLocalTimer(float fSpeed = 1.0f, double dStartTime = 0.0, CTimer* pGlobalTimer = nullptr);

    double GetTime() override;
    void SetTime(float fTime) override;
    // Counts the span since the last read at the old speed first.
    void SetSpeed(float fSpeed) override;
    double GetSpeed() override;
    double GetFrameTime() override;
    double GetAverageFrameTime() override;

protected:
    float m_fSpeed;
    double m_dTime;
    double m_dLastGlobalTime;
    CTimer* m_pGlobalTimer;
};
