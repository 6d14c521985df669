// A colour or weight from 0 to 1 as one byte of a Direct3D colour or texel.
#pragma once

#include <windows.h>

// 255 at 1 and above, 0 at 0 and below, else rounded to the nearest step.
// NaN gives 0: a float outside the byte's range is undefined to convert, and a
// tuning value or a scene file can carry one.
inline BYTE UnitToByte(float value)
{
    if (value >= 1.0f)
        return 255;
    if (!(value > 0.0f))
        return 0;
    return static_cast<BYTE>(static_cast<int>(value * 255.0f + 0.5f));
}
