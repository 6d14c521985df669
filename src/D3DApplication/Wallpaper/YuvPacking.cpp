/*
 * Turns rows of 32-bit pixels into 4:2:2 groups. For each pair PackYuvRows reads eight bytes, gets
 * a YuvPixelPair from one of two converters and writes four bytes in the layout's order.
 * ConvertPixelPair computes the colours, while PackConvertedPixelPair only picks out channels that
 * already hold YUV.
 */
#include "D3DApplication/Wallpaper/YuvPacking.h"

namespace
{
struct Rgb
{
    int r;
    int g;
    int b;
};

Rgb SplitPixel(uint32_t pixel)
{
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

// Each product is shifted on its own before the sum, as the overlay always did:
// the rounding of the picture depends on it.
int Luma(const Rgb& c) { return ((65 * c.g) >> 7) + ((13 * c.b) >> 7) + (c.r >> 2) + 16; }

// The first character lands in the lowest byte: YUY2 becomes 0x32595559. The casts to uint8_t keep
// a negative char from spreading its sign into the higher bytes.
uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
} // namespace

uint32_t YuvLayoutFourCC(YuvLayout layout)
{
    return layout == YuvLayout::Uyvy ? MakeFourCC('U', 'Y', 'V', 'Y') : MakeFourCC('Y', 'U', 'Y', '2');
}

YuvPixelPair ConvertPixelPair(uint32_t first, uint32_t second)
{
    const Rgb p0 = SplitPixel(first);
    const Rgb p1 = SplitPixel(second);
    // The 256 is an offset of 128 per pixel, and the last shift averages the two. Two pure blue
    // pixels give (111 + 111 + 256) >> 1 = 239, two yellow ones (256 - 74 - 146) >> 1 = 18, so the
    // value fits a byte unclamped.
    const int u = (((56 * p0.b) >> 7) + ((56 * p1.b) >> 7) - ((19 * p0.r) >> 7) - ((19 * p1.r) >> 7) -
                   ((37 * p0.g) >> 7) - ((37 * p1.g) >> 7) + 256) >> 1;
    // Same limits as U: 239 for two red pixels, 18 for two cyan ones.
    const int v = (((56 * p0.r) >> 7) + ((56 * p1.r) >> 7) - ((47 * p0.g) >> 7) - ((47 * p1.g) >> 7) -
                   ((9 * p0.b) >> 7) - ((9 * p1.b) >> 7) + 256) >> 1;
    // Luma needs no clamping either: black gives 16, white 129 + 25 + 63 + 16 = 233.
    return {static_cast<uint8_t>(Luma(p0)), static_cast<uint8_t>(Luma(p1)), static_cast<uint8_t>(u),
            static_cast<uint8_t>(v)};
}

YuvPixelPair PackConvertedPixelPair(uint32_t first, uint32_t second)
{
    const Rgb p0 = SplitPixel(first);
    const Rgb p1 = SplitPixel(second);
    // Each pixel keeps its own Y; the chroma average rounds down, so 101 and 104 give 102.
    return {static_cast<uint8_t>(p0.r), static_cast<uint8_t>(p1.r), static_cast<uint8_t>((p0.b + p1.b) >> 1),
            static_cast<uint8_t>((p0.g + p1.g) >> 1)};
}

void PackYuvRows(const uint8_t* pSource, int sourcePitch, uint8_t* pDest, int destPitch, unsigned width,
                 unsigned height, YuvLayout layout, bool bFastConversion)
{
    const unsigned pairs = width / 2;
    for (unsigned row = 0; row < height; ++row)
    {
        // Widened before multiplying: unsigned times int would be unsigned, and a negative pitch
        // would go wrong on 64-bit.
        const uint8_t* pIn = pSource + static_cast<intptr_t>(row) * sourcePitch;
        uint8_t* pOut = pDest + static_cast<intptr_t>(row) * destPitch;
        for (unsigned pair = 0; pair < pairs; ++pair)
        {
            // Built from single bytes, so the source needs no alignment.
            const uint32_t first = static_cast<uint32_t>(pIn[0]) | (static_cast<uint32_t>(pIn[1]) << 8) |
                                   (static_cast<uint32_t>(pIn[2]) << 16) | (static_cast<uint32_t>(pIn[3]) << 24);
            const uint32_t second = static_cast<uint32_t>(pIn[4]) | (static_cast<uint32_t>(pIn[5]) << 8) |
                                    (static_cast<uint32_t>(pIn[6]) << 16) | (static_cast<uint32_t>(pIn[7]) << 24);
            // The flag states what the source holds; a wrong one gives false colours, not an
            // error.
            const YuvPixelPair yuv =
                bFastConversion ? PackConvertedPixelPair(first, second) : ConvertPixelPair(first, second);
            if (layout == YuvLayout::Uyvy)
            {
                pOut[0] = yuv.u;
                pOut[1] = yuv.y0;
                pOut[2] = yuv.v;
                pOut[3] = yuv.y1;
            }
            else
            {
                pOut[0] = yuv.y0;
                pOut[1] = yuv.u;
                pOut[2] = yuv.y1;
                pOut[3] = yuv.v;
            }
            pIn += 8;
            pOut += 4;
        }
    }
}
