/*
 * Reads and writes single registry text values, and answers two questions about the machine:
 * whether the process runs under WOW64, and how fast the time-stamp counter ticks. Both registry
 * functions get their access flags from RegAccessFor, which asks Is64BitWindows before it adds the
 * 64-bit view. A local key holder closes the handle on early returns, while the success path
 * closes it explicitly so that a failing close is reported. The clock measurement runs one wait
 * routine twice, in full and for its overhead alone.
 */
#include "Utils/Registry.h"

#include <vector>

#include <x86intrin.h>

namespace
{

typedef void(WINAPI* GetNativeSystemInfoProc)(LPSYSTEM_INFO);
typedef BOOL(WINAPI* IsWow64ProcessProc)(HANDLE, PBOOL);

const int kCpuMeasureMilliseconds = 50;

// Owns one open key handle. Copying is barred because two holders would close the same handle.
class CRegistryKey
{
public:
    CRegistryKey() : m_hKey(nullptr) {}
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Gives the open or create call the slot to fill. The holder must be empty, since a handle
    // already in it would be overwritten without being closed.
    HKEY* Receive() { return &m_hKey; }
    HKEY Get() const { return m_hKey; }
    bool Close()
    {
        if (!m_hKey)
            return true;
        LONG nResult = RegCloseKey(m_hKey);
        // Cleared even when the close failed, so the destructor does not try the same handle
        // again.
        m_hKey = nullptr;
        return nResult == ERROR_SUCCESS;
    }

private:
    HKEY m_hKey;
};

// Busy-waits for the measuring time on the performance counter; the
// overhead variant does the same set-up and leaves after one turn.
void WaitOnPerformanceCounter(bool bFullWait)
{
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency))
        return;
    // Counts for the whole wait: a frequency of 10,000,000 gives 10,000 per millisecond and a
    // target of 500,000.
    LONGLONG nTarget = frequency.QuadPart / 1000 * kCpuMeasureMilliseconds;
    LARGE_INTEGER start;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&start);
    do
    {
        QueryPerformanceCounter(&now);
    } while (bFullWait && now.QuadPart - start.QuadPart < nTarget);
}

int64_t MeasureTimeStampTicks(bool bFullWait)
{
    uint64_t nBefore = __rdtsc();
    WaitOnPerformanceCounter(bFullWait);
    return static_cast<int64_t>(__rdtsc() - nBefore);
}

} // namespace

bool Is64BitWindows()
{
    // Both functions are looked up at run time, so the program still loads where they are not
    // exported; a missing one reads as false.
    HMODULE hKernel = GetModuleHandleA("kernel32");
    if (!hKernel)
        return false;
    GetNativeSystemInfoProc pGetNativeSystemInfo =
        reinterpret_cast<GetNativeSystemInfoProc>(reinterpret_cast<void*>(GetProcAddress(hKernel, "GetNativeSystemInfo")));
    if (!pGetNativeSystemInfo)
        return false;
    SYSTEM_INFO info;
    pGetNativeSystemInfo(&info);
    IsWow64ProcessProc pIsWow64Process =
        reinterpret_cast<IsWow64ProcessProc>(reinterpret_cast<void*>(GetProcAddress(hKernel, "IsWow64Process")));
    BOOL bWow64 = FALSE;
    if (!pIsWow64Process || !pIsWow64Process(GetCurrentProcess(), &bWow64))
        return false;
    // A 64-bit process gets false too: it does not run under WOW64 and sees the 64-bit view by
    // default.
    return bWow64 != FALSE;
}

REGSAM RegAccessFor(REGSAM access, bool use64BitView)
{
    if (use64BitView && Is64BitWindows())
        access |= KEY_WOW64_64KEY;
    return access;
}

HRESULT RegReadString(HKEY hRoot, const std::string& keyPath, const std::string& valueName, std::string& out,
                      bool use64BitView)
{
    CRegistryKey key;
    if (RegOpenKeyExA(hRoot, keyPath.c_str(), 0, RegAccessFor(KEY_READ, use64BitView), key.Receive()) != ERROR_SUCCESS)
        return E_FAIL;
    DWORD dwType = 0;
    DWORD dwSize = 0;
    // The call without a buffer yields only type and size, so another type is refused before
    // anything is allocated.
    if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &dwType, nullptr, &dwSize) != ERROR_SUCCESS ||
        dwType != REG_SZ)
        return E_FAIL;
    std::vector<char> data(dwSize);
    if (dwSize &&
        RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, &dwType, reinterpret_cast<BYTE*>(data.data()), &dwSize) !=
            ERROR_SUCCESS)
        return E_FAIL;
    if (!key.Close())
        return E_FAIL;
    if (dwSize)
    {
        // Up to the first zero byte; values stored without one are whole.
        size_t nLength = 0;
        // The size bound comes first because stored data may lack a zero: both "ab" in two bytes
        // and "ab" with its zero in three give length 2.
        while (nLength < dwSize && data[nLength] != '\0')
            ++nLength;
        out.assign(data.data(), nLength);
    }
    return S_OK;
}

HRESULT RegWriteString(HKEY hRoot, const std::string& keyPath, const std::string& valueName, const std::string& text,
                       bool use64BitView)
{
    CRegistryKey key;
    if (RegCreateKeyExA(hRoot, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        RegAccessFor(KEY_SET_VALUE, use64BitView), nullptr, key.Receive(), nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    // REG_SZ data carry their terminating zero; readers that do not expect
    // one would otherwise read past the text.
    if (RegSetValueExA(key.Get(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS)
        return E_FAIL;
    RegFlushKey(key.Get());
    return key.Close() ? S_OK : E_FAIL;
}

void MeasureCpuMHz(int32_t& mhz)
{
    mhz = -1;
    int64_t nWaitTicks = MeasureTimeStampTicks(true);
    int64_t nOverheadTicks = MeasureTimeStampTicks(false);
    // Ticks divided by microseconds are MHz: 150,000,000 net ticks over 50,000 microseconds give
    // 3000.
    mhz = static_cast<int32_t>((nWaitTicks - nOverheadTicks) / (kCpuMeasureMilliseconds * 1000));
}
