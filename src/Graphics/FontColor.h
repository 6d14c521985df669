// Float colours (red, green, blue, alpha from 0 to 1) as Direct3D colours:
// the one conversion that text, rectangles and debug drawing share.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

// 255 at 1 and above, 0 at 0 and below (and for NaN), else rounded.
inline BYTE FontColorChannel(float c)
{
    if (c >= 1.0f)
        return 255;
    if (!(c > 0.0f))
        return 0;
    return static_cast<BYTE>(static_cast<int>(c * 255.0f + 0.5f));
}

inline D3DCOLOR FontColorToD3D(const D3DXCOLOR& colour)
{
    return D3DCOLOR_ARGB(FontColorChannel(colour.a), FontColorChannel(colour.r), FontColorChannel(colour.g),
                         FontColorChannel(colour.b));
}
