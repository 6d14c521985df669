// The real-number syntax of the tuning file and the panel: an optional sign,
// digits with an optional point and further digits or a point followed by
// digits, then an optional exponent. "inf" and "nan" are not numbers.
#pragma once

#include <cstddef>

// Reads one number at the start of the text (no white space skipped). Returns
// the number of characters it took, 0 when the text does not start with one.
size_t ParseTuningReal(const char* pszText, double* pdValue);

// The float a number of the file stands for. The file is written with
// "%.10f", which gives "inf" or "nan" for a value that is not finite, and the
// loader cannot read those back: a number beyond the float's range keeps the
// largest float of its sign, and a NaN becomes 0. Both the loader and the
// saver pass their numbers through here, so what one writes the other reads.
float FiniteTuningNumber(double dValue);
