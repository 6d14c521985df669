// Placing, measuring and building the quads of cached text, without a device:
// the quads are built into the vertex buffer's system-memory copy.
#include <cmath>

#include <gtest/gtest.h>

#include "FontTestData.h"
#include "Graphics/CachedText.h"
#include "Graphics/Font.h"
#include "Graphics/FontColor.h"

namespace
{

// The layout the quads are read back with: 28 bytes, so 112 for a quad. It has to match what
// CachedText writes, because Quad casts the raw bytes to it.
struct QuadVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

class CachedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<uint8_t> data = MakeKerningFont().Bytes();
        m_Font.LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()));
        m_Text.SetFont(&m_Font);
    }

    // Quads lie one after another with four vertices each. Valid only once Draw has built the
    // quads, since there is no vertex buffer before that.
    const QuadVertex* Quad(uint32_t index) const
    {
        return reinterpret_cast<const QuadVertex*>(m_Text.GetVertexBuffer()->GetData()) + 4 * index;
    }

    // Declared before m_Text, which is given its address, so that the font is destroyed after the
    // text.
    Font m_Font;
    CachedText m_Text;
    const D3DXCOLOR m_White = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
};

} // namespace

TEST(FontColor, ChannelsAreRoundedAndClamped)
{
    // Alpha 0.5 x 255 = 127.5 rounds up to 0x80; green 0.2 x 255 = 51 is 0x33.
    EXPECT_EQ(D3DCOLOR(0x80FF3300), FontColorToD3D(D3DXCOLOR(1.0f, 0.2f, 0.0f, 0.5f)));
}

TEST_F(CachedTextTest, MeasuresAdvancesAndKerningOfCharactersWithGlyphs)
{
    // The third case has the letters of the first in the other order and no deduction: a kerning
    // pair applies in one direction only.
    const struct
    {
        const char* text;
        float scale;
        float width;
    } cases[] = {
        {"AV", 1.0f, 17.0f}, // 10 + 9 - 2
        {"AV", 2.0f, 34.0f},
        {"VA", 1.0f, 19.0f},
        {"AxV", 1.0f, 26.0f}, // x stands between: no pair applies
        {"AyV", 1.0f, 19.0f}, // y has no glyph: skipped, and A sees no V after it
        {"", 1.0f, 0.0f},
        {"yyy", 1.0f, 0.0f},
    };
    for (const auto& test : cases)
        EXPECT_FLOAT_EQ(test.width, m_Text.MeasureWidth(test.text, test.scale)) << test.text << " " << test.scale;

    // A font with nothing loaded has no glyphs, so each character is skipped and the width is 0
    // rather than an error.
    Font empty;
    m_Text.SetFont(&empty);
    EXPECT_FLOAT_EQ(0.0f, m_Text.MeasureWidth("AV", 1.0f));
}

TEST_F(CachedTextTest, AddedTextSnapsToPixelCentresAndAlignsOnItsMeasure)
{
    // Returns the measured width. The position is cut to the whole pixel and moved by half: 10.7
    // gives 10.5 and 20.2 gives 20.5.
    EXPECT_EQ(17, m_Text.AddText("AV", 10.7f, 20.2f, m_White, 1.0f));
    // Alignment 1 takes off the full width: 100 - 17 = 83, then the half pixel.
    m_Text.AddTextAligned("AV", 100.0f, 50.0f, 1.0f, 0.0f, m_White, 1.0f);
    // Alignment 0.5 takes off half of the scaled size: 100 - 34 / 2 = 83 and 50 - 32 / 2 = 34.
    m_Text.AddTextAligned("AV", 100.0f, 50.0f, 0.5f, 0.5f, m_White, 2.0f);

    const std::vector<TextEntry>& entries = m_Text.GetEntries();
    ASSERT_EQ(3u, entries.size());
    const float expected[3][2] = {{10.5f, 20.5f}, {83.5f, 50.5f}, {83.5f, 34.5f}}; // widths 17 and 34, line 16
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], entries[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], entries[i].y) << i;
    }
    EXPECT_EQ(6u, m_Text.GetCharacterCount());
    m_Text.Clear();
    EXPECT_EQ(0u, m_Text.GetCharacterCount());
    EXPECT_TRUE(m_Text.GetEntries().empty());
}

TEST_F(CachedTextTest, QuadsFollowPenOffsetsKerningAndScale)
{
    m_Text.AddText("AyV", 10.0f, 20.0f, D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.5f), 1.0f);
    // A second entry with its own scale and no predecessor, so it shows the scaling of offsets and
    // size without any kerning.
    m_Text.AddText("V", 0.0f, 0.0f, m_White, 2.0f);
    m_Text.Draw();
    ASSERT_TRUE(m_Text.IsBuilt());
    // Four characters but three quads, as y has no glyph.
    ASSERT_EQ(3u, m_Text.GetQuadCount());

    // A at the pen; V after A's advance, pulled 2 pixels left by the pair
    // although y stands between, and moved by its own offsets (1, 2).
    const QuadVertex* a = Quad(0);
    EXPECT_FLOAT_EQ(10.5f, a[0].x);
    EXPECT_FLOAT_EQ(20.5f, a[0].y);
    // Corner 2 is opposite corner 0, so the two give the glyph's size: 10 wide and 16 high.
    EXPECT_FLOAT_EQ(20.5f, a[2].x);
    EXPECT_FLOAT_EQ(36.5f, a[2].y);
    EXPECT_EQ(D3DCOLOR(0x80FF0000), a[0].colour);
    const QuadVertex* v = Quad(1);
    EXPECT_FLOAT_EQ(10.5f + 10.0f + 1.0f - 2.0f, v[0].x);
    EXPECT_FLOAT_EQ(22.5f, v[0].y);
    EXPECT_FLOAT_EQ(v[0].x + 8.0f, v[1].x);
    EXPECT_FLOAT_EQ(0.375f, v[1].u);
    EXPECT_FLOAT_EQ(0.4375f, v[3].v);
    const QuadVertex* scaled = Quad(2);
    // At scale 2 the glyph's offsets double as well: 1 becomes 2 across and 2 becomes 4 down.
    EXPECT_FLOAT_EQ(0.5f + 2.0f, scaled[0].x);
    EXPECT_FLOAT_EQ(0.5f + 16.0f + 2.0f, scaled[1].x);
    EXPECT_FLOAT_EQ(0.5f + 4.0f + 28.0f, scaled[2].y);
    // The positions are already in screen space; a depth of 0 and a rhw of 1 keep them free of
    // perspective.
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_FLOAT_EQ(0.0f, a[corner].z);
        EXPECT_FLOAT_EQ(1.0f, a[corner].rhw);
    }
}

TEST_F(CachedTextTest, BuildsOncePerCycleAndGrowsWithAMargin)
{
    m_Text.Draw();
    EXPECT_EQ(nullptr, m_Text.GetVertexBuffer()); // nothing to draw, nothing made

    m_Text.AddText("yyy", 0.0f, 0.0f, m_White, 1.0f);
    m_Text.Draw();
    EXPECT_EQ(3u, m_Text.GetCharacterCount());
    EXPECT_EQ(0u, m_Text.GetQuadCount());
    // Room is made for the characters added, not for the quads built, plus 1000 spare: 3 + 1000.
    EXPECT_EQ(1003u, m_Text.GetCapacity());

    m_Text.AddText("AV", 0.0f, 0.0f, m_White, 1.0f); // after a Draw: waits for the next cycle
    m_Text.Draw();
    EXPECT_EQ(0u, m_Text.GetQuadCount());

    // Ends the cycle, so the next Draw builds again.
    m_Text.Clear();
    m_Text.AddText(std::string(1200, 'A'), 0.0f, 0.0f, m_White, 1.0f);
    m_Text.Draw();
    // 1200 characters exceed the 1003 there is room for, so the buffer is made anew with 1200 +
    // 1000.
    EXPECT_EQ(2200u, m_Text.GetCapacity());
    EXPECT_EQ(1200u, m_Text.GetQuadCount());
    EXPECT_EQ(2200u * 112u, m_Text.GetVertexBuffer()->GetSize());
}

TEST_F(CachedTextTest, IndexPatternCoversOneDrawOfQuads)
{
    // More quads than one draw can index, so the index buffer must not grow with the text.
    m_Text.AddText(std::string(20000, 'A'), 0.0f, 0.0f, m_White, 1.0f);
    m_Text.Draw();
    EXPECT_EQ(20000u, m_Text.GetQuadCount());
    // 16-bit indices reach 16384 quads; the pattern repeats for each draw.
    const std::shared_ptr<CManagedIndexBuffer>& indices = m_Text.GetIndexBuffer();
    ASSERT_EQ(6u * CachedText::kMaxQuadsPerDraw, indices->GetElementCount());
    const WORD* pattern = reinterpret_cast<const WORD*>(indices->GetData());
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const WORD firstQuad[6] = {0, 1, 2, 2, 3, 0};
    // The last quad starts at vertex 4 x 16383 = 65532 and ends at 65535, the highest number 16
    // bits can hold.
    const WORD lastQuad[6] = {65532, 65533, 65534, 65534, 65535, 65532};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(firstQuad[i], pattern[i]);
        EXPECT_EQ(lastQuad[i], pattern[6 * (CachedText::kMaxQuadsPerDraw - 1) + i]);
    }
}
