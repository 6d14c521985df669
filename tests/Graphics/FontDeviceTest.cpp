// The player's own fonts drawn on a real device: every glyph of a line of
// Latin text with accents and of Cyrillic text shows in its box with about the
// ink its picture cell holds; long text beyond one draw's 16384 quads still
// shows; rectangles blend and leave the device states as they were.
#include <cmath>

#include <gtest/gtest.h>

#include "FontTestDevice.h"
#include "Graphics/CachedText.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/Font.h"
#include "Graphics/FontFile.h"

namespace
{

const D3DXCOLOR kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const D3DCOLOR kBlack = D3DCOLOR_XRGB(0, 0, 0);

// Mirrors one vertex of the buffer that CachedText fills, because the first test casts that buffer
// to this type. Field order and size (28 bytes) must match it, or every box read from it is wrong.
struct QuadVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// The alpha of the font's own picture (a TGA as the font tool writes it).
class FontPicture
{
public:
    // Decodes the picture straight from the resource bytes, so the expected ink does not pass
    // through Font or the device. When the resource is missing or refused, the constructor returns
    // early with zero sizes and no alpha; callers must check IsEmpty() before trusting Ink().
    explicit FontPicture(const char* pszResource)
    {
        // Resource type 10 is RT_RCDATA, and the null module means the test program itself, so the
        // fonts must be linked into it.
        HRSRC hInfo = FindResourceA(nullptr, pszResource, MAKEINTRESOURCEA(10));
        const void* pData = hInfo ? LockResource(LoadResource(nullptr, hInfo)) : nullptr;
        FontFileContents contents;
        if (!pData || !ReadFontFile(pData, SizeofResource(nullptr, hInfo), contents))
            return;
        m_nGlyphs = contents.glyphs.size();
        m_nKerningPairs = contents.kerningPairs.size();
        const BYTE* tga = static_cast<const BYTE*>(contents.pImage);
        // TGA sizes are little-endian byte pairs; the shift binds tighter than the "or", so bytes
        // 0x00, 0x02 give 512.
        m_nWidth = tga[12] | tga[13] << 8;
        m_nHeight = tga[14] | tga[15] << 8;
        // Bit 0x20 of the descriptor byte says the rows are stored top first; without it the first
        // stored row is the bottom one.
        const bool bTopFirst = (tga[17] & 0x20) != 0;
        // The pixels follow the 18-byte header and an optional ID field, whose length is the first
        // byte.
        const BYTE* pixels = tga + 18 + tga[0];
        m_Alpha.resize(m_nWidth * m_nHeight);
        for (int row = 0; row < m_nHeight; ++row)
        {
            // Rows are kept top first whatever the file's order, since texture v runs downwards:
            // in a bottom-first picture of 512 rows, stored row 0 goes to y 511.
            const int y = bTopFirst ? row : m_nHeight - 1 - row;
            for (int x = 0; x < m_nWidth; ++x)
                m_Alpha[y * m_nWidth + x] = pixels[(row * m_nWidth + x) * 4 + 3];
        }
    }

    // Ink of a texture rectangle, in whole-pixel units.
    double Ink(float u0, float v0, float u1, float v1) const
    {
        // Edges are rounded, not truncated, so a product just under a whole texel does not slip
        // back by one. The ranges are half-open: u from 0.25 to 0.375 on a width of 512 takes
        // columns 128 to 191.
        double sum = 0.0;
        for (int y = int(std::lround(v0 * m_nHeight)); y < int(std::lround(v1 * m_nHeight)); ++y)
            for (int x = int(std::lround(u0 * m_nWidth)); x < int(std::lround(u1 * m_nWidth)); ++x)
                sum += m_Alpha[y * m_nWidth + x] / 255.0;
        return sum;
    }

    bool IsEmpty() const { return m_Alpha.empty(); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    size_t Glyphs() const { return m_nGlyphs; }
    size_t KerningPairs() const { return m_nKerningPairs; }

private:
    size_t m_nGlyphs = 0;
    size_t m_nKerningPairs = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<BYTE> m_Alpha;
};

// Ink inside a screen box, in the same unit as FontPicture::Ink: a white pixel counts 1. A pixel
// belongs to the box when its index plus 0.5 lies in the half-open range, so 20 to 30 takes pixels
// 20 to 29. The box is clipped to the target, and one wholly outside gives 0.
double ScreenInk(const std::vector<uint32_t>& pixels, float x0, float y0, float x1, float y1)
{
    double sum = 0.0;
    for (int y = std::max(0, int(std::ceil(y0 - 0.5f))); y < std::min<int>(FontTestDevice::kHeight, int(std::ceil(y1 - 0.5f))); ++y)
        for (int x = std::max(0, int(std::ceil(x0 - 0.5f))); x < std::min<int>(FontTestDevice::kWidth, int(std::ceil(x1 - 0.5f))); ++x)
            sum += FontTestDevice::Brightness(pixels[y * FontTestDevice::kWidth + x]) / (3.0 * 255.0);
    return sum;
}

class FontDeviceTest : public ::testing::Test
{
protected:
    // The first Get() makes the device and hands it to the state cache, which has to happen before
    // a font can make its texture. A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_NE(nullptr, FontTestDevice::Get()); }
};

} // namespace

TEST_F(FontDeviceTest, EveryGlyphOfALineShowsInItsBox)
{
    // The literals are split after \xE7 and \xFC because a hex escape takes in every hex digit
    // that follows: "\xE7ade" would be read as one oversized character.
    const struct
    {
        const char* resource;
        const char* text; // in the font's own code page
    } cases[] = {
        {"NEWFONT.FNT", "\xC9lan fa\xE7" "ade \xFC" "ber na\xEFve"},
        {"RUSFONT.FNT", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xDD\xF2\xEE \xF8\xF0\xE8\xF4\xF2"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.resource);
        Font font;
        ASSERT_TRUE(font.LoadFromResource(test.resource));
        ASSERT_NE(nullptr, font.GetTexture());
        EXPECT_EQ(43, font.GetLineHeight());
        const FontPicture picture(test.resource);
        ASSERT_FALSE(picture.IsEmpty());
        // Character codes 32 to 126 and 192 to 255, on one 512 x 512 picture.
        EXPECT_EQ(159u, picture.Glyphs());
        EXPECT_GT(picture.KerningPairs(), 100u);
        EXPECT_EQ(512, picture.Width());
        EXPECT_EQ(512, picture.Height());

        CachedText text;
        text.SetFont(&font);
        const int width = text.AddText(test.text, 20.0f, 60.0f, kWhite, 1.0f);
        EXPECT_GT(width, 200);
        // Starting at x 20, a line under 600 ends before 620 on the 640-pixel target, so the right
        // edge cuts off no glyph and whole cells can be compared.
        EXPECT_LT(width, 600);
        FontTestDevice::BeginFrame(kBlack);
        text.Draw();
        const std::vector<uint32_t> pixels = FontTestDevice::EndFrame();
        // The sums below index straight into the frame, so a failed read has to stop the test
        // here.
        ASSERT_FALSE(pixels.empty());

        // Every character of the line has a glyph in its font.
        ASSERT_EQ(strlen(test.text), text.GetQuadCount());
        const QuadVertex* quads = reinterpret_cast<const QuadVertex*>(text.GetVertexBuffer()->GetData());
        double totalInk = 0.0;
        for (uint32_t q = 0; q < text.GetQuadCount(); ++q)
        {
            // Each quad has four vertices; corners 0 and 2 are the top left and bottom right,
            // enough to give both the texture cell and the screen box.
            const QuadVertex* quad = quads + 4 * q;
            const double expected = picture.Ink(quad[0].u, quad[0].v, quad[2].u, quad[2].v);
            // The tolerance below has a fixed part for cells with little ink: an empty cell may
            // show up to 4 and a cell of 100 may be off by 14.
            const double shown = ScreenInk(pixels, quad[0].x, quad[0].y, quad[2].x, quad[2].y);
            totalInk += shown;
            // Neighbours' cells overlap where kerning pulls them together.
            EXPECT_NEAR(expected, shown, 0.1 * expected + 4.0) << "character " << q << " '" << test.text[q] << "'";
        }
        // Guards against a blank picture matching a blank screen, which would pass every
        // comparison above.
        EXPECT_GT(totalInk, 1000.0);
        // Nothing but the line: the rows below it stay black.
        EXPECT_EQ(0.0, ScreenInk(pixels, 0.0f, 60.0f + 43.0f + 2.0f, float(FontTestDevice::kWidth),
                                 float(FontTestDevice::kHeight)));
    }
}

TEST_F(FontDeviceTest, DebugFontNamesReachTheResourcesThroughTheMainStorage)
{
    for (const char* name : {"NewFont.fnt", "SmallFont.fnt", "RUSFONT.FNT"})
    {
        Font font;
        EXPECT_TRUE(font.LoadFromStorage(name)) << name;
        // Checked apart from the result because a font can have its tables without a texture.
        EXPECT_NE(nullptr, font.GetTexture()) << name;
    }
}

TEST_F(FontDeviceTest, TextLongerThanOneDrawStillShows)
{
    Font font;
    ASSERT_TRUE(font.LoadFromResource("NEWFONT.FNT"));
    CachedText text;
    text.SetFont(&font);
    // The first 16384 quads lie above the screen; only the quads after them
    // can put ink on it.
    text.AddText(std::string(CachedText::kMaxQuadsPerDraw, 'M'), 0.0f, -500.0f, kWhite, 1.0f);
    // These four quads follow the 16384 in the same buffer, so they show only if Draw() goes on
    // after its first batch.
    text.AddText("MMMM", 20.0f, 100.0f, kWhite, 1.0f);
    FontTestDevice::BeginFrame(kBlack);
    text.Draw();
    const std::vector<uint32_t> pixels = FontTestDevice::EndFrame();
    ASSERT_EQ(CachedText::kMaxQuadsPerDraw + 4, text.GetQuadCount());
    EXPECT_GT(ScreenInk(pixels, 20.0f, 100.0f, 140.0f, 143.0f), 200.0);
    // The long text must stay out of sight, or its ink could be mistaken for that of the last four
    // quads.
    EXPECT_EQ(0.0, ScreenInk(pixels, 0.0f, 0.0f, float(FontTestDevice::kWidth), 95.0f));
}

TEST_F(FontDeviceTest, RectangleBlendsOverTheTargetAndRestoresStates)
{
    IDirect3DDevice9* pDevice = FontTestDevice::Get();
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // Read from the device, not the cache, so the comparison at the end shows what the device
    // really holds.
    DWORD zEnableBefore = 0, cullBefore = 0;
    pDevice->GetRenderState(D3DRS_ZENABLE, &zEnableBefore);
    pDevice->GetRenderState(D3DRS_CULLMODE, &cullBefore);
    const int levelBefore = pCache->GetLevel();

    FontTestDevice::BeginFrame(D3DCOLOR_XRGB(0, 0, 200));
    Font::DrawRect(10, 10, 60, 40, D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.5f));
    const std::vector<uint32_t> pixels = FontTestDevice::EndFrame();
    ASSERT_FALSE(pixels.empty());

    const uint32_t inside = pixels[20 * FontTestDevice::kWidth + 30];
    // Half of full red over no red gives 127.5, and half of blue 200 remains as 100; the 2 allows
    // for rounding.
    EXPECT_NEAR(128, int((inside >> 16) & 0xFF), 2);
    EXPECT_NEAR(100, int(inside & 0xFF), 2);
    // The right and bottom edges are exclusive, so (60, 20) and (30, 40) keep the clear colour, as
    // does (9, 9) just outside the top left corner. The mask drops the unused top byte.
    for (const POINT& outside : {POINT{5, 5}, POINT{60, 20}, POINT{30, 40}, POINT{9, 9}})
        EXPECT_EQ(0x0000C8u, pixels[outside.y * FontTestDevice::kWidth + outside.x] & 0xFFFFFF)
            << outside.x << "," << outside.y;

    DWORD zEnableAfter = 0, cullAfter = 0;
    pDevice->GetRenderState(D3DRS_ZENABLE, &zEnableAfter);
    pDevice->GetRenderState(D3DRS_CULLMODE, &cullAfter);
    EXPECT_EQ(zEnableBefore, zEnableAfter);
    EXPECT_EQ(cullBefore, cullAfter);
    // An unequal level would mean that a push of states was left without its pop.
    EXPECT_EQ(levelBefore, pCache->GetLevel());
}
