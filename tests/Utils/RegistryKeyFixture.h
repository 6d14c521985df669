// A registry key of its own under HKEY_CURRENT_USER\Software\VellumarTests for
// each test, deleted with everything under it afterwards.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <windows.h>

// Gives each test a registry path of its own, and helpers that store and read values with the
// plain Windows API, independent of the functions under test. SetUp only builds the path. The key
// appears with the first write, so a test can also rely on its being absent. TearDown removes the
// whole tree.
class RegistryKeyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int s_nCount = 0;
        const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running side by side apart, and the counter does so
        // for tests of the same name within one program.
        m_strKeyPath = std::string("Software\\VellumarTests\\") + pInfo->name() + "_" +
                       std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++s_nCount);
        // Names of parameterised tests contain a slash, as in "ReadsTextValuesOnly/Empty", which
        // becomes an underscore.
        for (char& c : m_strKeyPath)
        {
            if (c == '/')
                c = '_';
        }
    }

    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, m_strKeyPath.c_str()); }

    // Stores raw bytes, as another program might.
    void SetRawValue(const std::string& strName, DWORD dwType, const void* pData, DWORD dwSize,
                     const std::string& strSubkey = std::string())
    {
        HKEY hKey = nullptr;
        std::string strPath = strSubkey.empty() ? m_strKeyPath : m_strKeyPath + "\\" + strSubkey;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, strPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size is passed on as given, so a text is stored without its zero unless the caller
        // counts it in.
        ASSERT_EQ(RegSetValueExA(hKey, strName.c_str(), 0, dwType, static_cast<const BYTE*>(pData), dwSize),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }

    void SetText(const std::string& strName, const std::string& strText, bool bWithZero = false,
                 const std::string& strSubkey = std::string())
    {
        SetRawValue(strName, REG_SZ, strText.c_str(), static_cast<DWORD>(strText.size() + (bWithZero ? 1 : 0)),
                    strSubkey);
    }

    // The stored type and bytes of a value.
    bool GetRawValue(const std::string& strName, DWORD& dwType, std::string& strData)
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, m_strKeyPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        char buffer[4096];
        DWORD dwSize = sizeof(buffer);
        // dwSize goes in as the room in the buffer and comes back as the number of bytes stored. A
        // value over 4096 bytes makes the query fail, and the function returns false.
        LONG nResult = RegQueryValueExA(hKey, strName.c_str(), nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize);
        RegCloseKey(hKey);
        if (nResult != ERROR_SUCCESS)
            return false;
        // Assigned with its length, so zeros inside or at the end of the value are kept.
        strData.assign(buffer, dwSize);
        return true;
    }

    std::string m_strKeyPath;
};
