/*
 * Checks UnitToByte against a table of values inside, at and beyond the range 0 to 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Utils/ColorByte.h"

TEST(ColorByte, ChannelsAreRoundedAndClamped)
{
    // 0.25 * 255 is 63.75 and expects 64, so plain truncation would fail.
    const struct
    {
        float value;
        BYTE expected;
    } cases[] = {
        {0.0f, 0},   {0.5f, 128},  {0.25f, 64},  {0.2f, 51}, {0.999f, 255},
        {1.0f, 255}, {1.5f, 255},  {-0.2f, 0},   {NAN, 0},   {INFINITY, 255},
        {-INFINITY, 0},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.expected, UnitToByte(test.value)) << test.value;
}
