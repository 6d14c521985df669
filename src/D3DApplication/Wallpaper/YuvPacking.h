// Packing of 32-bit frame pixels into the 4:2:2 byte groups that DirectDraw
// overlay surfaces take: two pixels share one U and one V byte.
#pragma once

#include <cstdint>

// Byte order of one group of two pixels.
enum class YuvLayout
{
    Uyvy, // U, Y0, V, Y1
    Yuy2, // Y0, U, Y1, V
};

// The FourCC code of a layout, as DirectDraw names its pixel format.
uint32_t YuvLayoutFourCC(YuvLayout layout);

struct YuvPixelPair
{
    uint8_t y0;
    uint8_t y1;
    uint8_t u;
    uint8_t v;
};

// Two D3DFMT_X8R8G8B8 pixels (blue in the low byte) converted on the
// processor with integer approximations of BT.601.
YuvPixelPair ConvertPixelPair(uint32_t first, uint32_t second);
// Two pixels that the overlay pixel shader already turned into YUV
// (red = Y, green = V, blue = U): only the chroma of the pair is averaged.
YuvPixelPair PackConvertedPixelPair(uint32_t first, uint32_t second);

// Packs height rows of width pixels. Source rows lie sourcePitch bytes
// apart, destination rows destPitch bytes apart; an odd last pixel of a row
// has no partner and is left out.
void PackYuvRows(const uint8_t* pSource, int sourcePitch, uint8_t* pDest, int destPitch, unsigned width,
                 unsigned height, YuvLayout layout, bool bFastConversion);
