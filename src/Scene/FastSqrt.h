// A table square root for per-sprite distance tests: two integer operations
// and one read from a 256 KiB table, accurate to about 15 mantissa bits.
#pragma once

#include <cstdint>

// Fills the table; runs once before main, calling it again changes nothing.
void BuildSqrtTables();

// v must be +0 or a positive finite number.
float FastSqrt(float v);
