// A local timer whose speed change also applies to the span since its last
// read (the next read counts that span at the new speed).
#pragma once

#include "Utils/Timers/LocalTimer.h"

class CAdjustableLocalTimer : public CLocalTimer
{
public:
    using CLocalTimer::CLocalTimer;

    void SetSpeed(float fSpeed) override;
    double GetAverageFrameTime() override;
};
