// Colours compared channel by channel within a tolerance, for the suites that
// check what a real device drew: the failure names both colours.
#pragma once

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

struct Rgb
{
    int r, g, b;

    // The channels of a 32-bit 0xAARRGGBB pixel.
    static Rgb Of(uint32_t argb)
    {
        return Rgb{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                   static_cast<int>(argb & 0xFF)};
    }
};

inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 3)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not near (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ")";
}

inline ::testing::AssertionResult Near(uint32_t argb, const Rgb& expected, int tolerance = 3)
{
    return Near(Rgb::Of(argb), expected, tolerance);
}
