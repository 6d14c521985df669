// Registry values of the usage analytics. ClientGuid and SessionCount are
// written without a terminating zero; the reader takes both forms.
#include "D3DApplication/Analytics/AnalyticsRegistry.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>
#include <objbase.h>

#include "D3DApplication/Analytics/UrlEncode.h"
#include "Utils/Registry.h"

namespace
{
// The maker-wide key, shared by the maker's programs.
const char kMakerKey[] = "Software\\Corvanta";
const char kDisableAnalyticsValue[] = "DisableAnalytics";
const char kClientGuidValue[] = "ClientGuid";
const char kSessionCountValue[] = "SessionCount";

bool ReadMakerValue(const char* pszName, std::string& text)
{
    return SUCCEEDED(RegReadString(HKEY_LOCAL_MACHINE, kMakerKey, pszName, text, true));
}

// Opens or creates the maker-wide key, sets the value (no terminating zero)
// and flushes the key. False when the key or the value could not be written.
bool WriteMakerValue(const char* pszName, const std::string& text)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE,
                        RegAccessFor(KEY_SET_VALUE, true), nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    if (RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                       static_cast<DWORD>(text.size())) != ERROR_SUCCESS)
    {
        RegCloseKey(hKey);
        return false;
    }
    RegFlushKey(hKey);
    RegCloseKey(hKey);
    return true;
}
} // namespace

bool IsAnalyticsDisabled()
{
    // Administrators set policies as numbers as often as texts: the value's
    // presence is the opt-out, whatever its type or content.
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, RegAccessFor(KEY_QUERY_VALUE, true), &hKey) != ERROR_SUCCESS)
        return false;
    const LONG result = RegQueryValueExA(hKey, kDisableAnalyticsValue, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(hKey);
    return result == ERROR_SUCCESS;
}

std::string GetClientGuid(bool& bCreated)
{
    bCreated = false;
    std::string text;
    if (ReadMakerValue(kClientGuidValue, text))
        return text;

    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid)))
        return std::string();
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    if (!WriteMakerValue(kClientGuidValue, buffer))
        return std::string();
    bCreated = true;
    return buffer;
}

int32_t IncrementSessionCount()
{
    int32_t nCount = 1;
    std::string text;
    // A count past the signed 32-bit range counts as unreadable, like any
    // other value that is not a number.
    if (ReadMakerValue(kSessionCountValue, text) && IsAllDigits(text) && text.size() <= 10)
    {
        const long long value = std::strtoll(text.c_str(), nullptr, 10);
        if (value < 0x7FFFFFFFLL)
            nCount = static_cast<int32_t>(value + 1);
    }
    WriteMakerValue(kSessionCountValue, std::to_string(nCount));
    return nCount;
}
