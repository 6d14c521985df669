// The real-number syntax of the tuning file and the panel: an optional sign,
// digits with an optional point and further digits or a point followed by
// digits, then an optional exponent. "inf" and "nan" are not numbers.
#pragma once

#include <cstddef>

// Reads one number at the start of the text (no white space skipped). Returns
// the number of characters it took, 0 when the text does not start with one.
size_t ParseTuningReal(const char* pszText, double* pdValue);
