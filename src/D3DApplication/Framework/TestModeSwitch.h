// The screenshot test mode switch "/TESTINGMODE=shots,warm-up,interval" of the
// player's command line.
#pragma once

#include <cstdint>

struct TestModeSettings
{
    int32_t nShots;
    int32_t nWarmUpSeconds;
    int32_t nIntervalSeconds;
};

// Searches the whole command line for the switch. False leaves the settings
// untouched. A number too large for 32 bits is clamped to the largest one,
// so that a typing error gives a long run rather than a negative count.
bool ParseTestModeSwitch(const char* pszCommandLine, TestModeSettings& settings);
