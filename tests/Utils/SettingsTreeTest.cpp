// The settings tree: path lookup, and loading from Wine's real registry.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "RegistryKeyFixture.h"
#include "Utils/Log.h"
#include "Utils/SettingsTree.h"

// Exercises SettingsTree in two ways: the first tests build entries in memory through GetNode
// paths, the later ones store text under a registry key and call LoadFromRegistry on a tree that
// already holds defaults. GetNode returns a reference into the tree and makes absent parts as it
// goes, so it serves both to write and to read, while Contains asks about a path without creating
// it. Defaults must be set before the load, since loaded values replace them and skipped values
// must leave them standing.
TEST(SettingsTree, GetNodeCreatesWhatIsMissing)
{
    SettingsTree tree;
    SettingsEntry& entry = tree.GetNode("Monitors/Second/Width");
    EXPECT_EQ(entry.GetKind(), SettingsEntry::KIND_UNDEFINED);
    EXPECT_TRUE(tree.Contains("Monitors", SettingsEntry::KIND_SUBTREE));
    EXPECT_TRUE(tree.Contains("Monitors/Second", SettingsEntry::KIND_SUBTREE));
    EXPECT_TRUE(tree.Contains("Monitors/Second/Width", SettingsEntry::KIND_UNDEFINED));

    // Assigning through the reference changes the entry inside the tree, so the lookup below must
    // give the same address and read 800.
    entry = SettingsEntry(800);
    EXPECT_EQ(&tree.GetNode("Monitors/Second/Width"), &entry);
    EXPECT_EQ(tree.GetNode("Monitors/Second/Width").GetInt(), 800);
    // Backslashes are ordinary characters.
    tree.GetNode("a\\b") = SettingsEntry("text");
    EXPECT_TRUE(tree.Contains("a\\b", SettingsEntry::KIND_STRING));
}

TEST(SettingsTree, PathsThroughValuesThrowOrAreNotContained)
{
    SettingsTree tree;
    tree.GetNode("ShowFPS") = SettingsEntry(1);
    // ShowFPS holds a number, so the path cannot go below it: GetNode throws instead of turning
    // the value into a subtree, while Contains just answers false.
    EXPECT_THROW(tree.GetNode("ShowFPS/Child"), Node::KeyNotFound);
    EXPECT_FALSE(tree.Contains("ShowFPS/Child", SettingsEntry::KIND_UNDEFINED));
    EXPECT_FALSE(tree.Contains("Missing/Child", SettingsEntry::KIND_UNDEFINED));
    // An absent entry is not the same as an undefined one: nothing named Missing exists, so even
    // KIND_UNDEFINED gives false, and asking must not create it.
    EXPECT_FALSE(tree.Contains("Missing", SettingsEntry::KIND_UNDEFINED));
    EXPECT_EQ(tree.GetEntries().size(), 1u);
    EXPECT_EQ(tree.GetNode("ShowFPS").GetInt(), 1);
}

TEST(SettingsTree, GetNodeOrFallsBackFromUndefinedEntries)
{
    SettingsTree tree;
    tree.GetNode("ModeWidth") = SettingsEntry(1024);
    EXPECT_EQ(tree.GetNodeOr("ModeWidth1", "ModeWidth").GetInt(), 1024);
    // Looking up ModeWidth1 created it as an undefined entry, and that is what made the call fall
    // back to 1024.
    EXPECT_TRUE(tree.Contains("ModeWidth1", SettingsEntry::KIND_UNDEFINED));

    tree.GetNode("ModeWidth1") = SettingsEntry(800);
    EXPECT_EQ(tree.GetNodeOr("ModeWidth1", "ModeWidth").GetInt(), 800);
    // An entry of another kind is defined: no fall-back.
    tree.GetNode("ModeWidth2") = SettingsEntry("wide");
    EXPECT_EQ(tree.GetNodeOr("ModeWidth2", "ModeWidth").GetKind(), SettingsEntry::KIND_STRING);
}

TEST(SettingsEntry, ValuesOfOtherKindsReadAsZeroOrEmpty)
{
    SettingsEntry text("abc");
    EXPECT_EQ(text.GetInt(), 0);
    EXPECT_EQ(text.GetFloat(), 0.0f);
    EXPECT_EQ(text.GetString(), "abc");
    SettingsEntry number(2.5);
    EXPECT_EQ(number.GetKind(), SettingsEntry::KIND_FLOAT);
    EXPECT_EQ(number.GetFloat(), 2.5f);
    EXPECT_EQ(number.GetString(), "");
    EXPECT_EQ(number.GetSubtree(), nullptr);

    // Copies of subtrees are deep.
    SettingsTree tree;
    tree.GetNode("Sub/Value") = SettingsEntry(5);
    SettingsTree copy = tree;
    copy.GetNode("Sub/Value") = SettingsEntry(6);
    // With shared children this would read 6, the value written through the copy.
    EXPECT_EQ(tree.GetNode("Sub/Value").GetInt(), 5);
    EXPECT_EQ(copy.GetNode("Sub/Value").GetInt(), 6);
}

using SettingsTreeRegistry = RegistryKeyFixture;

// One stored text and what the getters must give after the load. The test calls GetFloat, GetInt
// and GetString on every row, so fields that do not belong to nKind hold 0 or an empty text.
struct LoadCase
{
    // Serves as registry value name, tree path and suffix of the test name, so it must be unique
    // in the list and made of letters and digits.
    const char* pszName;
    // A std::string rather than a C string, because StoredWithZero has a zero byte inside its
    // length.
    std::string strStored;
    int nKind;
    float fFloat;
    int nInt;
    const char* pszText;
};

class SettingsTreeLoadValue : public RegistryKeyFixture, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(SettingsTreeLoadValue, ParsesTheTextForm)
{
    const LoadCase& c = GetParam();
    SettingsTree tree;
    // No row stores -7, so reading -7 afterwards proves that the stored text was skipped.
    tree.GetNode(c.pszName) = SettingsEntry(-7);
    // A valid number of each kind (enumerated first), so that a bad one cannot
    // borrow it.
    SetText("0Float", "1: 7.5");
    SetText("0Int", "2: 99");
    SetText(c.pszName, c.strStored);
    // True says that the key was read, not that its values were usable: rows with bad text must
    // pass this line too.
    ASSERT_TRUE(tree.LoadFromRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    SettingsEntry& entry = tree.GetNode(c.pszName);
    EXPECT_EQ(entry.GetKind(), c.nKind);
    EXPECT_EQ(entry.GetFloat(), c.fFloat);
    EXPECT_EQ(entry.GetInt(), c.nInt);
    EXPECT_EQ(entry.GetString(), c.pszText);
}

// A stored text is a kind digit, a colon, one blank and the value: 1 is a float, 2 an int, 3 a
// text. Ints take C prefixes, so 0x1F gives 31 and 017 gives 15; a text ends at a tab but keeps
// trailing blanks. A number outside the int range is skipped, not cut down: 0x100000000 cut to 32
// bits would read as 0, and 99999999999 as 1215752191, yet both rows must keep -7.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsTreeLoadValue,
    ::testing::Values(LoadCase{"Int", "2: 1", SettingsEntry::KIND_INT, 0.0f, 1, ""},
                      LoadCase{"Negative", "2: -5", SettingsEntry::KIND_INT, 0.0f, -5, ""},
                      LoadCase{"Hex", "2: 0x1F", SettingsEntry::KIND_INT, 0.0f, 31, ""},
                      LoadCase{"Octal", "2: 017", SettingsEntry::KIND_INT, 0.0f, 15, ""},
                      LoadCase{"Float", "1: 2.5", SettingsEntry::KIND_FLOAT, 2.5f, 0, ""},
                      LoadCase{"FloatSixDecimals", "1: -0.500000", SettingsEntry::KIND_FLOAT, -0.5f, 0, ""},
                      LoadCase{"Text", "3: de", SettingsEntry::KIND_STRING, 0.0f, 0, "de"},
                      LoadCase{"TextWithTab", "3: before\tafter", SettingsEntry::KIND_STRING, 0.0f, 0, "before"},
                      LoadCase{"TextWithBlanks", "3: a b ", SettingsEntry::KIND_STRING, 0.0f, 0, "a b "},
                      LoadCase{"EmptyText", "3: ", SettingsEntry::KIND_STRING, 0.0f, 0, ""},
                      LoadCase{"StoredWithZero", std::string("2: 12\0", 6), SettingsEntry::KIND_INT, 0.0f, 12, ""},
                      // ignored: the default stays
                      LoadCase{"KindFour", "4: 1", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"NoPrefix", "hello", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"NoBlank", "2:5", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"TooLong", "3: " + std::string(3000, 'x'), SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      // not numbers: skipped, the default stays
                      LoadCase{"BadFloat", "1: abc", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"BadInt", "2: zz", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"EmptyInt", "2: ", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      // numbers their kind cannot hold: skipped, the default stays
                      LoadCase{"IntLimit", "2: 2147483647", SettingsEntry::KIND_INT, 0.0f, 2147483647, ""},
                      LoadCase{"NegativeIntLimit", "2: -2147483648", SettingsEntry::KIND_INT, 0.0f, INT32_MIN, ""},
                      LoadCase{"PastTheInts", "2: 2147483648", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"FarPastTheInts", "2: 99999999999", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"FarBelowTheInts", "2: -99999999999", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"PastTheIntsInHex", "2: 0x100000000", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"InfiniteFloat", "1: 1e999", SettingsEntry::KIND_INT, 0.0f, -7, ""},
                      LoadCase{"UndefinedFloat", "1: nan", SettingsEntry::KIND_INT, 0.0f, -7, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.pszName; });

TEST_F(SettingsTreeRegistry, LoadsOverDefaultsAndKeepsTheRest)
{
    SettingsTree tree;
    tree.GetNode("ShowFPS") = SettingsEntry(0);
    tree.GetNode("Kept") = SettingsEntry(3);
    SetText("ShowFPS", "2: 1");
    SetText("Added", "3: new");
    DWORD dwValue = 1;
    // Four raw bytes of type REG_DWORD, not text: the loader must pass over the value without
    // leaving even an undefined entry, so the checks at the end ask for both kinds.
    SetRawValue("Dword", REG_DWORD, &dwValue, sizeof(dwValue));
    ASSERT_TRUE(tree.LoadFromRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    EXPECT_EQ(tree.GetNode("ShowFPS").GetInt(), 1);
    EXPECT_EQ(tree.GetNode("Kept").GetInt(), 3);
    EXPECT_EQ(tree.GetNode("Added").GetString(), "new");
    EXPECT_FALSE(tree.Contains("Dword", SettingsEntry::KIND_INT));
    EXPECT_FALSE(tree.Contains("Dword", SettingsEntry::KIND_UNDEFINED));
}

TEST_F(SettingsTreeRegistry, SubkeysAndSlashNamesLoadAsPaths)
{
    SettingsTree tree;
    tree.GetNode("Monitors") = SettingsEntry(1); // a leaf that the subkey replaces
    // The last argument puts the value in a subkey, and each subkey becomes a subtree of the same
    // name.
    SetText("Width", "2: 800", false, "Monitors");
    SetText("Deep", "3: inner", false, "Monitors\\Second");
    // A slash is an ordinary character in a registry value name, but the tree reads it as a
    // separator, so this makes the entry Value under Group.
    SetText("Group/Value", "2: 4");
    ASSERT_TRUE(tree.LoadFromRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    EXPECT_EQ(tree.GetNode("Monitors/Width").GetInt(), 800);
    EXPECT_EQ(tree.GetNode("Monitors/Second/Deep").GetString(), "inner");
    EXPECT_EQ(tree.GetNode("Group/Value").GetInt(), 4);
}

TEST_F(SettingsTreeRegistry, NamesThroughValuesAndBadNumbersAreSkippedAndLogged)
{
    SettingsTree tree;
    tree.GetNode("Quality") = SettingsEntry(2);
    tree.GetNode("Gamma") = SettingsEntry(1.0f);
    SetText("Quality/Child", "2: 5");
    SetText("Gamma", "1: bright");
    SetText("Other", "2: 6");
    SetText("Huge", "2: 99999999999");
    // Three of the four values are refused, yet the load goes on and returns true; Other still
    // arrives as 6.
    ASSERT_TRUE(tree.LoadFromRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    EXPECT_EQ(tree.GetNode("Quality").GetInt(), 2);
    EXPECT_EQ(tree.GetNode("Gamma").GetFloat(), 1.0f);
    EXPECT_EQ(tree.GetNode("Other").GetInt(), 6);
    std::string strLog = g_Log.GetText();
    EXPECT_NE(strLog.find("Warning: Settings value \"Quality/Child\" lies under a value that is not a subtree, skipped\n"),
              std::string::npos);
    EXPECT_NE(strLog.find("Warning: Settings value \"Gamma\" is not a number (\"bright\"), skipped\n"),
              std::string::npos);
    // Text that is no number and a number too large for an int get different messages, each
    // quoting the stored value without its kind prefix.
    EXPECT_NE(strLog.find("Warning: Settings value \"Huge\" does not fit its kind (\"99999999999\"), skipped\n"),
              std::string::npos);
}

TEST_F(SettingsTreeRegistry, MissingKeyLeavesTheTree)
{
    SettingsTree tree;
    tree.GetNode("ShowFPS") = SettingsEntry(0);
    EXPECT_FALSE(tree.LoadFromRegistry(HKEY_CURRENT_USER, m_strKeyPath + "\\Missing"));
    EXPECT_EQ(tree.GetEntries().size(), 1u);
    EXPECT_EQ(tree.GetNode("ShowFPS").GetInt(), 0);
}
