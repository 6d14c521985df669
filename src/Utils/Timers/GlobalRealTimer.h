// The frame timer of normal runs: advances once per frame by what the base
// clock T measured since the last frame, scaled by its speed, and stands still
// while paused.
#pragma once

#include <cstdint>

#include "Utils/Timers/Timer.h"

template <class T>
class CGlobalRealTimer : public CTimer
{
public:
    CGlobalRealTimer() { m_dLastBaseReading = m_BaseClock.GetTime(); }

    void Update() override
    {
        if (m_bPaused)
            return;
        double dBase = m_BaseClock.GetTime();
        ++m_nFrameCount;
        m_dFrameTime = (dBase - m_dLastBaseReading) * m_dSpeed;
        m_dLastBaseReading = dBase;
        m_dTime += m_dFrameTime;
    }

    double GetTime() override { return m_dTime; }
    double GetFrameTime() override { return m_dFrameTime; }
    double GetSpeed() override { return m_dSpeed; }
    // Takes effect from the next Update, for the whole span since the last.
    void SetSpeed(float fSpeed) override { m_dSpeed = fSpeed; }

    void SetTime(float fTime) override
    {
        m_dTime = fTime;
        m_dStartMark = fTime;
        m_dFrameTime = 0;
        m_dLastBaseReading = m_BaseClock.GetTime();
        m_nFrameCount = 0;
        m_dPauseMark = 0;
    }

    double GetAverageFrameTime() override
    {
        return m_nFrameCount ? (m_dTime - m_dStartMark) / m_nFrameCount : 0.0;
    }

    void SetFrameTime(float fFrameTime) override { m_dFrameTime = fFrameTime; }

    void Pause() override
    {
        m_bPaused = true;
        m_dFrameTime = 0;
        m_dPauseMark = m_BaseClock.GetTime();
    }

    // The paused span never enters the time.
    void Resume() override
    {
        m_bPaused = false;
        m_dLastBaseReading = m_BaseClock.GetTime();
        m_dStartMark += m_BaseClock.GetTime() - m_dPauseMark;
    }

    bool IsPaused() const { return m_bPaused; }
    uint32_t GetFrameCount() const { return m_nFrameCount; }

private:
    double m_dSpeed = 1.0;
    double m_dTime = 0.0;
    double m_dLastBaseReading = 0.0;
    double m_dFrameTime = 0.0;
    T m_BaseClock;
    double m_dPauseMark = 0.0;
    bool m_bPaused = false;
    uint32_t m_nFrameCount = 0;
    double m_dStartMark = 0.0;
};
