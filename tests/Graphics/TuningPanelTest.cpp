// The tuning panel's keys on a real tree, with the Ctrl and Shift state
// injected in place of GetKeyState.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Graphics/TuningPanel.h"

namespace
{

// Outline after loading: 0 root, 1 Tuning, 2 Grass, 3 Sky (all closed).
const char kTuningText[] =
    "Tuning.EnableDraw 1 (bool)\n"
    "Tuning.EnableBackground 1 (bool)\n"
    "Tuning.Colors.ActiveAdd.r 0.79 0.01 <0,1>\n"
    "Tuning.Colors.ActiveAdd.g 0.65 0.01 <0,1>\n"
    "Grass.Density 5 1 <0,10> (int)\n"
    "Grass.Mode 1 {Low = 0} {Mid = 1} {High = 2}\n"
    "Grass.Heights[] 1;2;3 0.1\n"
    "Grass.Single[] 4\n"
    "Sky.Roof 0.5\n";

// The codes go straight to OnKey. Letter keys carry their upper-case character code, which is why
// the filter test can write R and O as 82 and 79, and digits appear in the tests as plain 49 and
// 50.
enum
{
    kQ = 81, kA = 65, kW = 87, kS = 83, kE = 69, kD = 68, kN = 78, kI = 73, kX = 88, kZ = 90,
    kTab = 9, kEnter = 13, kDelete = 46, kBackspace = 8, kF5 = 116, kF6 = 117,
    kPadPlus = 107, kPadMinus = 109, kMinus = 189, kFullStop = 190, kPad1 = 97,
};

// Keeps each report in arrival order, so a test can check how many changes a key press caused as
// well as the last key and value.
class RecordingHandler : public TuningControl::CChangeHandler
{
public:
    void OnValueChanged(const std::string& strKey, const float& fValue) override
    {
        changes.push_back(std::make_pair(strKey, fValue));
    }
    std::vector<std::pair<std::string, float>> changes;
};

class TuningPanelTest : public ::testing::Test
{
protected:
    // The lambda looks at the held flags each time the panel asks, so a test can change them
    // between presses. 0x8000 sets the high bit of the SHORT, GetKeyState's mark for a key that is
    // down.
    TuningPanelTest() : m_Panel(m_Tree, [this](int key) -> SHORT { return IsHeld(key) ? SHORT(0x8000) : SHORT(0); })
    {
        m_Tree.LoadControlText(kTuningText);
        // Set after the load, so nothing the load does can land in the list and each test starts
        // with no recorded changes.
        m_Tree.SetChangeHandler(&m_Handler);
    }

    // Only Ctrl and Shift can be held; a question about another key is answered with "up".
    bool IsHeld(int key) const { return (key == VK_CONTROL && m_bCtrl) || (key == VK_SHIFT && m_bShift); }

    void Press(std::initializer_list<int> codes)
    {
        for (int code : codes)
            m_Panel.OnKey(code);
    }
    // Clears the flag again afterwards, so a later plain Press is not taken for filter typing.
    void PressWithCtrl(std::initializer_list<int> codes)
    {
        m_bCtrl = true;
        Press(codes);
        m_bCtrl = false;
    }
    void PressWithShift(std::initializer_list<int> codes)
    {
        m_bShift = true;
        Press(codes);
        m_bShift = false;
    }
    // For an array, -1 means the array's own line and 0 or more means the line of that value.
    void Select(const std::string& strKey, int valueIndex = -1) { m_Tree.SelectPath(m_Tree.SplitKey(strKey), valueIndex); }
    float Value(const std::string& strKey, size_t index = 0) { return m_Tree.GetLeaf(strKey).GetValue(index).m_fValue; }
    int Lines() const { return m_Tree.GetRoot().GetLineCount(); }

    // The panel works on this tree by reference, so the tree has to be declared first: members are
    // built in this order and destroyed in reverse.
    TuningControl m_Tree;
    RecordingHandler m_Handler;
    CTuningPanel m_Panel;
    bool m_bCtrl = false;
    bool m_bShift = false;
};

} // namespace

TEST_F(TuningPanelTest, HiddenPanelHearsOnlyTheKeyThatShowsIt)
{
    *m_Tree.GetValueRef("Tuning.EnableDraw") = 0.0f;
    Press({kA, kTab, kF5, kI});
    EXPECT_EQ(0, m_Tree.GetCursorLine());
    EXPECT_EQ(4, Lines());
    EXPECT_TRUE(m_Tree.GetDetails());
    EXPECT_TRUE(m_Handler.changes.empty());

    Press({kX});
    EXPECT_EQ(1.0f, Value("Tuning.EnableDraw"));
    // One report for one X. The direct write through GetValueRef above made none, as the empty
    // list before this press showed.
    ASSERT_EQ(1u, m_Handler.changes.size());
    EXPECT_EQ("Tuning.EnableDraw", m_Handler.changes[0].first);
    EXPECT_EQ(1.0f, m_Handler.changes[0].second);
    Press({kX});
    EXPECT_EQ(0.0f, Value("Tuning.EnableDraw"));

    *m_Tree.GetValueRef("Tuning.EnableDraw") = 0.5f; // not exactly 0: shown
    Press({kX});
    EXPECT_EQ(0.0f, Value("Tuning.EnableDraw"));
}

TEST_F(TuningPanelTest, CursorStaysInsideTheOutline)
{
    const struct
    {
        std::vector<int> keys;
        int line;
        const char* path;
    } cases[] = {
        {{kQ}, 0, ""},
        {{kA, kA}, 2, "Grass"},
        {{kA, kA, kA, kA, kA}, 3, "Sky"},
        {{kA, kA, kA, kQ}, 2, "Grass"},
        {{kA, kTab, kA}, 2, "Tuning.Colors"},
    };
    for (const auto& test : cases)
    {
        TuningControl tree;
        tree.LoadControlText(kTuningText);
        CTuningPanel panel(tree, [](int) -> SHORT { return 0; });
        for (int key : test.keys)
            panel.OnKey(key);
        EXPECT_EQ(test.line, tree.GetCursorLine()) << test.path;
        EXPECT_EQ(test.path, tree.GetCursorPath());
        ASSERT_NE(nullptr, tree.GetSelectedNode());
        // The cursor's node must carry the selection mark itself; a right line number alone would
        // not show that.
        EXPECT_TRUE(tree.GetSelectedNode()->m_bSelected);
    }
}

TEST_F(TuningPanelTest, OpeningAndClosingBranches)
{
    Press({kTab}); // the root closes
    EXPECT_EQ(1, Lines());
    Press({kTab});
    EXPECT_EQ(4, Lines());

    Press({kA, kA, kF5}); // everything opens, arrays too, and the cursor goes home
    EXPECT_EQ(0, m_Tree.GetCursorLine());
    // Tuning's 7 are itself, Colors, ActiveAdd, r, g and the two switches. Grass's 9 are itself,
    // four leaves, three values of Heights and one of Single. Sky and Roof make 2, so 19 in all.
    EXPECT_EQ(1 + 7 + 9 + 2, Lines()); // root, Tuning with Colors, Grass with both arrays, Sky
    Press({kF6}); // the root stays open
    EXPECT_EQ(4, Lines());
    EXPECT_TRUE(m_Tree.GetRoot().IsExpanded());

    Select("Grass.Heights", -1); // an array's own line opens and closes too
    Press({kTab});
    EXPECT_TRUE(m_Tree.GetLeaf("Grass.Heights").m_bExpanded);
    Select("Grass.Density", -1); // a scalar leaf does not
    Press({kTab});
    EXPECT_FALSE(m_Tree.GetLeaf("Grass.Density").m_bExpanded);
}

TEST_F(TuningPanelTest, SteppingValuesAndTheirStep)
{
    Select("Tuning.Colors.ActiveAdd.r");
    // Counted after Select, so that only what the key does is measured.
    const size_t changesBefore = m_Handler.changes.size();
    Press({kW});
    EXPECT_FLOAT_EQ(0.80f, Value("Tuning.Colors.ActiveAdd.r"));
    ASSERT_EQ(changesBefore + 1, m_Handler.changes.size());
    EXPECT_EQ("Tuning.Colors.ActiveAdd.r", m_Handler.changes.back().first);
    // Two steps down take 0.80 to 0.78, then E raises the step from 0.01 to 0.1, which is exponent
    // -1.
    Press({kS, kS, kE});
    EXPECT_FLOAT_EQ(0.78f, Value("Tuning.Colors.ActiveAdd.r"));
    EXPECT_EQ(-1, m_Tree.GetLeaf("Tuning.Colors.ActiveAdd.r").m_Desc.m_nStepExponent);
    // With the step now 0.1 the value goes 0.88, 0.98 and then 1.08, which is cut to 1. At the old
    // step it would have reached only 0.81.
    Press({kW, kW, kW}); // clamped at the maximum
    EXPECT_FLOAT_EQ(1.0f, Value("Tuning.Colors.ActiveAdd.r"));
    Press({kD, kD});
    EXPECT_EQ(-3, m_Tree.GetLeaf("Tuning.Colors.ActiveAdd.r").m_Desc.m_nStepExponent);

    Select("Grass"); // W on a branch is no value
    const size_t changesOnLeaf = m_Handler.changes.size();
    // E is pressed as well as W, so neither the value key nor the step key may report anything
    // from a branch line.
    Press({kW, kE});
    EXPECT_EQ(changesOnLeaf, m_Handler.changes.size());
}

TEST_F(TuningPanelTest, NamesStepThroughTheCandidates)
{
    Select("Grass.Mode");
    TuningControl::CValue& mode = m_Tree.GetLeaf("Grass.Mode").GetFirstValue();
    EXPECT_EQ("Mid", mode.ToText());
    // Mode starts at 1, Mid. W moves to the next candidate, here 2, High.
    Press({kW});
    EXPECT_EQ("High", mode.ToText());
    Press({kW}); // wraps to the first
    EXPECT_EQ("Low", mode.ToText());
    // N switches between the name and the number of the same value. Low is 0, hence the zero with
    // ten decimals, and the second N brings the name back.
    Press({kN});
    EXPECT_EQ("0.0000000000", mode.ToText());
    Press({kN});
    EXPECT_EQ("Low", mode.ToText());

    Select("Sky.Roof"); // no candidates: N never shows a name
    Press({kN});
    EXPECT_FALSE(m_Tree.GetLeaf("Sky.Roof").GetFirstValue().m_bShowName);
}

TEST_F(TuningPanelTest, TypedNumbersShowUntilEnterCommitsThem)
{
    // The text typed so far and the committed value are checked apart: "12." is shown as typed
    // even where Enter then cuts it to the maximum of 1.
    const struct
    {
        const char* key;
        std::vector<int> typed;
        const char* shown;
        float committed;
    } cases[] = {
        {"Sky.Roof", {49, 50, kFullStop}, "12.", 12.0f},
        {"Tuning.Colors.ActiveAdd.g", {49, 50, kFullStop}, "12.", 1.0f}, // clamped to the range
        {"Sky.Roof", {kPadMinus}, "-", 0.5f}, // not a number: unchanged
        {"Sky.Roof", {kMinus, 50, kFullStop, 53}, "-2.5", -2.5f},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.shown);
        // Going by way of Grass makes each row arrive at its leaf anew, even the last two, which
        // share Sky.Roof. The reset to 0.5 below is needed because the first row leaves 12 there,
        // and the "-" row expects 0.5 to survive.
        Select("Grass");
        Select(test.key);
        *m_Tree.GetValueRef("Sky.Roof") = 0.5f;
        for (int code : test.typed)
            m_Panel.OnKey(code);
        TuningControl::CValue& value = m_Tree.GetLeaf(test.key).GetFirstValue();
        EXPECT_EQ(test.shown, value.ToText());
        Press({kEnter});
        EXPECT_FLOAT_EQ(test.committed, value.m_fValue);
        // Enter drops the typed text whether or not it was a number; otherwise the "-" would go on
        // hiding the value.
        EXPECT_TRUE(value.m_strTypedText.empty());
    }

    Select("Grass"); // digits on a branch line go nowhere
    Press({49, kEnter});
    // The four rows account for the four reports, so the digit and Enter on the branch added none.
    EXPECT_EQ(4u, m_Handler.changes.size());
}

TEST_F(TuningPanelTest, ArrayValuesAreInsertedAndRemoved)
{
    Select("Grass.Heights", -1);
    Press({kPadPlus}); // closed: nothing
    EXPECT_EQ(3u, m_Tree.GetLeaf("Grass.Heights").GetValueCount());

    // Tab opens the array, then plus on its own line inserts at index 0: 1, 2, 3 becomes 0, 1, 2,
    // 3.
    Press({kTab, kPadPlus}); // a 0 in front, and the cursor on it
    TuningControl::CLeaf& heights = m_Tree.GetLeaf("Grass.Heights");
    ASSERT_EQ(4u, heights.GetValueCount());
    EXPECT_EQ(0.0f, heights.GetValue(0).m_fValue);
    EXPECT_EQ(1.0f, heights.GetValue(1).m_fValue);
    EXPECT_EQ(0, m_Tree.GetSelectedValueIndex());
    EXPECT_EQ("Grass.Heights", m_Tree.GetCursorPath());

    // A moves from index 0 to index 1, and plus inserts behind it: 0, 1, 0, 2, 3 with the cursor
    // on index 2.
    Press({kA, kPadPlus}); // after value 1
    ASSERT_EQ(5u, heights.GetValueCount());
    EXPECT_EQ(0.0f, heights.GetValue(2).m_fValue);
    EXPECT_EQ(2, m_Tree.GetSelectedValueIndex());

    // The first Delete takes out the new 0 and leaves 0, 1, 2, 3. The second takes the 2 that
    // moved up to index 2, which leaves 0, 1, 3.
    PressWithShift({kDelete, kDelete}); // the cursor stays on index 2
    ASSERT_EQ(3u, heights.GetValueCount());
    EXPECT_EQ(1.0f, heights.GetValue(1).m_fValue);
    EXPECT_EQ(3.0f, heights.GetValue(2).m_fValue);

    Select("Grass.Single", -1);
    // Tab opens the array and A steps from its own line down to its one value, where Delete means
    // the value and not the key.
    Press({kTab, kA});
    const size_t changesBefore = m_Handler.changes.size();
    PressWithShift({kDelete}); // the only value stays, and the change is still told
    EXPECT_EQ(1u, m_Tree.GetLeaf("Grass.Single").GetValueCount());
    EXPECT_EQ(changesBefore + 1, m_Handler.changes.size());
}

TEST_F(TuningPanelTest, ShiftDeleteSwitchesKeysOff)
{
    Select("Grass");
    Press({kTab});
    // Eight lines here: root, Tuning, Grass with its four leaves, and Sky. Three remain after the
    // Delete.
    const int openLines = Lines();
    PressWithShift({kDelete});
    EXPECT_TRUE(m_Tree.GetLeaf("Grass.Mode").IsDisabled());
    EXPECT_TRUE(m_Tree.GetLeaf("Grass.Heights").IsDisabled());
    EXPECT_EQ(openLines - 5, Lines()); // Grass and its four leaves are gone

    Select("Sky.Roof");
    PressWithShift({kA, kTab}); // with Shift only Delete counts
    EXPECT_EQ("Sky.Roof", m_Tree.GetCursorPath());
    PressWithShift({kDelete});
    EXPECT_TRUE(m_Tree.GetLeaf("Sky.Roof").IsDisabled());
    // Roof was Sky's only leaf, so the branch leaves the outline along with it.
    EXPECT_EQ(2, Lines()); // root and Tuning
}

TEST_F(TuningPanelTest, CtrlTypesTheFilter)
{
    // With Ctrl held, codes are taken as characters and stops separate fragments. G.M shows
    // Grass.Mode, which has both letters, and hides Sky.Roof. Two stops shrink to one, and a
    // leading stop goes once a letter follows it.
    const struct
    {
        std::vector<int> typed;
        const char* text;
        bool bRoofShown;
        bool bModeShown;
    } cases[] = {
        {{82, 79}, "RO", true, false},
        {{77, 79}, "MO", false, true},
        {{71, kFullStop, 77}, "G.M", false, true},
        {{82, 79, kPad1}, "ROa", false, false}, // keypad 1 types a lower-case a
        {{kFullStop, kFullStop, 82}, "R", true, true}, // empty fragments go; GRASS shows whole
        {{kMinus}, "_", false, false},
        {{kFullStop, kFullStop}, ".", true, true}, // no fragment: everything shows
        {{kTab, kDelete, kEnter}, "", true, true}, // keys that are no characters type nothing
        {{kF5}, "t", false, false}, // F5 is 116, a lower-case t
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.text);
        TuningControl tree;
        tree.LoadControlText(kTuningText);
        // Ctrl is held for every key here, so Tab, Delete, Enter and F5 are tested as typing and
        // not as the commands they are without it.
        CTuningPanel panel(tree, [](int key) -> SHORT { return key == VK_CONTROL ? SHORT(0x8000) : SHORT(0); });
        for (int code : test.typed)
            panel.OnKey(code);
        EXPECT_EQ(test.text, panel.GetFilter().GetText());
        EXPECT_EQ(test.bRoofShown, tree.GetLeaf("Sky.Roof").IsVisible());
        EXPECT_EQ(test.bModeShown, tree.GetLeaf("Grass.Mode").IsVisible());
    }
}

TEST_F(TuningPanelTest, ClearingTheFilterReturnsToTheSameKey)
{
    PressWithCtrl({82, 79, 79});
    // The filter shows Roof without a Tab on Sky, so matching leaves appear with their branches
    // open.
    EXPECT_EQ(3, Lines()); // root, Sky, Roof
    Press({kA, kA});
    EXPECT_EQ("Sky.Roof", m_Tree.GetCursorPath());
    Press({kDelete});
    EXPECT_TRUE(m_Panel.GetFilter().GetText().empty());
    EXPECT_EQ("Sky.Roof", m_Tree.GetCursorPath());
    EXPECT_EQ(4, m_Tree.GetCursorLine()); // root, Tuning, Grass, Sky, Roof

    PressWithCtrl({82, 79, 79}); // typing keeps the line number, clamped to the outline
    EXPECT_EQ(2, m_Tree.GetCursorLine());
    Press({kBackspace}); // RO shows EnableBackground too; the cursor keeps its key
    EXPECT_EQ("RO", m_Panel.GetFilter().GetText());
    EXPECT_EQ("Sky.Roof", m_Tree.GetCursorPath());
    EXPECT_EQ(4, m_Tree.GetCursorLine());
    Press({kBackspace, kBackspace, kBackspace}); // the last has nothing to remove
    EXPECT_TRUE(m_Panel.GetFilter().GetText().empty());
    EXPECT_EQ("Sky.Roof", m_Tree.GetCursorPath());
    EXPECT_EQ(4, m_Tree.GetCursorLine());
}

TEST_F(TuningPanelTest, DetailsAndBackgroundSwitches)
{
    Press({kI});
    EXPECT_FALSE(m_Tree.GetDetails());
    Press({kI, kZ});
    EXPECT_TRUE(m_Tree.GetDetails());
    EXPECT_EQ(0.0f, Value("Tuning.EnableBackground"));
    Press({kZ});
    EXPECT_EQ(1.0f, Value("Tuning.EnableBackground"));
    EXPECT_TRUE(m_Handler.changes.empty());
}
