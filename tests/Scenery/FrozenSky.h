// The sky clock frozen at a day for one scope, then set back to now and
// running, so that no test leaves its day to the next.
#pragma once

#include "Scenery/SkyClock.h"

class FrozenSky
{
public:
    explicit FrozenSky(double dJulianDay)
    {
        SkyClock::Instance().SetSpeed(0);
        SkyClock::Instance().SetOffsetDays(dJulianDay - SkyClock::kUnixEpoch);
    }
    ~FrozenSky()
    {
        SkyClock::Instance().SetOffset(0, 0, 0);
        SkyClock::Instance().SetSpeed(1);
    }
    FrozenSky(const FrozenSky&) = delete;
    FrozenSky& operator=(const FrozenSky&) = delete;
};
