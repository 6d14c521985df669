// Volumes are percentages at every interface of the audio code; DirectSound and
// DirectShow take hundredths of a decibel. These two turn one into the other.
#pragma once

#include <windows.h>

// 0 gives -10000 (silence); any other p gives floor(5000 * log10(p / 100) + 0.5).
LONG PercentToHundredthsOfDecibel(int nPercent);
// -10000 gives 0; any other v gives floor(100 * 10^(v / 5000) + 0.5).
int HundredthsOfDecibelToPercent(LONG nHundredths);
