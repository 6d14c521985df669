// In the screenshot test mode the base clocks follow the global debug timer,
// so that every run sees the same times.
#pragma once

#include <cstdint>

bool IsTimerTestMode();
// The global timer's time in whole milliseconds.
int64_t ReadTestModeMilliseconds();
