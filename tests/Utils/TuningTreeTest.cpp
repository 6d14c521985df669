// The tuning tree: values and their editing rules, keys, bindings and their
// notification, redirects, the outline's line numbering and the filter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "TuningTestHelpers.h"

namespace
{
typedef TuningControl::CValueDesc Desc;

// Describes a value by its type and optional limits. A limit is only a number until its flag is
// set: kTypeInt without flags carries a maximum of 0, yet the cases below let 2.5 through.
Desc MakeDesc(int nType, bool bHasMinimum = false, float fMinimum = 0, bool bHasMaximum = false, float fMaximum = 0)
{
    Desc desc;
    desc.m_nType = nType;
    desc.m_bHasMinimum = bHasMinimum;
    desc.m_fMinimum = fMinimum;
    desc.m_bHasMaximum = bHasMaximum;
    desc.m_fMaximum = fMaximum;
    return desc;
}

// fIn goes to SetValue on a value that starts at 0, and fOut is what must be stored afterwards. An
// fOut of 0 for an infinity or NaN is therefore the start value kept.
struct SetValueCase
{
    Desc desc;
    float fIn;
    float fOut;
};

// The minimum is applied before the maximum, so with crossed limits the maximum wins: for minimum
// 2 and maximum 1, an input of -5 is raised to 2 and then cut to 1. A bool becomes 1 for anything
// clearly different from zero, negative numbers included, while 1e-11 counts as zero. An int is
// not rounded when it is set; 2.5 is stored as it is.
TEST(TuningValue, SetValueClampsThenSnapsBools)
{
    const SetValueCase cases[] = {
        {MakeDesc(Desc::kTypeBool), 0.5f, 1.0f},
        {MakeDesc(Desc::kTypeBool), 1e-11f, 0.0f},
        {MakeDesc(Desc::kTypeBool), -3.0f, 1.0f},
        {MakeDesc(Desc::kTypeFloat, true, 2.0f, true, 1.0f), 5.0f, 1.0f},
        {MakeDesc(Desc::kTypeFloat, true, 2.0f, true, 1.0f), -5.0f, 1.0f},
        {MakeDesc(Desc::kTypeFloat, true, 0.0f, true, 1.0f), 12.0f, 1.0f},
        {MakeDesc(Desc::kTypeFloat, true, 0.0f), -1.0f, 0.0f},
        {MakeDesc(Desc::kTypeInt), 2.5f, 2.5f},
        // Not finite: refused, the value stays.
        {MakeDesc(Desc::kTypeFloat), std::numeric_limits<float>::infinity(), 0.0f},
        {MakeDesc(Desc::kTypeFloat), -std::numeric_limits<float>::infinity(), 0.0f},
        {MakeDesc(Desc::kTypeFloat, true, -1.0f, true, 1.0f), std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {MakeDesc(Desc::kTypeBool), std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const SetValueCase& c : cases)
    {
        TuningControl::CValue value(0.0f, &c.desc, true);
        value.SetValue(c.fIn);
        EXPECT_EQ(c.fOut, value.m_fValue) << "in " << c.fIn;
    }
}

// The stored float is left alone and only its text depends on the type. Ints are cut toward zero
// (2.9 gives "2", -2.9 gives "-2") and floats get ten decimals, which makes the nearest float to
// 0.1 visible as 0.1000000015. Candidates match within a small tolerance: 3.000004 still finds
// "High", 3.00001 no longer does.
TEST(TuningValue, TextByTypeAndCandidate)
{
    Desc named = MakeDesc(Desc::kTypeFloat);
    named.m_Candidates = {{"Low", 1.0f}, {"High", 3.0f}};
    struct
    {
        Desc desc;
        float fValue;
        bool bShowName;
        const char* pszText;
    } cases[] = {
        {MakeDesc(Desc::kTypeInt), 2.9f, false, "2"},
        {MakeDesc(Desc::kTypeInt), -2.9f, false, "-2"},
        {MakeDesc(Desc::kTypeFloat), 0.1f, false, "0.1000000015"},
        {MakeDesc(Desc::kTypeBool), 1e-11f, false, "false"},
        {MakeDesc(Desc::kTypeBool), -1.0f, false, "true"},
        {named, 3.000004f, true, "High"},
        {named, 3.00001f, true, "--Undefined--"},
        {named, 3.0f, false, "3.0000000000"},
    };
    for (const auto& c : cases)
    {
        TuningControl::CValue value(c.fValue, &c.desc, true);
        // Set after construction because the constructor picks this flag itself. For the last case
        // it would choose the name, since 3.0 matches "High", and the digits could not be checked.
        value.m_bShowName = c.bShowName;
        EXPECT_EQ(c.pszText, value.ToText());
    }
}

// Both conditions are needed: the third constructor argument must allow names, and the value must
// equal a candidate. Otherwise the value starts out as a number.
TEST(TuningValue, NewValueShowsNameOnlyWhenACandidateMatches)
{
    Desc named = MakeDesc(Desc::kTypeInt);
    named.m_Candidates = {{"Exp2", 2.0f}};
    EXPECT_TRUE(TuningControl::CValue(2.0f, &named, true).m_bShowName);
    EXPECT_FALSE(TuningControl::CValue(2.0f, &named, false).m_bShowName);
    EXPECT_FALSE(TuningControl::CValue(1.0f, &named, true).m_bShowName);
}

// The return value says whether the whole text was a number, not whether the value changed: "4.5 "
// stores 4.5 and still returns false. The number passes through the same limits as SetValue, so
// "12." ends at 10. Each case starts at 7, which none of the texts produces, so a 7 afterwards
// means that nothing was stored.
TEST(TuningValue, CommitTypedText)
{
    Desc ranged = MakeDesc(Desc::kTypeFloat, true, 0.0f, true, 10.0f);
    struct
    {
        const char* pszTyped;
        bool bResult;
        float fValue;
    } cases[] = {
        {"12.", true, 10.0f},   // clamped to the range
        {"  4.5", true, 4.5f},  // leading blanks are skipped
        {"4.5 ", false, 4.5f},  // set, but the text did not end with the number
        {"-", false, 7.0f},     // no number: value unchanged
        {".5e1", true, 5.0f},
        {"", false, 7.0f},
        // Beyond a float: refused, the value stays.
        {"1000000000000000000000000000000000000000", false, 7.0f},
        {"-1e39", false, 7.0f},
    };
    for (const auto& c : cases)
    {
        TuningControl::CValue value(7.0f, &ranged, true);
        value.m_bShowName = true;
        value.m_strTypedText = c.pszTyped;
        EXPECT_EQ(c.bResult, value.CommitText()) << c.pszTyped;
        EXPECT_EQ(c.fValue, value.m_fValue) << c.pszTyped;
        // The typed text is used up even when it was refused, so a failed entry does not linger
        // for the next edit.
        EXPECT_EQ("", value.m_strTypedText);
        // Empty text leaves the name display on. Any other text turns it off, even "-", which does
        // not change the value.
        EXPECT_EQ(*c.pszTyped == '\0', value.m_bShowName) << c.pszTyped;
    }
}

// A leaf without candidates moves by its step, here 5 + 10 = 15. A leaf that shows a candidate's
// name moves through the candidate list instead and wraps at both ends: from C = 3 one step up
// gives A = 1, and one step down from there gives C again.
TEST(TuningLeaf, StepsByExponentOrThroughCandidates)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText("Whole 5 10 (int)\nNamed 3 {A = 1} {B = 2} {C = 3}\nOdd 9 {A = 1} {B = 2}\n"));

    TuningControl::CLeaf& whole = tuning.GetLeaf("Whole");
    whole.StepValue(0, 1);
    EXPECT_EQ(15.0f, whole.GetFirstValue().m_fValue);
    // For an int leaf the exponent stops at 0, a step of 1, so that a step stays a whole number.
    // The float leaf below may go down to kMinStepExponent.
    whole.ChangeStepExponent(-5);
    EXPECT_EQ(0, whole.m_Desc.m_nStepExponent);
    // The step has bounds: raised or lowered without end it stops there.
    whole.ChangeStepExponent(+100);
    EXPECT_EQ(Desc::kMaxStepExponent, whole.m_Desc.m_nStepExponent);
    tuning.GetLeaf("Named").ChangeStepExponent(-100);
    EXPECT_EQ(Desc::kMinStepExponent, tuning.GetLeaf("Named").m_Desc.m_nStepExponent);

    TuningControl::CLeaf& named = tuning.GetLeaf("Named");
    // The exponent was just lowered to its minimum, yet the value jumps from 3 to 1: stepping
    // through candidates ignores the step size.
    named.StepValue(0, 1);
    EXPECT_EQ(1.0f, named.GetFirstValue().m_fValue);
    named.StepValue(0, -1);
    EXPECT_EQ(3.0f, named.GetFirstValue().m_fValue);

    // A value that matches no candidate counts as index -1.
    TuningControl::CLeaf& odd = tuning.GetLeaf("Odd");
    // 9 matches no candidate, so the name display has to be switched on by hand to reach the
    // candidate stepping. From index -1 one step up lands on index 0, A = 1.
    odd.GetFirstValue().m_bShowName = true;
    odd.StepValue(0, 1);
    EXPECT_EQ(1.0f, odd.GetFirstValue().m_fValue);
}

// GetValueRef hands out a raw pointer to the first value, and callers keep it. Inserting, removing
// and reloading may therefore change what the first slot contains but must not move it, or those
// pointers would dangle.
TEST(TuningLeaf, FirstValueStaysInPlaceWhileTheArrayChanges)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText("List[] 1; 2\n"));
    float* pfFirst = tuning.GetValueRef("List");
    TuningControl::CLeaf& list = tuning.GetLeaf("List");

    list.InsertElement(-1);  // in front: the first slot now holds the new 0
    EXPECT_EQ(pfFirst, &list.GetFirstValue().m_fValue);
    EXPECT_EQ(0.0f, *pfFirst);
    for (int i = 0; i < 100; ++i)
        list.InsertElement(0);
    EXPECT_EQ(pfFirst, &list.GetFirstValue().m_fValue);
    // Two loaded values, one inserted in front and a hundred more make 103. The loaded 1 and 2
    // have been pushed to the end, at 101 and 102.
    ASSERT_EQ(103u, list.GetValueCount());
    EXPECT_EQ(1.0f, list.GetValue(101).m_fValue);
    EXPECT_EQ(2.0f, list.GetValue(102).m_fValue);

    // Removing index 0 moves the following values down, so the contents of the first slot change
    // while its address stays. The survivor is the former last value, 2.
    while (list.GetValueCount() > 1)
        list.RemoveElement(0);
    list.RemoveElement(0);  // the last value stays
    EXPECT_EQ(pfFirst, &list.GetFirstValue().m_fValue);
    EXPECT_EQ(2.0f, *pfFirst);

    // Reloading the key reassigns it in place as well.
    ASSERT_TRUE(tuning.LoadControlText("List[] 7; 8; 9\n"));
    EXPECT_EQ(pfFirst, tuning.GetValueRef("List"));
    EXPECT_EQ(7.0f, *pfFirst);
}

// The default passed to DefineValue matters only when the key is new. The loaded value of such a
// leaf stays 0, so a default of 0.5 already differs from it and marks the tree as modified.
TEST(TuningControl, DefineValueCreatesOnceAndCountsAsModified)
{
    TuningControl tuning;
    float* pfValue = tuning.DefineValue("A.B", 0.5f);
    EXPECT_EQ(0.5f, *pfValue);
    ASSERT_NE(nullptr, tuning.GetRoot().FindChildBranch("A"));
    EXPECT_EQ(0.0f, tuning.GetLeaf("A.B").GetFirstValue().m_fLoadedValue);
    EXPECT_TRUE(tuning.IsModified());

    // The second call returns the same address and its 2.0 is dropped, so a value that was already
    // set is not overwritten by a later definition.
    EXPECT_EQ(pfValue, tuning.DefineValue("A.B", 2.0f));
    EXPECT_EQ(0.5f, *pfValue);

    // A leaf hidden by the filter, or a change of float noise, is no change.
    tuning.GetLeaf("A.B").m_bVisible = false;
    EXPECT_FALSE(tuning.IsModified());
    tuning.GetLeaf("A.B").m_bVisible = true;
    *pfValue = 1e-7f;
    EXPECT_FALSE(tuning.IsModified());
}

// HasKey only looks, whereas GetLeaf creates the leaf and the branches on its path. A leaf made by
// GetLeaf holds 0 and does not count as used; DefineValue is what marks it so.
TEST(TuningControl, KeysAndTheirBranches)
{
    TuningControl tuning;
    EXPECT_FALSE(tuning.HasKey("X.Y"));
    EXPECT_TRUE(tuning.GetRoot().m_Branches.empty());
    EXPECT_TRUE(tuning.GetRoot().m_Leaves.empty());

    TuningControl::CLeaf& created = tuning.GetLeaf("X.Y");
    EXPECT_EQ(0.0f, created.GetFirstValue().m_fValue);
    EXPECT_FALSE(created.GetFirstValue().m_bUsed);

    // Empty segments are real names and are not skipped: "A..B" is leaf B in a branch named ""
    // below A, and the empty key is a leaf named "" directly below the root.
    tuning.GetLeaf("A..B");
    TuningControl::CBranch* pEmpty = tuning.GetRoot().FindChildBranch("A")->FindChildBranch("");
    ASSERT_NE(nullptr, pEmpty);
    EXPECT_NE(nullptr, pEmpty->FindChildLeaf("B"));

    tuning.GetLeaf("");
    EXPECT_NE(nullptr, tuning.GetRoot().FindChildLeaf(""));
    EXPECT_EQ((TuningControl::KeySegments{"P", "", "Q"}), tuning.SplitKey("P..Q"));

    // A disabled key comes back when the program asks for it.
    ASSERT_TRUE(tuning.LoadControlText("#Off 3\n"));
    EXPECT_TRUE(tuning.GetLeaf("Off").IsDisabled());
    // The loaded 3 wins over the default 9 although the line was switched off. GetLeaf above left
    // the leaf disabled; only DefineValue enables it.
    EXPECT_EQ(3.0f, *tuning.DefineValue("Off", 9.0f));
    EXPECT_FALSE(tuning.GetLeaf("Off").IsDisabled());
    EXPECT_TRUE(tuning.GetLeaf("Off").GetFirstValue().m_bUsed);
}

// Writes down each notification as "key=value". std::to_string prints six decimals, which is why
// the test expects "Y=8.000000".
class CRecordingHandler : public TuningControl::CChangeHandler
{
public:
    void OnValueChanged(const std::string& strKey, const float& fValue) override
    {
        m_Calls.push_back(strKey + "=" + std::to_string(fValue));
    }
    std::vector<std::string> m_Calls;
};

// A binding is filed once under each key it names and called once per entry. Bind2 on "X", "X"
// therefore runs twice for X, and NotifyAll makes 1 + 2 + 3 = 6 calls. Within a key the calls come
// in the order of binding.
TEST(TuningControl, BindingsRunAtOnceAndOnEveryChange)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText("X 2\nY 3\n"));
    std::vector<std::string> calls;
    auto record = [&calls](const std::string& strWhat) { calls.push_back(strWhat); };

    tuning.Bind1("X", [&](float x) { record("1:" + std::to_string(int(x))); });
    tuning.Bind2("X", "X", [&](float a, float b) { record("2:" + std::to_string(int(a)) + std::to_string(int(b))); });
    // "New" does not exist yet. Binding creates it with the value 0, which gives the last digit of
    // "3:230".
    tuning.Bind3("X", "Y", "New", [&](float a, float b, float c) {
        record("3:" + std::to_string(int(a)) + std::to_string(int(b)) + std::to_string(int(c)));
    });
    EXPECT_EQ((std::vector<std::string>{"1:2", "2:22", "3:230"}), calls);
    EXPECT_TRUE(tuning.HasKey("New"));

    calls.clear();
    *tuning.GetValueRef("X") = 5.0f;
    tuning.NotifyKey("X");
    EXPECT_EQ((std::vector<std::string>{"1:5", "2:55", "2:55", "3:530"}), calls);

    calls.clear();
    tuning.NotifyAll();
    EXPECT_EQ((std::vector<std::string>{"1:5", "2:55", "2:55", "3:530", "3:530", "3:530"}), calls);

    // The panel's change: the handler first, one-key bindings get the given value.
    CRecordingHandler handler;
    tuning.SetChangeHandler(&handler);
    calls.clear();
    tuning.NotifyChange("Y", 8.0f);
    EXPECT_EQ((std::vector<std::string>{"Y=8.000000"}), handler.m_Calls);
    // NotifyChange does not store the 8. The three-key binding reads its values from the tree,
    // where Y is still 3.
    EXPECT_EQ((std::vector<std::string>{"3:530"}), calls);

    calls.clear();
    // Notifying an unknown key calls nothing and does not create the key either.
    tuning.NotifyKey("Unbound");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(tuning.HasKey("Unbound"));
}

// The outer callback adds an inner one to the same key, and each new binding runs at once, so the
// count is 1 after Bind1. NotifyKey runs the outer callback, whose new binding brings it to 2, and
// the inner one from before brings it to 3. Walking the newest binding too would give 4.
TEST(TuningControl, CallbacksMayBindMoreKeys)
{
    TuningControl tuning;
    int nInner = 0;
    tuning.Bind1("Outer", [&](float) { tuning.Bind1("Outer", [&](float) { ++nInner; }); });
    EXPECT_EQ(1, nInner);
    tuning.NotifyKey("Outer");
    // The binding made during the walk is not walked again in the same pass.
    EXPECT_EQ(3, nInner);
}

// A redirect takes the bindings of each matching key to the key built from the replacement, calls
// them at once with the value there and disables the old leaf. Keys that do not match, such as the
// one for Grass, keep their bindings.
TEST(TuningControl, RedirectMovesOneKeyBindings)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText("BumpMaterials.Rock.Shininess 7\n"));
    float fShininess = 0.0f, fOther = 0.0f;
    tuning.Bind1("Scene.Materials.Bump_Rock_01.Shininess", [&](float v) { fShininess = v; });
    tuning.Bind1("Scene.Materials.Grass.Shininess", [&](float v) { fOther = v; });
    EXPECT_EQ(0.0f, fShininess);

    tuning.AddRedirect("Nothing\\.Matches", "X");
    EXPECT_FALSE(tuning.GetLeaf("Scene.Materials.Bump_Rock_01.Shininess").IsDisabled());

    // The lazy first group stops at the next underscore and takes "Rock"; the second takes
    // "Shininess". The new key is BumpMaterials.Rock.Shininess, which was loaded with 7.
    tuning.AddRedirect(".*Materials\\.[Bb]ump_(.+?)_.+\\.(.+)", "BumpMaterials.\\1.\\2");
    EXPECT_EQ(7.0f, fShininess);
    EXPECT_TRUE(tuning.GetLeaf("Scene.Materials.Bump_Rock_01.Shininess").IsDisabled());
    EXPECT_FALSE(tuning.GetLeaf("Scene.Materials.Grass.Shininess").IsDisabled());

    tuning.NotifyChange("BumpMaterials.Rock.Shininess", 9.0f);
    EXPECT_EQ(9.0f, fShininess);
    fShininess = 0.0f;
    // The old key has no binding left, so the zero set just before must survive.
    tuning.NotifyKey("Scene.Materials.Bump_Rock_01.Shininess");
    EXPECT_EQ(0.0f, fShininess);
    EXPECT_EQ(0.0f, fOther);
}

// "&" stands for the whole match and a backslash with a digit for that group. On "Ab_7" group 1 is
// "Ab" and group 2 is "7", so the second form gives "R.7.Ab". The backslashes are doubled only for
// the C++ literal.
TEST(TuningControl, RedirectReplacementForms)
{
    struct
    {
        const char* pszReplacement;
        const char* pszKey;
    } cases[] = {
        {"R.&", "R.Ab_7"},
        {"R.\\2.\\1", "R.7.Ab"},
        {"R.\\9x", "R.x"},       // a group that does not exist inserts nothing
        {"R.\\&\\q", "R.&q"},    // an escaped character is copied
        {"R.end\\", "R.end"},    // a last backslash ends the text
    };
    for (const auto& c : cases)
    {
        TuningControl tuning;
        float fSeen = 0.0f;
        tuning.Bind1("Ab_7", [&](float v) { fSeen = v; });
        tuning.AddRedirect("(Ab)_(\\d)", c.pszReplacement);
        EXPECT_TRUE(tuning.HasKey(c.pszKey)) << c.pszReplacement;
        *tuning.GetValueRef(c.pszKey) = 4.0f;
        // The existence of the key is not enough: the callback must have moved there, so it has to
        // see the 4 written to the new key.
        tuning.NotifyKey(c.pszKey);
        EXPECT_EQ(4.0f, fSeen) << c.pszReplacement;
    }
}

// Here the old and the new key are the same, so disabling the old leaf would switch off the target
// as well. The redirect still calls the binding once more (2), and the final count of 3 shows that
// it is filed once, not twice.
TEST(TuningControl, RedirectToTheSameKeyKeepsTheBinding)
{
    TuningControl tuning;
    int nCalls = 0;
    tuning.Bind1("Same", [&](float) { ++nCalls; });
    tuning.AddRedirect("Same", "&");
    EXPECT_EQ(2, nCalls);
    EXPECT_FALSE(tuning.GetLeaf("Same").IsDisabled());
    tuning.NotifyKey("Same");
    EXPECT_EQ(3, nCalls);
}

TEST(TuningControl, BadRedirectPatternIsLoggedAndIgnored)
{
    TuningControl tuning;
    CCapturedLog log;
    tuning.AddRedirect("(unclosed", "X");
    EXPECT_NE(std::string::npos, log.Text().find("Error: tuning redirect \"(unclosed\""));
}

// A failed load still leaves a usable outline: the root is open and selected, so the cursor has a
// node to stand on.
TEST(TuningControl, LoadWithoutTheResourceOpensTheRoot)
{
    // This test program carries no tuning file.
    TuningControl tuning;
    EXPECT_FALSE(tuning.LoadControlFile());
    EXPECT_TRUE(tuning.GetRoot().m_bExpanded);
    EXPECT_EQ(static_cast<TuningControl::CNode*>(&tuning.GetRoot()), tuning.GetSelectedNode());
}

// Outline of "A.B.X 1, A.Y[] 1; 2, C 3" with A open: root, A, B, Y, C.
class TuningOutlineTest : public testing::Test
{
protected:
    // The % line opens branch A. Within a branch the child branches come before the leaves, which
    // puts B above Y and C last. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_Tuning.LoadControlText("A.B.X 1\nA.Y[] 1; 2\nC 3\n%A\n"));
    }

    // A value index of -1 means the heading line of an array; 0 and up mean a value, and a plain
    // leaf has its single value at 0.
    int FindLine(const TuningControl::KeySegments& segments, int nValueIndex)
    {
        return m_Tuning.GetRoot().FindLine(segments, nValueIndex);
    }

    TuningControl m_Tuning;
};

// Lines count from 0 at the root: A is 1, B 2, Y 3 and C 4. Opening Y adds a line for each of its
// two values, 4 and 5, which moves C to 6 and the total to 7. Asking for a line past the end gives
// a null node.
TEST_F(TuningOutlineTest, LinesFollowOpenBranchesAndArrays)
{
    TuningControl::CBranch& root = m_Tuning.GetRoot();
    EXPECT_EQ(5, root.GetLineCount());
    EXPECT_EQ("A.Y", root.GetLine(3, "").strKey);
    EXPECT_EQ(-1, root.GetLine(3, "").nValueIndex);
    EXPECT_EQ(nullptr, root.GetLine(5, "").pNode);

    // B is collapsed: only the lines shown above X count (root, A, B).
    EXPECT_EQ(3, FindLine({"A", "B", "X"}, 0));
    EXPECT_EQ(3, FindLine({"A", "Y"}, -1));
    EXPECT_EQ(4, FindLine({"C"}, 0));
    EXPECT_EQ(0, FindLine({"Missing"}, 0));

    m_Tuning.GetLeaf("A.Y").SetExpanded(true);
    EXPECT_EQ(7, root.GetLineCount());
    EXPECT_EQ(5, FindLine({"A", "Y"}, 1));
    EXPECT_EQ(1, root.GetLine(5, "").nValueIndex);
    EXPECT_EQ(6, FindLine({"C"}, 0));

    m_Tuning.GetLeaf("C").Disable();
    // A disabled leaf has no line and reports a negative number, unlike a missing key, which
    // reports 0, the line of the root.
    EXPECT_LT(FindLine({"C"}, 0), 0);
    EXPECT_EQ(6, root.GetLineCount());
}

TEST_F(TuningOutlineTest, EmptyBranchIsDisabledAndHidden)
{
    TuningControl::CBranch& root = m_Tuning.GetRoot();
    // Builds the pair in place with a default-constructed branch, so no finished CBranch has to be
    // copied or moved into the container.
    root.m_Branches.emplace_back(std::piecewise_construct, std::forward_as_tuple("Empty"), std::forward_as_tuple());
    TuningControl::CBranch& empty = root.m_Branches.back().second;
    EXPECT_TRUE(empty.IsDisabled());
    EXPECT_FALSE(empty.IsVisible());
    EXPECT_EQ(0, empty.GetLineCount());
    EXPECT_EQ(5, root.GetLineCount());

    // Disabling every leaf of a branch hides it; the fixed-open root stays.
    root.FindChildBranch("A")->Disable();
    root.FindChildLeaf("C")->Disable();
    EXPECT_TRUE(root.FindChildBranch("A")->IsDisabled());
    EXPECT_FALSE(root.IsDisabled());
    EXPECT_EQ(1, root.GetLineCount());
}

// The filter opens branches through marks of its own, so A counts as expanded although it was
// closed by hand just before. The marks of the previous filter are cleared before each new one is
// applied.
TEST_F(TuningOutlineTest, FilterShowsMatchingLeavesWithTheirBranchesOpen)
{
    TuningControl::CBranch& root = m_Tuning.GetRoot();
    root.FindChildBranch("A")->SetExpanded(false);
    root.ClearFilterMarks();
    root.ApplyFilter({"X"});
    EXPECT_TRUE(root.FindChildBranch("A")->IsExpanded());
    EXPECT_TRUE(root.FindChildBranch("A")->FindChildBranch("B")->m_bFilterOpen);
    EXPECT_FALSE(root.FindChildLeaf("C")->IsVisible());
    EXPECT_EQ(4, root.GetLineCount());  // root, A, B, X

    // A segment matching a branch shows that branch whole.
    root.ClearFilterMarks();
    root.ApplyFilter({"B"});
    // X is visible here because its branch matched, not its own name. Y lies in A, which is shown
    // only as the way to B.
    EXPECT_TRUE(root.FindChildBranch("A")->FindChildBranch("B")->FindChildLeaf("X")->IsVisible());
    EXPECT_FALSE(root.FindChildBranch("A")->FindChildLeaf("Y")->IsVisible());

    // No segments: everything visible again; closing a branch drops the marks.
    root.ClearFilterMarks();
    root.ApplyFilter({});
    EXPECT_TRUE(root.FindChildLeaf("C")->IsVisible());
    root.SetExpandedAll(false);
    EXPECT_TRUE(root.m_bExpanded);
    // Root, A and C. The root ignores the request to close, as otherwise the whole outline would
    // shrink to one line.
    EXPECT_EQ(3, root.GetLineCount());
}

// Moves are cut to the existing lines, here 0 to 4, so a large step lands on the first or last
// line. Selecting a new node clears the mark on the previous one.
TEST_F(TuningOutlineTest, CursorMovesWithinTheOutline)
{
    m_Tuning.MoveCursor(-3);
    EXPECT_EQ(0, m_Tuning.GetCursorLine());
    m_Tuning.MoveCursor(100);
    EXPECT_EQ(4, m_Tuning.GetCursorLine());
    EXPECT_EQ("C", m_Tuning.GetCursorPath());
    EXPECT_TRUE(m_Tuning.GetLeaf("C").m_bSelected);

    m_Tuning.SelectPath({"A", "B", "X"}, 0);
    EXPECT_EQ("A.B.X", m_Tuning.GetCursorPath());
    EXPECT_FALSE(m_Tuning.GetLeaf("C").m_bSelected);

    // A path that is not in the tree puts the cursor on the root, whose own path is the empty
    // text.
    m_Tuning.SelectPath({"Hidden"}, 0);
    EXPECT_EQ(0, m_Tuning.GetCursorLine());
    EXPECT_EQ("", m_Tuning.GetCursorPath());
}
}
