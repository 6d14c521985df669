// Tuned colours and fog records: the background and ambient colours held to
// 0..255 instead of wrapping, the fog colours rounded, and the two fog
// records read from the tuning tree with the shipped values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Scenery/SceneryTuningValues.h"
#include "Utils/TuningControl.h"

// Checks the conversion from tuned floats to what Direct3D takes, with no device needed. The
// colour tests feed plain floats to the channel and colour functions, which scale by 255, truncate
// and clamp. The fog tests fill a local tuning tree through the pointers DefineValue returns, then
// have ReadFogRecord build a record from the keys under a prefix. Fog colours are rounded, so the
// two conversions can't be swapped.
TEST(TunedColor, ChannelsAreTruncatedAndHeldToTheByteRange)
{
    struct Case
    {
        float fValue;
        int nChannel;
    };
    // NaN fails every ordered comparison and infinity has no int value, so both must be settled
    // before the float is converted to an integer.
    const Case cases[] = {
        {0.0f, 0},
        {0.5f, 127},            // 127.5 truncated
        {0.8999999762f, 229},   // the shipped ambient red
        {1.0f, 255},
        {1.2f, 255},            // 306 would wrap to 50
        {2.0f, 255},            // 510 would wrap to 254
        {-0.1f, 0},
        {-1.0f, 0},             // -255 would wrap to 1
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.nChannel, TunedColorChannel(c.fValue)) << c.fValue;
}

TEST(TunedColor, ShippedValuesGiveTheShippedColours)
{
    // Alpha is FF in each expected colour, though no alpha is passed in.
    EXPECT_EQ(0xFF000000u, TunedColor(0.0000974090f, 0.0000424736f, 0.0001371971f));
    // Green tells truncation from rounding: 0.9478 * 255 = 241.7 gives F1 (241), where rounding
    // would give F2.
    EXPECT_EQ(0xFFE5F138u, TunedColor(0.8999999762f, 0.9478375912f, 0.2205882072f));
    EXPECT_EQ(0xFFFF00FFu, TunedColor(1.2f, -0.5f, 1.0f));
}

TEST(FogRecord, RecordsAreReadUnderTheirPrefixes)
{
    struct Key
    {
        const char* pszKey;
        float fValue;
    };
    // The shipped tuning of both records.
    const Key keys[] = {
        {"Fog.Mountains.ColorR", 0.6100001335f}, {"Fog.Mountains.ColorG", 0.7409006953f},
        {"Fog.Mountains.ColorB", 0.8800001144f}, {"Fog.Mountains.Mode", 2.0f},
        {"Fog.Mountains.Density", 0.0000720024f}, {"Fog.Mountains.LinearStart", 0.0f},
        {"Fog.Mountains.LinearEnd", 0.0f},
        {"Fog.ColorR", 0.2500001490f}, {"Fog.ColorG", 0.0941010788f}, {"Fog.ColorB", 0.0900010094f},
        {"Fog.Mode", 2.0f}, {"Fog.Density", 0.0000025500f}, {"Fog.LinearStart", 8000.0f},
        {"Fog.LinearEnd", 11000.0f},
    };
    TuningControl tuning;
    for (const Key& key : keys)
        *tuning.DefineValue(key.pszKey, 0.0f) = key.fValue;

    struct Expected
    {
        const char* pszPrefix;
        D3DCOLOR dwColor;
        DWORD dwMode;
        float fDensity;
        float fStart;
        float fEnd;
    };
    // Red of the first record shows the rounding: 0.61 * 255 = 155.55 gives 9C (156), not 9B. The
    // second keeps its linear distances although its mode is EXP2, which doesn't use them.
    const Expected records[] = {
        {"Fog.Mountains.", 0xFF9CBDE0u, D3DFOG_EXP2, 0.0000720024f, 0.0f, 0.0f},
        {"Fog.", 0xFF401817u, D3DFOG_EXP2, 0.0000025500f, 8000.0f, 11000.0f},
    };
    for (const Expected& e : records)
    {
        // The prefix carries its final dot and is joined directly to the key name, so "Fog." reads
        // "Fog.ColorR" and not the mountains' value.
        const FogParams fog = ReadFogRecord(tuning, e.pszPrefix);
        EXPECT_EQ(e.dwColor, fog.dwColor) << e.pszPrefix;
        EXPECT_EQ(e.dwMode, fog.dwMode) << e.pszPrefix;
        EXPECT_FALSE(fog.bRangeFog) << e.pszPrefix;
        // Exact equality holds because the floats are passed on without arithmetic.
        EXPECT_EQ(e.fDensity, fog.fDensity) << e.pszPrefix;
        EXPECT_EQ(e.fStart, fog.fStart) << e.pszPrefix;
        EXPECT_EQ(e.fEnd, fog.fEnd) << e.pszPrefix;
    }
}

TEST(FogRecord, ModeIsTruncatedAndAnythingOutsideTheFogModesIsOff)
{
    struct Case
    {
        float fMode;
        DWORD dwMode;
    };
    // Truncation comes first, so 2.9 is still EXP2; 4 is the first whole number past LINEAR (3).
    const Case cases[] = {
        {0.0f, D3DFOG_NONE}, {1.0f, D3DFOG_EXP}, {2.9f, D3DFOG_EXP2}, {3.0f, D3DFOG_LINEAR},
        {-1.0f, D3DFOG_NONE}, {4.0f, D3DFOG_NONE}, {1e9f, D3DFOG_NONE},
    };
    for (const Case& c : cases)
    {
        // A new tree for each case leaves the mode as the one key set beforehand.
        TuningControl tuning;
        *tuning.DefineValue("Fog.Mode", 0.0f) = c.fMode;
        EXPECT_EQ(c.dwMode, ReadFogRecord(tuning, "Fog.").dwMode) << c.fMode;
    }
}

TEST(FogRecord, MissingKeysAreCreatedAndReadAsZero)
{
    TuningControl tuning;
    const FogParams fog = ReadFogRecord(tuning, "Fog.Mountains.");
    EXPECT_EQ(0xFF000000u, fog.dwColor);
    EXPECT_EQ(static_cast<DWORD>(D3DFOG_NONE), fog.dwMode);
    // Reading defines the absent keys, so they exist in the tree afterwards.
    EXPECT_TRUE(tuning.HasKey("Fog.Mountains.Density"));
    EXPECT_TRUE(tuning.HasKey("Fog.Mountains.LinearEnd"));
}
