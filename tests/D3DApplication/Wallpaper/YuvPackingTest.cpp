// The overlay's pixel packing: BT.601 on the processor, the averaging of
// pixels the shader already converted, both byte orders, and rows that lie
// further apart than their pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "D3DApplication/Wallpaper/YuvPacking.h"

namespace
{
uint32_t Rgb(int r, int g, int b) { return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b; }

struct PairCase
{
    const char* name;
    uint32_t first;
    uint32_t second;
    bool bFast;
    YuvPixelPair expected; // y0, y1, u, v
};

const PairCase kPairCases[] = {
    {"black", Rgb(0, 0, 0), Rgb(0, 0, 0), false, {16, 16, 128, 128}},
    {"white", Rgb(255, 255, 255), Rgb(255, 255, 255), false, {233, 233, 129, 129}},
    {"red", Rgb(255, 0, 0), Rgb(255, 0, 0), false, {79, 79, 91, 239}},
    {"green", Rgb(0, 255, 0), Rgb(0, 255, 0), false, {145, 145, 55, 35}},
    {"blue", Rgb(0, 0, 255), Rgb(0, 0, 255), false, {41, 41, 239, 111}},
    // The chroma of a pair comes from both pixels, each term shifted alone.
    {"red then blue", Rgb(255, 0, 0), Rgb(0, 0, 255), false, {79, 41, 165, 175}},
    // The top byte of a pixel is not part of the colour.
    {"unused byte ignored", 0xFF000000u | Rgb(255, 0, 0), Rgb(255, 0, 0), false, {79, 79, 91, 239}},
    // Converted by the shader: red is Y, green V, blue U; chroma averaged down.
    {"converted", Rgb(0x50, 0x60, 0x70), Rgb(0x52, 0x63, 0x71), true, {0x50, 0x52, 0x70, 0x61}},
    {"converted extremes", Rgb(255, 255, 255), Rgb(0, 0, 0), true, {255, 0, 127, 127}},
};

class PixelPairTest : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(PixelPairTest, ConvertsLikeTheOverlayExpects)
{
    const PairCase& c = GetParam();
    const YuvPixelPair yuv = c.bFast ? PackConvertedPixelPair(c.first, c.second) : ConvertPixelPair(c.first, c.second);
    EXPECT_EQ(yuv.y0, c.expected.y0);
    EXPECT_EQ(yuv.y1, c.expected.y1);
    EXPECT_EQ(yuv.u, c.expected.u);
    EXPECT_EQ(yuv.v, c.expected.v);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PixelPairTest, ::testing::ValuesIn(kPairCases),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

void PutPixel(std::vector<uint8_t>& rows, int pitch, int x, int y, uint32_t pixel)
{
    uint8_t* p = &rows[static_cast<size_t>(y * pitch + x * 4)];
    p[0] = static_cast<uint8_t>(pixel);
    p[1] = static_cast<uint8_t>(pixel >> 8);
    p[2] = static_cast<uint8_t>(pixel >> 16);
    p[3] = static_cast<uint8_t>(pixel >> 24);
}

TEST(YuvRows, ByteOrderOfEachLayout)
{
    struct LayoutCase
    {
        YuvLayout layout;
        uint8_t bytes[4];
        const char fourCC[5];
    };
    // Red then blue: Y0 79, Y1 41, U 165, V 175.
    const LayoutCase cases[] = {
        {YuvLayout::Uyvy, {165, 79, 175, 41}, "UYVY"},
        {YuvLayout::Yuy2, {79, 165, 41, 175}, "YUY2"},
    };
    for (const LayoutCase& c : cases)
    {
        std::vector<uint8_t> source(8, 0);
        PutPixel(source, 8, 0, 0, Rgb(255, 0, 0));
        PutPixel(source, 8, 1, 0, Rgb(0, 0, 255));
        uint8_t dest[4] = {};
        PackYuvRows(source.data(), 8, dest, 4, 2, 1, c.layout, false);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dest[i], c.bytes[i]) << c.fourCC << " byte " << i;
        const uint32_t fourCC = YuvLayoutFourCC(c.layout);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fourCC), 4), c.fourCC);
    }
}

TEST(YuvRows, FollowsBothPitchesAndLeavesPaddingAlone)
{
    // Three pixels a row (the last has no partner), two rows, padded on both sides.
    const int sourcePitch = 16;
    const int destPitch = 6;
    std::vector<uint8_t> source(static_cast<size_t>(sourcePitch * 2), 0xEE);
    const uint32_t rowColours[2] = {Rgb(255, 255, 255), Rgb(0, 0, 0)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            PutPixel(source, sourcePitch, x, y, rowColours[y]);
    std::vector<uint8_t> dest(static_cast<size_t>(destPitch * 2), 0xAA);

    PackYuvRows(source.data(), sourcePitch, dest.data(), destPitch, 3, 2, YuvLayout::Yuy2, false);

    const uint8_t expected[12] = {233, 129, 233, 129, 0xAA, 0xAA, 16, 128, 16, 128, 0xAA, 0xAA};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(dest[static_cast<size_t>(i)], expected[i]) << "byte " << i;
}
} // namespace
