// The tuning file: the line grammar and its messages, the built-in file,
// saving with backups and reading a saved file back.
#include <gtest/gtest.h>

#include <limits>

#include <windows.h>

#include "TempFolder.h"
#include "TuningTestHelpers.h"

namespace
{
// Tests how TuningControl turns text into a tree of branches and leaves and writes it back.
// LoadControlText reads line after line: a dotted key makes branches down to a leaf with values,
// step, range and named candidates, while other line forms open nodes or place the cursor.
// CCapturedLog is made before a load so that its messages can be checked. The save tests go the
// full circle through a temporary folder, and there GetValueRef does more than read: a key nobody
// has asked for through it is saved switched off.
const char kNotAnArray[] = "Ошибка файла настроек: невекторный параметр содержит более одного значения.\n";
const char kRepeatedKeyA[] = "ошибка файла настроек: неуникальное имя параметра ...A\n";

struct LineCase
{
    const char* pszLine;
    // False means that the line stopped the load; a line whose tail is refused with a message
    // still counts as parsed.
    bool bParsed;
    // Expected log text (empty: nothing logged).
    const char* pszLog;
    // Key of the leaf the line makes and its written form (empty: no leaf).
    const char* pszKey;
    // Values and steps are written with ten decimals from a float, so a step of 0.1 comes out as
    // 0.1000000015.
    const char* pszWritten;
};

// Each row is loaded into an empty tree. A bad value fails the line, but a bad tail is just logged
// and the value read before it stays: A 1 xyz keeps A at 1. Steps become powers of ten: 0.05 is
// written as 0.1, and 50 as 10. A # in front keeps the key but marks it as switched off; a line
// starting with a semicolon, slash or backslash is a comment. Reported columns widen a tab, so a
// leading one moves column 4 to 8.
const LineCase kLineCases[] = {
    {"A 1", true, "", "A", "A 1.0000000000"},
    {"A.B[] 1; 2; 3 0.1 <0, 10> {Low = 1} {High = 3}", true, "", "A.B",
     "A.B[] 1.0000000000; 2.0000000000; 3.0000000000 0.1000000015 <0.0000000000, 10.0000000000> "
     "{Low = 1.000000} {High = 3.000000}"},
    {"A inf", true, "", "A", "A 0.0000000000"},
    {"A -inf", false, "", "", ""},
    {"A nan", false, "", "", ""},
    {"A 1 <, 5>", true, "", "A", "A 1.0000000000 <, 5.0000000000>"},
    {"A 1 <,>", true, "", "A", "A 1.0000000000"},
    {"A 1 < -2 , 3 >", true, "", "A", "A 1.0000000000 <-2.0000000000, 3.0000000000>"},
    {"A 3 (int)", true, "", "A", "A 3.0000000000 (int)"},
    {"A 3 (5)", true, "", "A", "A 3.0000000000 (5)"},
    {"A 2 (bool)", true, "", "A", "A 2.0000000000 (bool)"},
    {"A 3 (int) (5)", true, "Get : Error: Expected command or object tag [Line: 1; Column: 10]\n", "A",
     "A 3.0000000000 (int)"},
    {"A 1 (foo)", true, "Ошибка файла настроек: неизвестный тип параметра: foo \n", "A", "A 1.0000000000"},
    {"A 1 (foo", true,
     "Ошибка файла настроек: неизвестный тип параметра: foo \n"
     "Get : Error: Expected command or object tag [Line: 1; Column: 4]\n",
     "A", "A 1.0000000000"},
    {"A 1 xyz", true, "Get : Error: Expected command or object tag [Line: 1; Column: 4]\n", "A", "A 1.0000000000"},
    {"\tA 1 xyz", true, "Get : Error: Expected command or object tag [Line: 1; Column: 8]\n", "A",
     "A 1.0000000000"},
    {"A 1 {0x = 1}", true, "Get : Error: Expected command or object tag [Line: 1; Column: 4]\n", "A",
     "A 1.0000000000"},
    {"A 1 \r", true, "", "A", "A 1.0000000000"},
    {"A 0.5 0.05", true, "", "A", "A 0.5000000000 0.1000000015"},
    {"A 1 0.01", true, "", "A", "A 1.0000000000 0.0099999998"},
    {"A 1 50", true, "", "A", "A 1.0000000000 10.0000000000"},
    {"A 1 -5", true, "", "A", "A 1.0000000000"},
    {"A 1 5. .5", true, "Get : Error: Expected command or object tag [Line: 1; Column: 7]\n", "A",
     "A 1.0000000000"},
    {"A +2e1", true, "", "A", "A 20.0000000000"},
    {"A 7 0.1 (int)", true, "", "A", "A 7.0000000000 (int)"},
    {"#A 1", true, "", "A", "#A 1.0000000000"},
    {"  # A 1", true, "", "A", "#A 1.0000000000"},
    {"# two words", false, "", "", ""},
    {"A", false, "", "", ""},
    {"   ", false, "", "", ""},
    {"()", false, "", "", ""},
    {"; comment", true, "", "", ""},
    {"/ comment", true, "", "", ""},
    {"  \\ comment", true, "", "", ""},
    {"// A 1", true, "", "", ""},
    {"", true, "", "", ""},
    {"\r", true, "", "", ""},
    {"Planets.0.Size 1", true, "", "Planets.0.Size", "Planets.0.Size 1.0000000000"},
    {"A[] 1", true, "", "A", "A[] 1.0000000000"},
    // A step too small to count is no step.
    {"A 1 1e-20", true, "", "A", "A 1.0000000000"},
    // Keys deeper than the tree takes are skipped: 64 parts are fine, 65 are not.
    {"A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A."
     "A.A.A.A.A.A.A.B 1",
     true, "", "A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A."
               "A.A.A.A.A.A.A.A.A.A.A.B",
     "A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A."
     "A.A.A.A.A.A.A.B 1.0000000000"},
    {"A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A.A."
     "A.A.A.A.A.A.A.A.B 1",
     true, "Error: a tuning key of 65 parts is deeper than 64 levels; the line is skipped\n", "", ""},
};

class TuningLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(TuningLineTest, LineGivesLeafAndMessages)
{
    const LineCase& c = GetParam();
    TuningControl tuning;
    CCapturedLog log;

    EXPECT_EQ(c.bParsed, tuning.LoadControlText(c.pszLine));
    EXPECT_EQ(c.pszLog, log.Text());
    // An empty key means that the line must leave nothing: no leaf, and no branches made on the
    // way to one.
    if (*c.pszKey)
    {
        ASSERT_TRUE(tuning.HasKey(c.pszKey));
        EXPECT_EQ(c.pszWritten, WrittenLine(tuning.GetLeaf(c.pszKey), c.pszKey));
    }
    else
    {
        EXPECT_TRUE(tuning.GetRoot().m_Branches.empty());
        EXPECT_TRUE(tuning.GetRoot().m_Leaves.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, TuningLineTest, testing::ValuesIn(kLineCases));

TEST(TuningFile, ExtraValuesOfAPlainKeyAreDroppedWithAMessageEach)
{
    TuningControl tuning;
    CCapturedLog log;
    EXPECT_TRUE(tuning.LoadControlText("A 1; 2; 3"));
    EXPECT_EQ(2u, CountOccurrences(log.Text(), kNotAnArray));
    // A plain key has one place for a value, and the last one read stays: 3, not 1.
    EXPECT_EQ(3.0f, *tuning.GetValueRef("A"));
}

TEST(TuningFile, NumbersBeyondAFloatKeepTheLargestOfTheirSign)
{
    // Nothing of the line is lost to a float's infinity; the step keeps
    // within its bounds.
    TuningControl tuning;
    CCapturedLog log;
    // A float ends near 3.4e38, so each of the large numbers would turn into infinity. Key B on
    // the next line shows that the load went on after them.
    ASSERT_TRUE(tuning.LoadControlText("A[] 1e39; -1e39 1e50 <-1e40, 1e40> {Big = 1e39}\nB 2\n"));
    EXPECT_EQ("", log.Text());
    const float fLargest = std::numeric_limits<float>::max();
    TuningControl::CLeaf& leaf = tuning.GetLeaf("A");
    ASSERT_EQ(2u, leaf.GetValueCount());
    EXPECT_EQ(fLargest, leaf.GetValue(0).m_fValue);
    EXPECT_EQ(-fLargest, leaf.GetValue(1).m_fValue);
    EXPECT_EQ(TuningControl::CValueDesc::kMaxStepExponent, leaf.m_Desc.m_nStepExponent);
    EXPECT_EQ(-fLargest, leaf.m_Desc.m_fMinimum);
    EXPECT_EQ(fLargest, leaf.m_Desc.m_fMaximum);
    ASSERT_EQ(1u, leaf.m_Desc.m_Candidates.size());
    EXPECT_EQ(fLargest, leaf.m_Desc.m_Candidates[0].fValue);
    EXPECT_EQ(2.0f, *tuning.GetValueRef("B"));
}

TEST(TuningFile, FirstFailingLineStopsTheLoad)
{
    TuningControl tuning;
    // B's value is refused, so the load returns false at that line: A, read before it, stays in
    // the tree and C is never reached.
    EXPECT_FALSE(tuning.LoadControlText("A 1\r\nB -inf\r\nC 3\r\n"));
    EXPECT_TRUE(tuning.HasKey("A"));
    EXPECT_FALSE(tuning.HasKey("B"));
    EXPECT_FALSE(tuning.HasKey("C"));
}

TEST(TuningFile, LaterLineReplacesKeyAndNamesMayBeLeafAndBranch)
{
    TuningControl tuning;
    CCapturedLog log;
    // The last line replaces the leaf A as a whole: value 4 and step 0.1 come in, and the (int) of
    // the first line is gone. A.B needs a branch A, which lives beside the leaf of the same name
    // and is not touched.
    EXPECT_TRUE(tuning.LoadControlText("A 1 (int)\nA.B 2\nA 4 0.1\n"));
    EXPECT_EQ(kRepeatedKeyA, log.Text());
    EXPECT_EQ("A 4.0000000000 0.1000000015", WrittenLine(tuning.GetLeaf("A"), "A"));
    EXPECT_EQ(2.0f, *tuning.GetValueRef("A.B"));
}

TEST(TuningFile, OpenStateAndSelectionLines)
{
    TuningControl tuning;
    // A % line opens a node and a line in round brackets puts the cursor on one; [] marks the node
    // as a list leaf. Text after the key is ignored, and keys that do not exist do not fail the
    // load.
    EXPECT_TRUE(tuning.LoadControlText("A.B.X 1\nA.C[] 1; 2\nD 3\n%A.B\n%A.C[] trailing\n%Missing.Key\n%A.Nope[]\n"
                                       "(A.C) ignored\n"));
    TuningControl::CBranch& a = *tuning.GetRoot().FindChildBranch("A");
    EXPECT_TRUE(a.FindChildBranch("B")->m_bExpanded);
    EXPECT_TRUE(a.FindChildLeaf("C")->m_bExpanded);
    // Selecting A.C opened A on the way and put the cursor on the leaf's own line.
    EXPECT_TRUE(a.m_bExpanded);
    EXPECT_EQ("A.C", tuning.GetCursorPath());
    // -1 stands for the leaf's own line; 0 and up would be one of its values.
    EXPECT_EQ(-1, tuning.GetSelectedValueIndex());
    EXPECT_EQ(static_cast<TuningControl::CNode*>(a.FindChildLeaf("C")), tuning.GetSelectedNode());
}

TEST(TuningFile, BuiltInFileLoadsWithoutMessages)
{
    TuningControl tuning;
    CCapturedLog log;
    EXPECT_TRUE(tuning.LoadControlFile());
    EXPECT_EQ("", log.Text());

    // Values the player's features rely on.
    EXPECT_EQ(0.0f, *tuning.GetValueRef("EnableControl"));
    EXPECT_EQ(0.0f, *tuning.GetValueRef("Tuning.EnableDraw"));
    EXPECT_EQ(10.0f, *tuning.GetValueRef("MipMapNumber"));
    EXPECT_EQ(-0.00001f, *tuning.GetValueRef("MultipassDepthBias"));
    // The three offsets add up to days, with 30 to a month and 24 hours to a day. 5.859375 / 24 is
    // 0.244140625, which is 125/512, and a float near 18413 moves in steps of 1/512, so the sum
    // can be compared exactly.
    EXPECT_EQ(18413.0f + 5.859375f / 24.0f, *tuning.GetValueRef("TimeOffset.Months") * 30.0f + *tuning.GetValueRef("TimeOffset.Days") +
                             *tuning.GetValueRef("TimeOffset.Hours") / 24.0f);
    EXPECT_EQ("Tuning.Colors.ActiveAdd.r 0.7900000215 0.0099999998 <0.0000000000, 1.0000000000>",
              WrittenLine(tuning.GetLeaf("Tuning.Colors.ActiveAdd.r"), "Tuning.Colors.ActiveAdd.r"));
    EXPECT_TRUE(tuning.GetLeaf("Scene.VRaySun01.AttenuationConst").IsDisabled());
    // Loading is not a change: a tree fresh from its file must not count as modified.
    EXPECT_FALSE(tuning.IsModified());
}

TEST(TuningFile, EmptyTextOpensTheRootAndSelectsIt)
{
    TuningControl tuning;
    // No line is needed for a usable tree: the root is open and holds the cursor, and its path is
    // the empty text.
    EXPECT_TRUE(tuning.LoadControlText(""));
    EXPECT_TRUE(tuning.GetRoot().m_bExpanded);
    EXPECT_EQ(static_cast<TuningControl::CNode*>(&tuning.GetRoot()), tuning.GetSelectedNode());
    EXPECT_EQ("", tuning.GetCursorPath());
}

class TuningSaveTest : public testing::Test
{
protected:
    TuningSaveTest() : m_Folder("tuning_save_"), m_strFile(m_Folder.File("values.txt")) {}

    std::string SaveAndRead(TuningControl& tuning)
    {
        EXPECT_TRUE(tuning.Save(m_strFile));
        return m_Folder.ReadFile("values.txt");
    }

    CTempFolder m_Folder;
    std::string m_strFile;
};

TEST_F(TuningSaveTest, SavedTreeLoadsBackTheSame)
{
    TuningControl original;
    ASSERT_TRUE(original.LoadControlFile());
    // Adds to the tree already loaded; the second load does not clear the first.
    ASSERT_TRUE(original.LoadControlText("Extra.List[] 1; 2.5; -3 0.1 <-5, 5> (-3) {Two = 2.5}\n"
                                         "Extra.Flag 1 (bool)\nExtra.Whole 7 10 (int)\n#Extra.Off 4\n"));
    ForEachLeaf(original.GetRoot(), "", [&](const std::string& strKey, TuningControl::CLeaf& leaf) {
        // Asking for a key through GetValueRef keeps it switched on in the saved file. Extra.Off
        // is left out so that one key makes the trip switched off.
        if (strKey != "Extra.Off")
            original.GetValueRef(strKey);
    });
    *original.GetValueRef("Glow.Width") = 512.0f;
    original.GetRoot().FindChildBranch("StarrySky")->FindChildBranch("Stars")->SetExpanded(true);
    original.GetLeaf("Extra.List").SetExpanded(true);
    TuningControl::KeySegments path = {"Extra", "List"};
    // Selects the value at index 1, but the file records just the leaf as (Extra.List), so after
    // the reload the index is -1.
    original.SelectPath(path, 1);
    ASSERT_EQ("Extra.List", original.GetCursorPath());

    std::string strSaved = SaveAndRead(original);
    EXPECT_NE(std::string::npos,
              strSaved.find("Glow.Width 512.0000000000 <1.0000000000, 4096.0000000000> (int)\r\n"));
    EXPECT_NE(std::string::npos, strSaved.find("#Extra.Off 4.0000000000\r\n"));
    EXPECT_NE(std::string::npos, strSaved.find("%StarrySky.Stars \r\n"));
    EXPECT_NE(std::string::npos, strSaved.find("%Extra.List[] \r\n"));
    EXPECT_NE(std::string::npos, strSaved.find("(Extra.List) \r\n"));

    TuningControl reloaded;
    CCapturedLog log;
    EXPECT_TRUE(reloaded.LoadControlText(strSaved));
    EXPECT_EQ("", log.Text());

    // Same keys in the same order, with the same values, descriptions and marks.
    std::vector<std::string> originalKeys, reloadedKeys;
    ForEachLeaf(original.GetRoot(), "", [&](const std::string& strKey, TuningControl::CLeaf& leaf) {
        // Key, values, description and open mark go into one text per leaf, so a single list
        // comparison also covers the order.
        originalKeys.push_back(strKey + " " + WrittenLine(leaf, strKey) + (leaf.m_bExpanded ? " open" : ""));
    });
    ForEachLeaf(reloaded.GetRoot(), "", [&](const std::string& strKey, TuningControl::CLeaf& leaf) {
        reloadedKeys.push_back(strKey + " " + WrittenLine(leaf, strKey) + (leaf.m_bExpanded ? " open" : ""));
    });
    EXPECT_EQ(originalKeys, reloadedKeys);
    EXPECT_TRUE(reloaded.GetRoot().FindChildBranch("StarrySky")->FindChildBranch("Stars")->m_bExpanded);
    EXPECT_EQ("Extra.List", reloaded.GetCursorPath());
    EXPECT_EQ(-1, reloaded.GetSelectedValueIndex());

    // And saving the reloaded tree writes the same text.
    ForEachLeaf(reloaded.GetRoot(), "", [&](const std::string& strKey, TuningControl::CLeaf&) {
        // The reloaded tree has not been asked for its keys yet. Without this loop it would save
        // them with # and the texts would differ.
        if (strKey != "Extra.Off")
            reloaded.GetValueRef(strKey);
    });
    reloaded.SelectPath(path, 1);
    EXPECT_EQ(strSaved, SaveAndRead(reloaded));
}

TEST_F(TuningSaveTest, WhatTheSaverWritesTheLoaderReads)
{
    // Every step the panel can reach, and values a feature left not finite
    // behind its pointer: the saved file loads whole, key after key.
    std::string strText;
    for (int n = TuningControl::CValueDesc::kMinStepExponent; n <= TuningControl::CValueDesc::kMaxStepExponent; ++n)
        strText += "Step" + std::to_string(n - TuningControl::CValueDesc::kMinStepExponent) + " 1\n";
    // Last stands behind the three odd values: a line such as NotANumber nan would stop the load
    // there and Last would be lost.
    strText += "Infinite 1\nNegative 1\nNotANumber 1\nLast 3\n";
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText(strText));
    for (int n = TuningControl::CValueDesc::kMinStepExponent; n <= TuningControl::CValueDesc::kMaxStepExponent; ++n)
    {
        const std::string strKey = "Step" + std::to_string(n - TuningControl::CValueDesc::kMinStepExponent);
        tuning.GetValueRef(strKey);
        tuning.GetLeaf(strKey).ChangeStepExponent(n);
    }
    *tuning.GetValueRef("Infinite") = std::numeric_limits<float>::infinity();
    *tuning.GetValueRef("Negative") = -std::numeric_limits<float>::infinity();
    *tuning.GetValueRef("NotANumber") = std::numeric_limits<float>::quiet_NaN();
    tuning.GetValueRef("Last");

    TuningControl reloaded;
    CCapturedLog log;
    EXPECT_TRUE(reloaded.LoadControlText(SaveAndRead(tuning)));
    EXPECT_EQ("", log.Text());
    for (int n = TuningControl::CValueDesc::kMinStepExponent; n <= TuningControl::CValueDesc::kMaxStepExponent; ++n)
        EXPECT_EQ(n, reloaded.GetLeaf("Step" + std::to_string(n - TuningControl::CValueDesc::kMinStepExponent))
                         .m_Desc.m_nStepExponent);
    // Infinities come back as the largest float of their sign and a NaN as 0, since none of the
    // texts inf, -inf and nan would load as the value it names.
    EXPECT_EQ(std::numeric_limits<float>::max(), *reloaded.GetValueRef("Infinite"));
    EXPECT_EQ(-std::numeric_limits<float>::max(), *reloaded.GetValueRef("Negative"));
    EXPECT_EQ(0.0f, *reloaded.GetValueRef("NotANumber"));
    EXPECT_EQ(3.0f, *reloaded.GetValueRef("Last"));
}

TEST_F(TuningSaveTest, KeysNobodyAskedForAreSavedSwitchedOff)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText("Asked 1\nNotAsked 2\n"));
    tuning.GetValueRef("Asked");
    std::string strSaved = SaveAndRead(tuning);
    // The file is compared whole: the key never asked for gets a # in front, and that mark reads
    // back as disabled.
    EXPECT_EQ("Asked 1.0000000000\r\n#NotAsked 2.0000000000\r\n", strSaved);

    TuningControl reloaded;
    ASSERT_TRUE(reloaded.LoadControlText(strSaved));
    EXPECT_FALSE(reloaded.GetLeaf("Asked").IsDisabled());
    EXPECT_TRUE(reloaded.GetLeaf("NotAsked").IsDisabled());
}

// The files move up by one: values.txt becomes bak1, bak1 becomes bak2 and so on to bak5, whose
// old text, backup 5, drops out.
TEST_F(TuningSaveTest, SaveRotatesFiveBackups)
{
    m_Folder.WriteFile("values.txt", "current");
    for (int i = 1; i <= 5; ++i)
        m_Folder.WriteFile("values.txt.bak" + std::to_string(i), "backup " + std::to_string(i));

    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText("A 1\n"));
    tuning.GetValueRef("A");
    EXPECT_EQ("A 1.0000000000\r\n", SaveAndRead(tuning));

    EXPECT_EQ("current", m_Folder.ReadFile("values.txt.bak1"));
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ("backup " + std::to_string(i - 1), m_Folder.ReadFile("values.txt.bak" + std::to_string(i)));
    // Save writes to values.txt.tmp first and moves it into place, so after success no such file
    // may remain.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m_Folder.File("values.txt.tmp").c_str()));
}

TEST_F(TuningSaveTest, SaveFailsWhenNothingCanBeWritten)
{
    m_Folder.WriteFile("values.txt", "current");
    TuningControl tuning;
    // The folder in this path does not exist and Save does not make it, so nothing can be written
    // and the answer is false.
    EXPECT_FALSE(tuning.Save(m_Folder.File("missing\\values.txt")));
    EXPECT_EQ("current", m_Folder.ReadFile("values.txt"));
}

TEST_F(TuningSaveTest, FileThatCannotBeReplacedIsReportedAndTheNewTextKept)
{
    m_Folder.WriteFile("values.txt", "current");
    // Held open without delete sharing, the old file can be neither moved to
    // the first backup nor replaced.
    HANDLE hHeld = CreateFileA(m_strFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);

    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlText("A 1\n"));
    tuning.GetValueRef("A");
    CCapturedLog log;
    EXPECT_FALSE(tuning.Save(m_strFile));
    // Closed before the checks, since while the handle is open the temporary folder could not
    // delete the file.
    CloseHandle(hHeld);

    EXPECT_NE(std::string::npos, log.Text().find("Error: could not replace the tuning file"));
    EXPECT_EQ("current", m_Folder.ReadFile("values.txt"));
    // The new text stays in values.txt.tmp, so the changes survive a failed replacement.
    EXPECT_EQ("A 1.0000000000\r\n", m_Folder.ReadFile("values.txt.tmp"));
}
}
