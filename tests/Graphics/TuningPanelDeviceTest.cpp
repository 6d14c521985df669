// One frame of the tuning panel on a real device: the lines inside the window
// around the cursor with their prefixes, values and details, the header with
// the cursor's key, and boxes under the text.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "FontTestDevice.h"
#include "Graphics/CachedText.h"
#include "Graphics/Font.h"
#include "Graphics/TuningPanel.h"

namespace
{

const char kPanelTuning[] =
    "Tuning.EnableDraw 1 (bool)\n"
    "Tuning.EnableBackground 1 (bool)\n"
    "Tuning.Colors.ActiveAdd.r 0.79 0.01 <0,1>\n"
    "Tuning.Colors.ActiveAdd.g 0.65 0.01 <0,1>\n"
    "Tuning.Colors.ActiveAdd.b 0.65 0.01 <0,1>\n"
    "Tuning.Colors.Branches.r 0.64\nTuning.Colors.Branches.g 0.40\nTuning.Colors.Branches.b 0.0\n"
    "Tuning.Colors.Leaves.r 0.16\nTuning.Colors.Leaves.g 0.60\nTuning.Colors.Leaves.b 0.05\n"
    "Tuning.Colors.Values.r 0.40\nTuning.Colors.Values.g 0.22\nTuning.Colors.Values.b 0.50\n"
    "Tuning.Colors.Details.r 0.18\nTuning.Colors.Details.g 0.22\nTuning.Colors.Details.b 0.51\n"
    "Tuning.Colors.BackgroundColor.r 0\nTuning.Colors.BackgroundColor.g 0\nTuning.Colors.BackgroundColor.b 0.6\n"
    "Tuning.Colors.Filter.r 0.80\nTuning.Colors.Filter.g 0.70\nTuning.Colors.Filter.b 0.50\n"
    "Tuning.Colors.Path.r 0.70\nTuning.Colors.Path.g 0.20\nTuning.Colors.Path.b 0.0\n"
    "Tuning.BackgroundDispl.x 3\nTuning.BackgroundDispl.y 5\nTuning.TabShift 15\n"
    "Tuning.Pos.x 10\nTuning.Pos.y 100\nTuning.ShowedParametersDispl 2\nTuning.FontScale 0.5\n"
    "(Tuning.Colors.ActiveAdd.r)\n";

// The batch's texts joined per line, keyed by the line's top.
std::map<float, std::string> LinesOf(const CachedText& batch)
{
    std::map<float, std::string> lines;
    for (const TextEntry& entry : batch.GetEntries())
        lines[entry.y] += entry.text;
    return lines;
}

} // namespace

TEST(TuningPanelDevice, DrawsTheWindowAroundTheCursorOverBoxes)
{
    ASSERT_NE(nullptr, FontTestDevice::Get());
    Font font;
    ASSERT_TRUE(font.LoadFromResource("NEWFONT.FNT"));
    CachedText batch;
    batch.SetFont(&font);

    TuningControl tree;
    ASSERT_TRUE(tree.LoadControlText(kPanelTuning));
    CTuningPanel panel(tree, [](int) -> SHORT { return 0; });
    ASSERT_EQ("Tuning.Colors.ActiveAdd.r", tree.GetCursorPath());
    const TuningDrawParams params = ReadTuningDrawParams(tree, 1.0f);

    // Lines 2 to 6 of the outline around the cursor on line 4; a line is
    // 43 x 0.5 pixels high and starts at 100 for the cursor line.
    FontTestDevice::BeginFrame(D3DCOLOR_XRGB(0, 0, 0));
    panel.Draw(batch, params);
    const std::map<float, std::string> expected = {
        {14.5f, "Tuning.Colors.ActiveAdd.r"},
        {57.5f, "- Colors"},
        {78.5f, "- ActiveAdd"},
        {100.5f, "r = 0.7900000215 (0.0099999998 [0.0000000000 - 1.0000000000])"},
        {121.5f, "g = 0.6499999762 (..)"},
        {143.5f, "b = 0.6499999762 (..)"},
    };
    EXPECT_EQ(expected, LinesOf(batch));
    batch.Draw();
    const std::vector<uint32_t> pixels = FontTestDevice::EndFrame();
    ASSERT_FALSE(pixels.empty());

    // The cursor line is its colour plus the active add.
    for (const TextEntry& entry : batch.GetEntries())
    {
        if (entry.text != "r")
            continue;
        EXPECT_EQ(70.5f, entry.x); // depth 4: 4 x 15 + 10
        EXPECT_FLOAT_EQ(0.95f, entry.colour.r);
        EXPECT_FLOAT_EQ(1.0f, entry.colour.g);
        EXPECT_FLOAT_EQ(0.70f, entry.colour.b);
    }
    // The header's box reaches 3 pixels left of its text and 5 above it.
    const UINT w = FontTestDevice::kWidth;
    EXPECT_EQ(0x000099u, pixels[10 * w + 8] & 0xFFFFFF);
    EXPECT_EQ(0u, pixels[10 * w + 5] & 0xFFFFFF);
    EXPECT_EQ(0u, pixels[7 * w + 20] & 0xFFFFFF);
    uint32_t brightest = 0; // text over the cursor line's box
    for (UINT y = 100; y < 121; ++y)
        for (UINT x = 70; x < 200; ++x)
            brightest = std::max(brightest, FontTestDevice::Brightness(pixels[y * w + x]));
    EXPECT_GT(brightest, 400u);

    // Without details or boxes the selected leaf shows (..) and nothing is boxed.
    panel.OnKey(73); // I
    panel.OnKey(90); // Z
    batch.Clear();
    FontTestDevice::BeginFrame(D3DCOLOR_XRGB(0, 0, 0));
    panel.Draw(batch, ReadTuningDrawParams(tree, 1.0f));
    batch.Draw();
    const std::vector<uint32_t> plain = FontTestDevice::EndFrame();
    EXPECT_EQ("r = 0.7900000215 (..)", LinesOf(batch)[100.5f]);
    EXPECT_EQ(0u, plain[10 * w + 8] & 0xFFFFFF);
}

TEST(TuningPanelDevice, OutlineFormsOfEveryKindOfLine)
{
    ASSERT_NE(nullptr, FontTestDevice::Get());
    Font font;
    ASSERT_TRUE(font.LoadFromResource("NEWFONT.FNT"));
    CachedText batch;
    batch.SetFont(&font);
    TuningControl tree;
    tree.LoadControlText("Tuning.EnableDraw 1 (bool)\nTuning.ShowedParametersDispl 7\nTuning.FontScale 0.25\n"
                         "Tuning.Pos.y 100\nA.Flag 0 (bool)\nA.Count 3 1 <1,> (int)\nA.List[] 1.5;2\n%A\n%A.List[]\n");
    CTuningPanel panel(tree, [](int) -> SHORT { return 0; });
    tree.SelectPath(tree.SplitKey("A.List"), 1);
    FontTestDevice::BeginFrame(D3DCOLOR_XRGB(0, 0, 0));
    panel.Draw(batch, ReadTuningDrawParams(tree, 1.0f));
    batch.Draw();
    FontTestDevice::EndFrame();

    std::vector<std::string> lines;
    for (const auto& line : LinesOf(batch))
        lines.push_back(line.second);
    const std::vector<std::string> expected = {
        "A.List",
        "-  --------",
        "+ Tuning",
        "- A",
        "Flag = false ",
        "Count = 3 (..)",
        "- List (..)",
        "[0] = 1.5000000000",
        "[1] = 2.0000000000",
    };
    EXPECT_EQ(expected, lines);
    // The selected value line, with details: the step and the open range.
    tree.SelectPath(tree.SplitKey("A.Count"), -1);
    batch.Clear();
    panel.Draw(batch, ReadTuningDrawParams(tree, 1.0f));
    bool bFound = false;
    for (const auto& line : LinesOf(batch))
        bFound = bFound || line.second == "Count = 3 (1 [1 - ..])";
    EXPECT_TRUE(bFound);
}
