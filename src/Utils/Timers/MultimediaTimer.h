// Base clock over the multimedia system time (1 ms resolution): the fall-back
// when the performance counter is missing. In test mode it reads the global
// debug timer instead.
#pragma once

#include <windows.h>

#include "Utils/Timers/Timer.h"

class CMultimediaTimer : public CTimer
{
public:
    CMultimediaTimer();

    void SetSpeed(float fSpeed) override;
    double GetTime() override;
    void SetTime(float fTime) override;

    // Milliseconds of the clock now (the global debug timer's in test mode).
    DWORD ReadClock() const;

private:
    DWORD m_dwStartReading;
    UINT m_uPeriod;
    float m_fOffset;
    float m_fSpeed;
};
