// Float colours (red, green, blue, alpha from 0 to 1) as Direct3D colours:
// the one conversion that text, rectangles and debug drawing share.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

#include "Utils/ColorByte.h"

inline D3DCOLOR FontColorToD3D(const D3DXCOLOR& colour)
{
    return D3DCOLOR_ARGB(UnitToByte(colour.a), UnitToByte(colour.r), UnitToByte(colour.g),
                         UnitToByte(colour.b));
}
