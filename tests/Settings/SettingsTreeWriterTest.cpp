// The settings tree's registry writer, against Wine's registry: the stored
// text forms byte for byte, what is left alone, subtrees, failures, and the
// round trip through the reader the player uses.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "RegistryKeyFixture.h"
#include "Utils/SettingsTree.h"

using SettingsTreeWriter = RegistryKeyFixture;

namespace
{
// The zero is added as a one-character string with an explicit length; appending the literal "\0"
// would add nothing, since it reads as an empty C string. "2: 80" thus becomes six bytes.
std::string WithZero(const std::string& text)
{
    return text + std::string(1, '\0');
}

// The characters the registry holds for a value, counted exactly: the ANSI
// query adds a terminating zero that is not stored, the wide one does not.
std::wstring StoredCharacters(const std::string& strKeyPath, const wchar_t* pszName)
{
    // Copies each char into a wide one, which keeps the path intact only while it is plain ASCII.
    std::wstring keyPath(strKeyPath.begin(), strKeyPath.end());
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return L"<no key>";
    // A value longer than 256 characters makes the query fail with ERROR_MORE_DATA, so it also
    // comes back as "<no value>". Use this helper for short values.
    wchar_t buffer[256];
    DWORD dwSize = sizeof(buffer);
    LONG nResult = RegQueryValueExW(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &dwSize);
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS)
        return L"<no value>";
    // dwSize is in bytes, and building the string by length keeps the stored zero. "2: 80" takes
    // 12 bytes and gives 6 characters.
    return std::wstring(buffer, dwSize / sizeof(wchar_t));
}
} // namespace

TEST_F(SettingsTreeWriter, StoresEachKindAsTextWithItsZeroByte)
{
    SettingsTree tree;
    tree.GetNode("Half") = SettingsEntry(0.5f);
    tree.GetNode("Negative") = SettingsEntry(-2.5f);
    tree.GetNode("Volume") = SettingsEntry(80);
    tree.GetNode("Offset") = SettingsEntry(-5);
    tree.GetNode("Language") = SettingsEntry("de");
    tree.GetNode("Tabbed") = SettingsEntry("left\tright");
    tree.GetNode("Cleared") = SettingsEntry("");
    // Asks for the node but assigns nothing. The check after the loop expects no registry value of
    // this name.
    tree.GetNode("NeverSet");
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_strKeyPath));

    const struct
    {
        const char* pszName;
        std::string strStored;
    } expected[] = {
        {"Half", WithZero("1: 0.500000")},  {"Negative", WithZero("1: -2.500000")},
        {"Volume", WithZero("2: 80")},      {"Offset", WithZero("2: -5")},
        {"Language", WithZero("3: de")},    {"Tabbed", WithZero("3: left\tright")},
        {"Cleared", WithZero("3: ")},
    };
    for (const auto& value : expected)
    {
        DWORD dwType = 0;
        std::string strData;
        // The assertion ends the test at the first missing value, so the comparisons below do not
        // run on data that was not read.
        ASSERT_TRUE(GetRawValue(value.pszName, dwType, strData)) << value.pszName;
        EXPECT_EQ(dwType, static_cast<DWORD>(REG_SZ)) << value.pszName;
        EXPECT_EQ(strData, value.strStored) << value.pszName;
    }
    DWORD dwType = 0;
    std::string strData;
    EXPECT_FALSE(GetRawValue("NeverSet", dwType, strData));
    // The zero byte is stored, for readers that expect the registry's usual form.
    EXPECT_EQ(StoredCharacters(m_strKeyPath, L"Volume"), std::wstring(L"2: 80", 6));
    // The count of 4 takes in the literal's own terminating zero: the three characters of "3: "
    // and then the zero. A cleared text is therefore still stored with its kind.
    EXPECT_EQ(StoredCharacters(m_strKeyPath, L"Cleared"), std::wstring(L"3: ", 4));
}

TEST_F(SettingsTreeWriter, WhatItWritesReadsBackTheSame)
{
    SettingsTree tree;
    // Floats that "%f" would round away read back exactly.
    const float values[] = {0.5f, -2.5f, 1e-7f, -3e-8f, 123456.789f, 1.0f / 3.0f, 0.0f, 1e30f};
    // The index makes the names Float0 to Float7, and the loop after loading uses the same index
    // to find the expected number. 1e-7f, for example, would become "0.000000" under "%f".
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        tree.GetNode("Float" + std::to_string(i)) = SettingsEntry(values[i]);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would not be an int constant.
    tree.GetNode("Int") = SettingsEntry(-2147483647 - 1);
    tree.GetNode("Text") = SettingsEntry("C:\\Music\\a b.ogg");
    tree.GetNode("Empty") = SettingsEntry("");
    // The slashes name nested nodes, so this value takes the save and the load through two levels
    // below the root.
    tree.GetNode("Monitors/Second/Width") = SettingsEntry(1280);
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_strKeyPath));

    SettingsTree loaded;
    // The old text is set first so that the empty string checked below can only come from the load
    // replacing it. In an untouched node, a skipped value could look the same.
    loaded.GetNode("Empty") = SettingsEntry("old text");
    ASSERT_TRUE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
    {
        const SettingsEntry& entry = loaded.GetNode("Float" + std::to_string(i));
        // The kind is checked as well as the number, because 0.0f or 1e30f must not come back as
        // an int or a text.
        EXPECT_EQ(entry.GetKind(), SettingsEntry::KIND_FLOAT);
        // Compares exactly on purpose; a tolerant float comparison would hide the rounding this
        // test looks for.
        EXPECT_EQ(entry.GetFloat(), values[i]) << "value " << values[i];
    }
    EXPECT_EQ(loaded.GetNode("Int").GetInt(), -2147483647 - 1);
    EXPECT_EQ(loaded.GetNode("Text").GetString(), "C:\\Music\\a b.ogg");
    // A cleared text clears what was there.
    EXPECT_EQ(loaded.GetNode("Empty").GetKind(), SettingsEntry::KIND_STRING);
    EXPECT_EQ(loaded.GetNode("Empty").GetString(), "");
    EXPECT_EQ(loaded.GetNode("Monitors/Second/Width").GetInt(), 1280);
}

TEST_F(SettingsTreeWriter, LeavesOtherValuesAndWritesLongTextsWhole)
{
    // Foreign has no node in the tree and must survive the save, while Volume has an old value
    // that the save must replace, 10 by 90.
    SetText("Foreign", "kept", true);
    SetText("Volume", "2: 10");
    SettingsTree tree;
    tree.GetNode("Volume") = SettingsEntry(90);
    const std::string longText(5000, 'x');
    tree.GetNode("Long") = SettingsEntry(longText);
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    // The second save runs over the values the first one wrote and must succeed and leave the same
    // result.
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_strKeyPath));

    DWORD dwType = 0;
    std::string strData;
    ASSERT_TRUE(GetRawValue("Foreign", dwType, strData));
    EXPECT_EQ(strData, WithZero("kept"));
    ASSERT_TRUE(GetRawValue("Volume", dwType, strData));
    EXPECT_EQ(strData, WithZero("2: 90"));

    HKEY hKey = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, m_strKeyPath.c_str(), 0, KEY_READ, &hKey), ERROR_SUCCESS);
    DWORD dwSize = 0;
    // With no data buffer the query returns only the size, so the long value needs no large buffer
    // here.
    EXPECT_EQ(RegQueryValueExA(hKey, "Long", nullptr, &dwType, nullptr, &dwSize), ERROR_SUCCESS);
    RegCloseKey(hKey);
    // For 5000 characters this is 3 + 5000 + 1 = 5004 bytes.
    EXPECT_EQ(dwSize, longText.size() + 4); // "3: ", the text, the zero
}

TEST_F(SettingsTreeWriter, EmptyTreeCreatesTheKey)
{
    SettingsTree tree;
    ASSERT_TRUE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    HKEY hKey = nullptr;
    // Opening does not create a key, so this succeeds only if the key is already there, even
    // though the tree had no values to write.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, m_strKeyPath.c_str(), 0, KEY_READ, &hKey), ERROR_SUCCESS);
    RegCloseKey(hKey);
}

TEST_F(SettingsTreeWriter, StopsAtTheFirstFailureAndKeepsWhatItWrote)
{
    SettingsTree tree;
    // The number is not an open key handle, so nothing can be created below it and the save has to
    // report the failure.
    EXPECT_FALSE(tree.SaveToRegistry(reinterpret_cast<HKEY>(static_cast<INT_PTR>(0x7654320)), "Settings"));

    // A subtree whose key name is too long for the registry.
    tree.GetNode("A") = SettingsEntry(1);
    // The registry allows 255 characters in a key name, so 300 must fail. The checks below rely on
    // order: "A" comes before the k's and "z" after them, so "A" is written and "z" is never
    // reached.
    tree.GetNode(std::string(300, 'k') + "/Value") = SettingsEntry(2);
    tree.GetNode("z") = SettingsEntry(3);
    EXPECT_FALSE(tree.SaveToRegistry(HKEY_CURRENT_USER, m_strKeyPath));
    DWORD dwType = 0;
    std::string strData;
    // What was written before the failure stays; the save does not roll back.
    EXPECT_TRUE(GetRawValue("A", dwType, strData));
    EXPECT_FALSE(GetRawValue("z", dwType, strData));
}
