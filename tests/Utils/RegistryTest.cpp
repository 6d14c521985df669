// Registry text values against Wine's real registry, and the system queries.
#include <string>

#include <gtest/gtest.h>

#include "RegistryKeyFixture.h"
#include "Utils/Registry.h"

using RegistryTest = RegistryKeyFixture;

TEST_F(RegistryTest, WrittenTextIsStoredWithItsZeroAndReadsBack)
{
    // Neither "Nested" nor "Key" exists yet, so the write has to create the whole path.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, m_strKeyPath + "\\Nested\\Key", "Name", "abc", true), S_OK);
    std::string strOut = "old";
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, m_strKeyPath + "\\Nested\\Key", "Name", strOut, true), S_OK);
    EXPECT_EQ(strOut, "abc");

    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, m_strKeyPath, "Name", "abc", false), S_OK);
    DWORD dwType = 0;
    std::string strData;
    ASSERT_TRUE(GetRawValue("Name", dwType, strData));
    EXPECT_EQ(dwType, static_cast<DWORD>(REG_SZ));
    // The length of 4 is given because a plain literal would end at its zero. The stored value
    // must hold three letters and the terminator.
    EXPECT_EQ(strData, std::string("abc\0", 4));

    // Overwriting replaces the text whole.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, m_strKeyPath, "Name", "z", false), S_OK);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, m_strKeyPath, "Name", strOut, false), S_OK);
    // Shorter than the text before it, so anything left of "abc" would show.
    EXPECT_EQ(strOut, "z");
}

// strStored holds the exact bytes put into the registry, zeros included. strExpected is the output
// string after the call, which is "unchanged" where the read must not touch it. The label becomes
// part of the test name.
struct StoredTextCase
{
    const char* pszLabel;
    std::string strStored;
    DWORD dwType;
    HRESULT hrExpected;
    std::string strExpected;
};

// Uses WithParamInterface because the fixture already derives from Test, and TestWithParam would
// bring in a second Test base.
class RegistryReadTest : public RegistryKeyFixture, public ::testing::WithParamInterface<StoredTextCase>
{
};

TEST_P(RegistryReadTest, ReadsTextValuesOnly)
{
    const StoredTextCase& c = GetParam();
    SetRawValue("Value", c.dwType, c.strStored.data(), static_cast<DWORD>(c.strStored.size()));
    std::string strOut = "unchanged";
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, m_strKeyPath, "Value", strOut, false), c.hrExpected);
    EXPECT_EQ(strOut, c.strExpected);
}

// A value of no bytes succeeds but leaves the output alone, while a single zero byte sets it to
// the empty text. Types other than REG_SZ fail, even REG_EXPAND_SZ with the same bytes as a text
// that is accepted.
INSTANTIATE_TEST_SUITE_P(
    Stored, RegistryReadTest,
    ::testing::Values(StoredTextCase{"WithoutZero", "abc", REG_SZ, S_OK, "abc"},
                      StoredTextCase{"WithZero", std::string("abc\0", 4), REG_SZ, S_OK, "abc"},
                      StoredTextCase{"Empty", "", REG_SZ, S_OK, "unchanged"},
                      StoredTextCase{"OnlyZero", std::string("\0", 1), REG_SZ, S_OK, ""},
                      StoredTextCase{"Dword", std::string("\1\0\0\0", 4), REG_DWORD, E_FAIL, "unchanged"},
                      StoredTextCase{"ExpandSz", std::string("abc\0", 4), REG_EXPAND_SZ, E_FAIL, "unchanged"}),
    [](const ::testing::TestParamInfo<StoredTextCase>& info) { return info.param.pszLabel; });

TEST_F(RegistryTest, MissingKeysAndValuesFail)
{
    std::string strOut = "unchanged";
    // At this point the key itself is missing. After SetText has created it with another value,
    // the second read fails for want of the value alone.
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, m_strKeyPath, "Value", strOut, false), E_FAIL);
    SetText("Other", "x");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, m_strKeyPath, "Value", strOut, false), E_FAIL);
    EXPECT_EQ(strOut, "unchanged");
    // A root that cannot hold keys.
    EXPECT_EQ(RegWriteString(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345678)), "x", "y", "z", false), E_FAIL);
}

TEST(SystemHelpers, ThisProcessIsNotAThirtyTwoBitProcessOnSixtyFourBitWindows)
{
#ifdef _WIN64
    // Is64BitWindows answers for a 32-bit process on 64-bit Windows, so a 64-bit build gets false.
    EXPECT_FALSE(Is64BitWindows());
    // The 64-bit view is only asked for by a 32-bit process.
    EXPECT_EQ(RegAccessFor(KEY_READ, true), static_cast<REGSAM>(KEY_READ));
#else
    // In a 32-bit build the access mask changes exactly when the system is a 64-bit one.
    EXPECT_EQ(RegAccessFor(KEY_READ, true) != KEY_READ, Is64BitWindows());
#endif
    // Without the request for the 64-bit view the mask comes back as it was, in either build.
    EXPECT_EQ(RegAccessFor(KEY_SET_VALUE, false), static_cast<REGSAM>(KEY_SET_VALUE));
}

TEST(SystemHelpers, MeasuresAPlausibleProcessorClock)
{
    int32_t nMHz = 0;
    // The measurement waits on the performance counter, so the test times it on
    // that clock too: the tick count may lag behind it on a busy machine.
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    MeasureCpuMHz(nMHz);
    QueryPerformanceCounter(&end);
    // Multiplies before dividing, since whole seconds would round down to 0. With a frequency of
    // 10,000,000, a difference of 500,000 counts gives 50 ms, which passes the minimum of 40.
    EXPECT_GE((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 40);
    // Wide bounds, because the speed depends on the machine. They catch a result left at zero or
    // wrong by a factor of a thousand.
    EXPECT_GT(nMHz, 100);
    EXPECT_LT(nMHz, 20000);
}
