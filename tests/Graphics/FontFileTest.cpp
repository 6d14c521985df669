// Malformed ".fnt" data is refused with a log line and never read past its end.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "FontTestData.h"
#include "Graphics/Font.h"
#include "Utils/Log.h"

namespace
{

// Overwrites four bytes in place, lowest first as the format stores them; the offset must leave
// room for all four. The value is shifted as unsigned so that negative counts come out whole: -1
// becomes four 0xFF bytes.
void PutInt32(std::vector<uint8_t>& data, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

struct MalformedCase
{
    const char* name;
    // Damages a good font in place and may also change its length.
    std::function<void(std::vector<uint8_t>&)> spoil;
};

// Offsets of the header fields as TestFont::Bytes() writes them. The wrapping counts are chosen so
// that the product is exactly 2^32: 0x08000000 glyphs of 32 bytes or 0x20000000 pairs of 8 come to
// 0 in 32-bit arithmetic and would seem to fit. One glyph too many moves the picture 32 bytes on,
// past the end.
const size_t kGlyphCountAt = 24, kPairCountAt = 28, kImageBytesAt = 20, kWidthAt = 12, kHeightAt = 16;

// The kerning font: 32-byte header, 3 glyphs (96 bytes), 1 pair (8 bytes), then the picture.
const MalformedCase kMalformedCases[] = {
    {"empty", [](std::vector<uint8_t>& d) { d.clear(); }},
    {"header cut", [](std::vector<uint8_t>& d) { d.resize(31); }},
    {"other mark", [](std::vector<uint8_t>& d) { d[3] = '1'; }},
    {"glyphs cut", [](std::vector<uint8_t>& d) { d.resize(32 + 40); }},
    {"pairs cut", [](std::vector<uint8_t>& d) { d.resize(32 + 96 + 4); }},
    {"picture cut", [](std::vector<uint8_t>& d) { d.pop_back(); }},
    {"glyph count huge", [](std::vector<uint8_t>& d) { PutInt32(d, kGlyphCountAt, 0x7FFFFFFF); }},
    {"glyph count negative", [](std::vector<uint8_t>& d) { PutInt32(d, kGlyphCountAt, -1); }},
    {"glyph bytes wrap 32 bits", [](std::vector<uint8_t>& d) { PutInt32(d, kGlyphCountAt, 0x08000000); }},
    {"glyph count one too many", [](std::vector<uint8_t>& d) { PutInt32(d, kGlyphCountAt, 4); }},
    {"pair count huge", [](std::vector<uint8_t>& d) { PutInt32(d, kPairCountAt, 0x7FFFFFFF); }},
    {"pair bytes wrap 32 bits", [](std::vector<uint8_t>& d) { PutInt32(d, kPairCountAt, 0x20000000); }},
    {"pair count negative", [](std::vector<uint8_t>& d) { PutInt32(d, kPairCountAt, -5); }},
    {"picture bytes huge", [](std::vector<uint8_t>& d) { PutInt32(d, kImageBytesAt, 0x7FFFFFFF); }},
    {"picture bytes negative", [](std::vector<uint8_t>& d) { PutInt32(d, kImageBytesAt, -1); }},
    {"picture bytes zero", [](std::vector<uint8_t>& d) { PutInt32(d, kImageBytesAt, 0); }},
    {"texture width zero", [](std::vector<uint8_t>& d) { PutInt32(d, kWidthAt, 0); }},
    {"texture height negative", [](std::vector<uint8_t>& d) { PutInt32(d, kHeightAt, -512); }},
};

} // namespace

TEST(FontFile, MalformedDataIsRefusedWithALogLineAndLeavesTheFontEmpty)
{
    for (const MalformedCase& test : kMalformedCases)
    {
        SCOPED_TRACE(test.name);
        // Built anew for each case, so damage never adds up.
        std::vector<uint8_t> data = MakeKerningFont().Bytes();
        test.spoil(data);
        // The log keeps growing over the cases; without this mark an earlier case's message would
        // satisfy the search.
        const size_t logBefore = g_Log.GetText().size();

        Font font;
        // An empty vector's data() may or may not be null, so null is passed outright to make that
        // case definite.
        EXPECT_FALSE(font.LoadFromMemory(data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size())));
        EXPECT_EQ(nullptr, font.GetGlyphTable());
        EXPECT_EQ(nullptr, font.GetTexture());
        const std::string logged = g_Log.GetText().substr(logBefore);
        EXPECT_NE(std::string::npos, logged.find("Font: FAILED to read font data")) << logged;
    }
}

TEST(FontFile, RefusedDataLeavesAnEarlierFontAsItWas)
{
    Font font;
    const std::vector<uint8_t> good = MakeKerningFont().Bytes();
    font.LoadFromMemory(good.data(), static_cast<uint32_t>(good.size()));
    ASSERT_NE(nullptr, font.GetGlyphTable());

    TestFont other = MakeKerningFont();
    // The other font has the same glyphs and pair, so only this height can tell whether any of it
    // got into the loaded font.
    other.lineHeight = 99;
    std::vector<uint8_t> bad = other.Bytes();
    // Half of the 8346 bytes is 4173, which leaves the header, glyphs and pair (136 bytes) whole
    // and cuts only the picture. This catches a loader that replaces its tables before it has
    // checked everything.
    bad.resize(bad.size() / 2);
    EXPECT_FALSE(font.LoadFromMemory(bad.data(), static_cast<uint32_t>(bad.size())));

    EXPECT_EQ(16, font.GetLineHeight());
    ASSERT_NE(nullptr, font.GetGlyphTable());
    EXPECT_TRUE(font.GetGlyphTable()['A'].bValid);
    EXPECT_EQ(-2, font.GetGlyphTable()['A'].KerningBefore('V'));
}

TEST(FontFile, DataLongerThanItsPartsIsAccepted)
{
    std::vector<uint8_t> data = MakeKerningFont().Bytes();
    // The header still describes only the first 8346 bytes; the 100 after them belong to no part.
    data.resize(data.size() + 100, 0xEE);
    Font font;
    font.LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_NE(nullptr, font.GetGlyphTable());
    EXPECT_TRUE(font.GetGlyphTable()['V'].bValid);
}
