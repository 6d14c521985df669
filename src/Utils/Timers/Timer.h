// The timer interface shared by the global frame timer, its base clocks and
// the local timers. Times are seconds, speeds are factors (1 = real time).
// An operation a timer has no use for does nothing or returns 0.
#pragma once

class CTimer
{
public:
    virtual void SetSpeed(float fSpeed);
    virtual double GetSpeed();
    // Advances by one frame.
    virtual void Update();
    virtual double GetTime();
    virtual void SetTime(float fTime);
    // Duration of the last frame.
    virtual double GetFrameTime();
    virtual double GetAverageFrameTime();
    virtual void SetFrameTime(float fFrameTime);
    virtual void Pause();
    virtual void Resume();
    virtual ~CTimer() = default;
};
