// The debug overlay's lists, arrows, texts and fonts. The fonts come from a
// disk folder mounted in front of the main storage (this program embeds
// none); a font counts as loaded only with its texture, so that test takes
// the device.
#include <string>

#include <gtest/gtest.h>

#include "../Utils/TempFolder.h"
#include "FontTestData.h"
#include "FontTestDevice.h"
#include "Graphics/DebugInfo.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{

// A disk folder of font files in front of the main storage while it lives.
class MountedFonts
{
public:
    // The root is set before mounting, so the main storage never looks into a disk storage that
    // has no folder yet.
    MountedFonts() : m_Folder("debugfonts")
    {
        m_Storage.SetRoot(m_Folder.GetPath());
        Storage::GetMainStorage()->AddStorage(&m_Storage, true);
    }
    // The main storage was handed a bare pointer to a member, so the storage must be taken out
    // here, before the members are destroyed.
    ~MountedFonts() { Storage::GetMainStorage()->RemoveStorage(&m_Storage); }

    // The files differ only in line height, which lets a test tell from GetLineHeight() which one
    // was loaded. Call this before constructing the overlay, whose constructor looks for the
    // fonts.
    void Add(const char* pszName, int32_t lineHeight)
    {
        TestFont font = MakeKerningFont();
        font.lineHeight = lineHeight;
        const std::vector<uint8_t> data = font.Bytes();
        m_Folder.WriteFile(pszName, std::string(data.begin(), data.end()));
    }

private:
    CTempFolder m_Folder;
    Storage::CDiskStorage m_Storage;
};

const D3DXCOLOR kRed(1.0f, 0.0f, 0.0f, 1.0f);

// Compares the position only, not the colour, and leaves room for rounding in the computed
// corners.
void ExpectPoint(const D3DXVECTOR3& expected, const DebugVertex& vertex)
{
    EXPECT_NEAR(expected.x, vertex.x, 1e-5f);
    EXPECT_NEAR(expected.y, vertex.y, 1e-5f);
    EXPECT_NEAR(expected.z, vertex.z, 1e-5f);
}

} // namespace

TEST(DebugInfo, FontIsTheSmallOneElseTheOtherElseNoneWithALogLine)
{
    ASSERT_NE(nullptr, FontTestDevice::Get());
    // With both files present the height must be 12, not 16, which shows that SmallFont.fnt wins
    // and NewFont.fnt is only the fallback.
    const struct
    {
        bool bSmall;
        bool bNew;
        int32_t lineHeight; // 0: no font
    } cases[] = {{true, true, 12}, {false, true, 16}, {true, false, 12}, {false, false, 0}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.bSmall) + std::to_string(test.bNew));
        // A new mount for each case keeps the files of one case out of the next. It is declared
        // before the overlay and so outlives it.
        MountedFonts fonts;
        if (test.bSmall)
            fonts.Add("SmallFont.fnt", 12);
        if (test.bNew)
            fonts.Add("NewFont.fnt", 16);
        // The log keeps growing across cases, so the search starts at its present end; otherwise a
        // line from earlier would count.
        const size_t logBefore = g_Log.GetText().size();
        CDebugInfo overlay;
        const bool bLogged =
            g_Log.GetText().find("CDebugInfo: FAILED to find any fonts\n", logBefore) != std::string::npos;
        EXPECT_EQ(test.lineHeight == 0, bLogged);
        EXPECT_EQ(test.lineHeight, overlay.GetFont().GetLineHeight());
        // Both files hold the same glyphs, so "AV" is 17 wide with either of them, and 0 without a
        // font.
        EXPECT_EQ(test.lineHeight ? 17 : 0, overlay.MeasureText("AV"));
        EXPECT_EQ(0, overlay.MeasureText(""));
    }
}

TEST(DebugInfo, LinesAndTrianglesCountTheirVertices)
{
    CDebugInfo overlay;
    overlay.AddLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXCOLOR(0.0f, 1.0f, 0.5f, 0.5f));
    overlay.AddLine(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0), kRed);
    overlay.AddTriangle(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), kRed);
    const DebugPrimitiveList& lines = overlay.GetLines();
    // Indices run on from one line to the next, while the triangle list below numbers its own
    // vertices from 0.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), lines.indices);
    ASSERT_EQ(4u, lines.vertices.size());
    // The packed order is alpha, red, green, blue: 0.5 becomes 0x80, 0 becomes 00 and 1 becomes
    // FF.
    EXPECT_EQ(D3DCOLOR(0x8000FF80), lines.vertices[0].colour);
    EXPECT_EQ(D3DCOLOR(0xFFFF0000), lines.vertices[3].colour);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), overlay.GetTriangles().indices);
}

// An arrow adds six triangles, 18 vertices. The tip lies one unit beyond the end point, so an
// arrow to x = 10 reaches x = 11, and the head's base corners sit 0.5 to either side of the end
// point.
TEST(DebugInfo, ArrowIsAShaftAndAHeadOneUnitLong)
{
    const struct
    {
        const char* name;
        D3DXVECTOR3 from, to;
        D3DXVECTOR3 headLeft, headRight, tip; // the first triangle
    } cases[] = {
        {"along x", {0, 0, 0}, {10, 0, 0}, {10, 0.5f, 0}, {10, -0.5f, 0}, {11, 0, 0}},
        // d is +Z: the across axis is taken from +Y instead.
        {"along z", {0, 0, 0}, {0, 0, 5}, {0.5f, 0, 5}, {-0.5f, 0, 5}, {0, 0, 6}},
        // A zero-length arrow collapses without harm.
        {"no length", {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        CDebugInfo overlay;
        overlay.AddArrow(test.from, test.to, kRed);
        const std::vector<DebugVertex>& vertices = overlay.GetTriangles().vertices;
        ASSERT_EQ(18u, vertices.size());
        ExpectPoint(test.headLeft, vertices[0]);
        ExpectPoint(test.headRight, vertices[1]);
        ExpectPoint(test.tip, vertices[2]);
        // The second head triangle ends at the same tip as the first.
        ExpectPoint(test.tip, vertices[5]);
    }
    // The shaft's half width is one float step below 0.1.
    CDebugInfo overlay;
    overlay.AddArrow(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0), kRed);
    // Compared exactly, because the tolerance in ExpectPoint would accept 0.1f as well.
    EXPECT_EQ(0.099999994f, overlay.GetTriangles().vertices[6].y);
}

// Immediate text holds one entry, which the next call overwrites; queued text collects entries
// until Draw() ends the frame.
TEST(DebugInfo, ImmediateTextReplacesAndQueuedTextWaitsForTheFrame)
{
    MountedFonts fonts;
    fonts.Add("SmallFont.fnt", 12);
    CDebugInfo overlay;
    overlay.AddText(5, 6, "AV", kRed, true);
    overlay.AddText(7, 8, "VA", kRed, true);
    ASSERT_EQ(1u, overlay.GetImmediateText().GetEntries().size());
    EXPECT_EQ("VA", overlay.GetImmediateText().GetEntries()[0].text);

    overlay.AddText(5, 6, "AV", kRed, false);
    overlay.AddTextAt(100.0f, 50.0f, 0.5f, 0.5f, "AV", kRed, false);
    overlay.SetConsole(500, 10, 9);
    overlay.AddConsoleLine("A", kRed);
    overlay.AddConsoleLine("V", kRed);
    const std::vector<TextEntry>& queued = overlay.GetQueuedText().GetEntries();
    ASSERT_EQ(4u, queued.size());
    // The second entry is centred on (100, 50) with a width of 17 and a height of 12: 100 - 8.5
    // falls on whole pixel 91 and 50 - 6 gives 44, then half a pixel is added to both. The console
    // rows start at 10 and step by 9, hence 10.5 and 19.5.
    const float expected[4][2] = {{5.5f, 6.5f}, {91.5f, 44.5f}, {500.5f, 10.5f}, {500.5f, 19.5f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], queued[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], queued[i].y) << i;
    }

    overlay.Draw(); // no device: nothing shows, and the frame still ends
    EXPECT_TRUE(overlay.GetQueuedText().GetEntries().empty());
    overlay.AddConsoleLine("A", kRed);
    // The console is back on its first row; without the restart in Draw() this third line would be
    // at 28.5.
    EXPECT_FLOAT_EQ(10.5f, overlay.GetQueuedText().GetEntries()[0].y);
}

TEST(DebugInfo, MemoryStaysFlatWhenEveryFrameIsDrawn)
{
    CDebugInfo overlay;
    size_t lineRoom = 0, triangleRoom = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        for (int i = 0; i < 100; ++i)
        {
            overlay.AddLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, float(i), 0), kRed);
            overlay.AddArrow(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, float(i), 0), kRed);
            overlay.AddText(0, i, "debug", kRed, false);
        }
        overlay.Draw();
        EXPECT_TRUE(overlay.GetLines().vertices.empty());
        EXPECT_TRUE(overlay.GetTriangles().indices.empty());
        EXPECT_EQ(0u, overlay.GetQueuedText().GetCharacterCount());
        // By now the lists have held one full frame, 200 line vertices and 1800 arrow vertices.
        // Later frames add the same amount, so any change in capacity means that something piled
        // up.
        if (frame == 0)
        {
            lineRoom = overlay.GetLines().vertices.capacity();
            triangleRoom = overlay.GetTriangles().vertices.capacity();
        }
    }
    EXPECT_EQ(lineRoom, overlay.GetLines().vertices.capacity());
    EXPECT_EQ(triangleRoom, overlay.GetTriangles().vertices.capacity());
}

TEST(DebugInfo, ListsThatNothingDrawsStopGrowingWithOneLogLine)
{
    CDebugInfo overlay;
    const size_t logBefore = g_Log.GetText().size();
    // A line takes two vertices, so this many lines fill the list exactly and the ten further ones
    // must be dropped.
    const size_t lines = CDebugInfo::kMaxListVertices / 2;
    for (size_t i = 0; i < lines + 10; ++i)
        overlay.AddLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), kRed);
    EXPECT_EQ(CDebugInfo::kMaxListVertices, overlay.GetLines().vertices.size());
    const std::string logged = g_Log.GetText().substr(logBefore);
    const size_t first = logged.find("CDebugInfo: debug drawing is not drawn each frame");
    ASSERT_NE(std::string::npos, first);
    // Ten lines were refused, yet the message may appear only once.
    EXPECT_EQ(std::string::npos, logged.find("CDebugInfo: debug drawing", first + 1));

    // Clearing makes room again, so a full list does not block later drawing for good.
    overlay.Clear();
    overlay.AddLine(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), kRed);
    EXPECT_EQ(2u, overlay.GetLines().vertices.size());
}
