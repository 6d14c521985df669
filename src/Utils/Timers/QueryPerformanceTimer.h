// Base clock over the high-resolution performance counter. In test mode it
// reads the global debug timer in milliseconds (frequency 1000).
#pragma once

#include <cstdint>

#include "Utils/Timers/Timer.h"

class CQueryPerformanceTimer : public CTimer
{
public:
    CQueryPerformanceTimer();

    double GetTime() override;
    void SetTime(float fTime) override;

    int64_t ReadCounter() const;

private:
    int64_t m_nStartCounter;
    int64_t m_nFrequency;
    double m_dSecondsPerTick;
    float m_fOffset;
};
