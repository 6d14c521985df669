// The frame timer of the screenshot test mode: a fixed step per frame, so that
// every run draws the same frames whatever the machine's speed.
#pragma once

#include "Utils/Timers/Timer.h"

class CGlobalDebugTimer : public CTimer
{
public:
    static constexpr float kDefaultStep = 0.01f;

    explicit CGlobalDebugTimer(float fStep = kDefaultStep) : m_dStep(fStep) {}

    void Update() override { m_dTime += m_dStep; }
    double GetTime() override { return m_dTime; }
    void SetTime(float fTime) override { m_dTime = fTime; }
    // The speed of the debug timer is its step.
    void SetSpeed(float fStep) override { m_dStep = fStep; }
    double GetFrameTime() override { return m_dStep; }

    // Tests set times that a float cannot hold exactly.
    void SetTimeExact(double dTime) { m_dTime = dTime; }

private:
    double m_dStep;
    double m_dTime = 0.0;
};
