// The Run value that starts the wallpaper at logon: what counts as "on", and
// the bytes written for on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include <windows.h>

#include "D3DApplication/Wallpaper/AutorunValue.h"

namespace
{
// Runs the autorun functions against the real Run key of the current user and compares what they
// report with what the registry holds. StoreText and ReadRaw go to the registry directly, so
// reading and writing are each checked without relying on the other function. The tests share one
// registry value, so TearDown deletes it after each of them, and they must not run in parallel
// under the same account.
class AutorunValueTest : public ::testing::Test
{
protected:
    void TearDown() override { DeleteValue(); }

    static void DeleteValue()
    {
        // A missing key or value is no error here: the aim is that the value is absent afterwards.
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kAutorunKeyPath, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
        {
            RegDeleteValueA(hKey, kAutorunValueName);
            RegCloseKey(hKey);
        }
    }

    static void StoreText(const std::string& text)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAutorunKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size counts the terminating zero, as REG_SZ expects, so even an empty text is stored
        // as one byte.
        RegSetValueExA(hKey, kAutorunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(hKey);
    }

    static bool ReadRaw(DWORD& dwType, std::string& bytes)
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kAutorunKeyPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        char buffer[2048];
        DWORD dwSize = sizeof(buffer);
        const LONG result =
            RegQueryValueExA(hKey, kAutorunValueName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize);
        RegCloseKey(hKey);
        if (result != ERROR_SUCCESS)
            return false;
        // Assigning with the size keeps zeros inside the string; assigning the buffer as a C
        // string would drop the terminator the test looks for.
        bytes.assign(buffer, dwSize);
        return true;
    }
};

std::string Upper(std::string text)
{
    // The detour through unsigned char is needed because toupper is undefined for negative values,
    // which a plain char may hold for letters beyond ASCII in the program path.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return text;
}

TEST_F(AutorunValueTest, CommandIsTheQuotedProgramPathAndTheWallpaperSwitch)
{
    char module[1024] = {};
    GetModuleFileNameA(nullptr, module, sizeof(module));
    EXPECT_EQ(BuildAutorunCommand(), "\"" + std::string(module) + "\" /w");
}

TEST_F(AutorunValueTest, OnOnlyForThisPlayersCommandInAnyLetterCase)
{
    const std::string own = BuildAutorunCommand();
    struct Case
    {
        const char* name;
        std::string stored;
        bool expected;
    };
    // Cutting three characters removes the blank and "/w", which leaves just the quoted path. The
    // trailing blank shows that the comparison ignores letter case but not extra characters.
    const Case cases[] = {
        {"own command", own, true},
        {"other letter case", Upper(own), true},
        {"empty (switched off)", "", false},
        {"another program", "\"C:\\Other\\Program.exe\" /w", false},
        {"without the switch", own.substr(0, own.size() - 3), false},
        {"trailing blank", own + " ", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreText(c.stored);
        // Both starting values are tried so that a function that left its argument untouched could
        // not pass by luck.
        for (bool bBefore : {false, true})
        {
            bool bWanted = bBefore;
            EXPECT_TRUE(ReadAutorunValue(bWanted));
            EXPECT_EQ(bWanted, c.expected);
        }
    }
}

TEST_F(AutorunValueTest, MissingValueLeavesTheWishAsItWas)
{
    DeleteValue();
    for (bool bBefore : {false, true})
    {
        // With no value to read, the result is false and the caller's default must survive,
        // whichever it was.
        bool bWanted = bBefore;
        EXPECT_FALSE(ReadAutorunValue(bWanted));
        EXPECT_EQ(bWanted, bBefore);
    }
}

TEST_F(AutorunValueTest, WrittenTextsCarryTheirTerminatingZero)
{
    const std::string own = BuildAutorunCommand();
    struct Case
    {
        bool bWanted;
        std::string bytes;
    };
    // The zero is added by count, since a string built from the literal "" would have no bytes at
    // all. Off is therefore one zero byte, not a deleted value.
    const Case cases[] = {
        {true, own + std::string(1, '\0')},
        {false, std::string(1, '\0')},
    };
    for (const Case& c : cases)
    {
        WriteAutorunValue(c.bWanted);
        DWORD dwType = 0;
        std::string bytes;
        ASSERT_TRUE(ReadRaw(dwType, bytes));
        EXPECT_EQ(dwType, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(bytes, c.bytes);
        // Starts from the opposite of the expected answer, so the check passes only if the value
        // was really read.
        bool bRead = !c.bWanted;
        EXPECT_TRUE(ReadAutorunValue(bRead));
        EXPECT_EQ(bRead, c.bWanted);
    }
}
} // namespace
