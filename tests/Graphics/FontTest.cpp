// The glyph table and kerning that a font builds from its file, and the
// loaders' answers for missing sources. No device: the texture is not made,
// the tables are.
#include <gtest/gtest.h>

#include "FontTestData.h"
#include "Graphics/Font.h"

namespace
{

void Load(Font& font, const TestFont& file)
{
    const std::vector<uint8_t> data = file.Bytes();
    font.LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()));
}

} // namespace

TEST(Font, GlyphTableHoldsEveryCharacterOfTheFile)
{
    Font font;
    Load(font, MakeKerningFont());
    const FontGlyph* table = font.GetGlyphTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(16, font.GetLineHeight());

    const FontGlyph& v = table['V']; // texture (16, 0), 8 x 14 in 64 x 32, offsets (1, 2)
    EXPECT_TRUE(v.bValid);
    const float corners[4][2] = {{0.25f, 0.0f}, {0.375f, 0.0f}, {0.375f, 0.4375f}, {0.25f, 0.4375f}};
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_FLOAT_EQ(corners[corner][0], v.texCoords[corner][0]) << corner;
        EXPECT_FLOAT_EQ(corners[corner][1], v.texCoords[corner][1]) << corner;
    }
    EXPECT_FLOAT_EQ(8.0f, v.width);
    EXPECT_FLOAT_EQ(14.0f, v.height);
    EXPECT_FLOAT_EQ(1.0f, v.xOffset);
    EXPECT_FLOAT_EQ(2.0f, v.yOffset);
    EXPECT_FLOAT_EQ(9.0f, v.advance);

    EXPECT_FALSE(table['B'].bValid);
    EXPECT_FALSE(table[0xE9].bValid);
    EXPECT_EQ(-2, table['A'].KerningBefore('V'));
    EXPECT_EQ(0, table['V'].KerningBefore('A'));
    ASSERT_EQ(1u, font.GetKerningPairs().size());
}

TEST(Font, VersionDigitSelectsHowGlyphCharactersAreRead)
{
    // The tests run with ANSI code page 1252.
    struct Case
    {
        char version;
        uint32_t character;
        int expectedByte; // -1: no glyph anywhere
    };
    const Case cases[] = {
        {'1', 0x00E9, 0xE9}, // e acute
        {'1', 0x20AC, 0x80}, // euro sign
        {'1', 0x0416, -1}, // Cyrillic Zhe has no byte in 1252: dropped, not folded onto "?"
        {'0', 0x0141, 0x41}, // bytes: only the low byte counts
        {'2', 0x00C4, 0xC4}, // any digit but 1 reads bytes
        {'x', 0x0058, 0x58}, // not a digit: version 0
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(1, test.version) + " " + std::to_string(test.character));
        TestFont file;
        file.version = test.version;
        file.glyphs = {{test.character, 0, 0, 0, 0, 8, 16, 8}};
        Font font;
        Load(font, file);
        const FontGlyph* table = font.GetGlyphTable();
        ASSERT_NE(nullptr, table);
        int validCount = 0;
        for (int c = 0; c < Font::kGlyphTableSize; ++c)
            validCount += table[c].bValid ? 1 : 0;
        if (test.expectedByte < 0)
        {
            EXPECT_EQ(0, validCount);
            EXPECT_FALSE(table['?'].bValid);
        }
        else
        {
            EXPECT_EQ(1, validCount);
            EXPECT_TRUE(table[test.expectedByte].bValid);
        }
    }
}

TEST(Font, KerningCharactersAreUtf16InEveryVersion)
{
    TestFont file = MakeKerningFont();
    file.pairs = {{0x00C9, 'V', -3}, {0x0416, 'V', -7}, {'A', 0x0416, -9}};
    Font font;
    Load(font, file);
    const FontGlyph* table = font.GetGlyphTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(-3, table[0xC9].KerningBefore('V')); // stored although E acute has no glyph
    EXPECT_EQ(0, table['?'].KerningBefore('V'));
    EXPECT_EQ(0, table['A'].KerningBefore('?'));
    EXPECT_EQ(0, table['A'].KerningBefore('V')); // this file has no (A, V) pair
}

TEST(Font, ReleaseEmptiesTheTablesAndALaterLoadStartsClean)
{
    Font font;
    Load(font, MakeKerningFont());
    font.Release();
    EXPECT_EQ(nullptr, font.GetGlyphTable());
    EXPECT_TRUE(font.GetKerningPairs().empty());

    TestFont other;
    other.glyphs = {{'Q', 0, 0, 0, 0, 8, 16, 8}};
    Load(font, MakeKerningFont());
    Load(font, other);
    ASSERT_NE(nullptr, font.GetGlyphTable());
    EXPECT_TRUE(font.GetGlyphTable()['Q'].bValid);
    EXPECT_FALSE(font.GetGlyphTable()['A'].bValid);
}

TEST(Font, MissingSourcesGiveFalse)
{
    Font font;
    EXPECT_FALSE(font.LoadFromFile("no such font.fnt"));
    EXPECT_FALSE(font.LoadFromResource("NO_SUCH_FONT.FNT"));
    EXPECT_FALSE(font.LoadFromStorage("no such font.fnt"));
    EXPECT_EQ(nullptr, font.GetGlyphTable());
}
