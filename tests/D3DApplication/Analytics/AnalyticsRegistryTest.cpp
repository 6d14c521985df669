// The analytics values under the maker-wide key in this test's own Wine
// prefix: the opt-out, the client id and the session counter.
#include <cctype>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "D3DApplication/Analytics/AnalyticsRegistry.h"
#include "Utils/Registry.h"

namespace
{
const char kMakerKey[] = "Software\\Corvanta";

// RegCreateKeyExA opens the key or creates it, so the helpers below also work in a prefix where
// nothing has been stored yet. The caller owns the returned handle and must close it.
HKEY OpenMakerKey()
{
    HKEY hKey = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0, RegAccessFor(KEY_ALL_ACCESS, true), nullptr, &hKey,
                    nullptr);
    return hKey;
}

// Stores the bytes under the given type, replacing whatever type and data the value had. The
// ASSERT macros need a function returning void, and on failure they leave this helper but not the
// test that called it.
void SetRaw(const char* pszName, DWORD dwType, const void* pData, DWORD dwSize)
{
    HKEY hKey = OpenMakerKey();
    ASSERT_NE(nullptr, hKey);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, pszName, 0, dwType, static_cast<const BYTE*>(pData), dwSize));
    RegCloseKey(hKey);
}

void SetText(const char* pszName, const std::string& text)
{
    // The size of a text value counts its terminating zero, which the registry call does not add:
    // "41" goes in as 3 bytes.
    SetRaw(pszName, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void SetNumber(const char* pszName, DWORD dwValue)
{
    SetRaw(pszName, REG_DWORD, &dwValue, sizeof(dwValue));
}

void Delete(const char* pszName)
{
    HKEY hKey = OpenMakerKey();
    // The result is ignored on purpose of use: deleting a value that is not there is a normal way
    // to start a case.
    RegDeleteValueA(hKey, pszName);
    RegCloseKey(hKey);
}

// The stored text of a value, as a reader that takes it byte for byte sees it.
std::string ReadRaw(const char* pszName, DWORD& dwType)
{
    HKEY hKey = OpenMakerKey();
    char buffer[256] = {};
    DWORD dwSize = sizeof(buffer);
    dwType = 0;
    LONG result = RegQueryValueExA(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize);
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS)
        return "<missing>";
    // The ANSI read may add a terminating zero to text stored without one.
    std::string text(buffer, dwSize);
    // Just one trailing zero is dropped, so "42" stored as 3 bytes reads back as two characters,
    // while a further zero would stay and make the comparison fail.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}
} // namespace

TEST(AnalyticsRegistryTest, OptOutIsTheValuesPresenceWhateverItsTypeAndContent)
{
    // Values outlive a test run in the prefix, so the starting state has to be made and not
    // assumed.
    Delete("DisableAnalytics");
    EXPECT_FALSE(IsAnalyticsDisabled());
    const DWORD one = 1;
    const DWORD zero = 0;
    const BYTE bytes[] = {1, 0};
    // The sizes include the terminators: "1" is 2 bytes, and "1\0" is 3, one for the digit, one
    // ending the text and one ending the list. The zero and empty rows show that the content does
    // not matter, not even when there are no data bytes.
    const struct
    {
        const char* name;
        DWORD dwType;
        const void* pData;
        DWORD dwSize;
    } cases[] = {
        {"text 1", REG_SZ, "1", 2},
        {"text 0", REG_SZ, "0", 2},
        {"empty text", REG_SZ, "", 1},
        {"DWORD 1, the usual policy form", REG_DWORD, &one, sizeof(one)},
        {"DWORD 0", REG_DWORD, &zero, sizeof(zero)},
        {"binary", REG_BINARY, bytes, sizeof(bytes)},
        {"empty binary", REG_BINARY, nullptr, 0},
        {"expandable text", REG_EXPAND_SZ, "1", 2},
        {"multiple texts", REG_MULTI_SZ, "1\0", 3},
    };
    for (const auto& c : cases)
    {
        SetRaw("DisableAnalytics", c.dwType, c.pData, c.dwSize);
        EXPECT_TRUE(IsAnalyticsDisabled()) << c.name;
    }
    Delete("DisableAnalytics");
    EXPECT_FALSE(IsAnalyticsDisabled());
}

TEST(AnalyticsRegistryTest, ClientGuidIsCreatedOnceAndKept)
{
    const struct
    {
        const char* name;
        void (*prepare)();
    } cases[] = {
        {"missing", [] { Delete("ClientGuid"); }},
        {"stored as a number", [] { SetNumber("ClientGuid", 7); }},
    };
    // The second case starts from the valid id that the first one left and overwrites it with a
    // number. A value of the wrong type must count as no id and be replaced by a new text.
    for (const auto& c : cases)
    {
        c.prepare();
        bool bCreated = false;
        const std::string id = GetClientGuid(bCreated);
        EXPECT_TRUE(bCreated) << c.name;
        ASSERT_EQ(36u, id.size()) << c.name;
        // The form is 8-4-4-4-12, so the dashes fall at 8, 13, 18 and 23 and leave 32 hexadecimal
        // digits. Lower-case digits would fail here.
        for (size_t i = 0; i < id.size(); ++i)
        {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ('-', id[i]) << id;
            else
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id[i])) || (id[i] >= 'A' && id[i] <= 'F')) << id;
        }
        DWORD dwType = 0;
        EXPECT_EQ(id, ReadRaw("ClientGuid", dwType));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), dwType);

        // bCreated is still true from the first call, so the check below also proves that the
        // function writes false itself.
        const std::string again = GetClientGuid(bCreated);
        EXPECT_FALSE(bCreated);
        EXPECT_EQ(id, again);
    }
    // A stored empty id is kept as it is: analytics stay off.
    SetText("ClientGuid", "");
    bool bCreated = true;
    EXPECT_EQ("", GetClientGuid(bCreated));
    EXPECT_FALSE(bCreated);
    // The empty id would otherwise stay in the prefix and keep analytics off for tests that run
    // later.
    Delete("ClientGuid");
}

TEST(AnalyticsRegistryTest, SessionCountGrowsFromWhatIsStored)
{
    // A stored count is used when it is a number that can still grow within int32_t: 2147483646
    // reaches the maximum, while 2147483647 has no successor and starts again at 1. Text that is
    // no number, is negative or does not fit also gives 1.
    const struct
    {
        const char* stored; // null: missing
        int32_t expected;
    } cases[] = {
        {nullptr, 1}, {"41", 42}, {"abc", 1}, {"", 1}, {"-3", 1}, {"2147483646", 2147483647}, {"2147483647", 1},
        {"99999999999", 1},
    };
    for (const auto& c : cases)
    {
        if (c.stored == nullptr)
            Delete("SessionCount");
        else
            SetText("SessionCount", c.stored);
        EXPECT_EQ(c.expected, IncrementSessionCount()) << (c.stored ? c.stored : "missing");
        DWORD dwType = 0;
        EXPECT_EQ(std::to_string(c.expected), ReadRaw("SessionCount", dwType));
    }
    // A count stored as REG_DWORD is not read, so 5 gives 1 and not 6. That call stores text in
    // its place, from which the next one continues to 2.
    SetNumber("SessionCount", 5);
    EXPECT_EQ(1, IncrementSessionCount());
    EXPECT_EQ(2, IncrementSessionCount());
}
