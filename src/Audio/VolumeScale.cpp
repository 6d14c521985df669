// Percent volumes and hundredths of a decibel, one formula for every back-end,
// so that a mute that remembers a volume gives back the percentage it took.
#include "Audio/VolumeScale.h"

#include <cmath>

namespace
{
const LONG kSilence = -10000;
}

LONG PercentToHundredthsOfDecibel(int nPercent)
{
    if (nPercent == 0)
        return kSilence;
    return static_cast<LONG>(std::floor(5000.0 * std::log10(nPercent / 100.0) + 0.5));
}

int HundredthsOfDecibelToPercent(LONG nHundredths)
{
    if (nHundredths == kSilence)
        return 0;
    return static_cast<int>(std::floor(100.0 * std::pow(10.0, nHundredths / 5000.0) + 0.5));
}
