// The machine description of the start-up log: the system block, the adapter
// block and the lists of supported formats.
#include "D3DApplication/Framework/SystemInfoLog.h"

#include <memory>

#include "D3DApplication/Framework/CpuDescription.h"
#include "D3DApplication/Framework/WindowsVersionText.h"
#include "Utils/FormatNames.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"
#include "Utils/Timer.h"

namespace
{
// The record CallNtPowerInformation gives per logical processor (24 bytes).
struct ProcessorPowerInformation
{
    ULONG Number;
    ULONG MaxMhz;
    ULONG CurrentMhz;
    ULONG MhzLimit;
    ULONG MaxIdleState;
    ULONG CurrentIdleState;
};
static_assert(sizeof(ProcessorPowerInformation) == 24, "one record per processor is 24 bytes");

const int kProcessorInformationLevel = 11; // POWER_INFORMATION_LEVEL ProcessorInformation

typedef LONG(WINAPI* CallNtPowerInformationFn)(int, void*, ULONG, void*, ULONG);

// Asks the power interface for the clock of each logical processor, and falls back on one measured
// figure when the DLL, its export or the call itself fails.
void LogProcessorClock()
{
    SYSTEM_INFO systemInfo = {};
    GetSystemInfo(&systemInfo);
    const DWORD nProcessors = systemInfo.dwNumberOfProcessors > 0 ? systemInfo.dwNumberOfProcessors : 1;
    // The trailing parentheses zero the records. The call fills one per processor, so the buffer
    // must hold nProcessors of them.
    std::unique_ptr<ProcessorPowerInformation[]> records(new ProcessorPowerInformation[nProcessors]());

    // Stays -1 when the DLL or the export is missing, which leads to the fallback and is logged
    // there as ffffffff.
    LONG status = -1;
    HMODULE hPowrProf = LoadLibraryA("powrprof.dll");
    if (hPowrProf != nullptr)
    {
        auto pfnCall = reinterpret_cast<CallNtPowerInformationFn>(
            reinterpret_cast<void*>(GetProcAddress(hPowrProf, "CallNtPowerInformation")));
        if (pfnCall != nullptr)
            status = pfnCall(kProcessorInformationLevel, nullptr, 0, records.get(),
                             static_cast<ULONG>(nProcessors * sizeof(ProcessorPowerInformation)));
        // The results are already in records, so nothing needs the DLL any more.
        FreeLibrary(hPowrProf);
    }

    // The call returns an NTSTATUS, where 0 is success.
    if (status == 0)
    {
        for (DWORD i = 0; i < nProcessors; ++i)
            LogPrintf(&g_Log, " core %i frequency: current %u Mhz, maximum %u Mhz\n", static_cast<int>(i),
                      static_cast<unsigned>(records[i].CurrentMhz), static_cast<unsigned>(records[i].MaxMhz));
    }
    else
    {
        LogPrintf(&g_Log, "CallNtPowerInformation call failed (error: %x).\n", static_cast<unsigned>(status));
        int32_t mhz = 0;
        MeasureCpuMHz(mhz);
        LogPrintf(&g_Log, "CPU ~ %i Mhz.\n", static_cast<int>(mhz));
    }
}

// Tests the caller's token against the built-in Administrators group. Under User Account Control a
// program that an administrator starts without elevation gets false, because the group is then
// marked deny-only in its token.
bool IsUserAdministrator()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID pAdministrators = nullptr;
    // Two sub-authorities, the built-in domain and the administrators alias, make S-1-5-32-544;
    // the six zeros after them are unused slots.
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &pAdministrators))
        return false;
    BOOL bMember = FALSE;
    // A null token means the one the calling thread runs under. A failed check counts as not a
    // member, and the SID is still freed below.
    if (!CheckTokenMembership(nullptr, pAdministrators, &bMember))
        bMember = FALSE;
    FreeSid(pAdministrators);
    return bMember != FALSE;
}

// Texture formats listed by LogTextureFormats, in this order.
const D3DFORMAT kLoggedTextureFormats[] = {
    D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,       D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_A8P8,
    D3DFMT_P8,       D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_A4L4,     D3DFMT_V8U8,     D3DFMT_L6V5U5,
    D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8, D3DFMT_V16U16,   D3DFMT_UYVY,     D3DFMT_YUY2,     D3DFMT_DXT1,
    D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,
};

// Depth/stencil formats listed by LogDepthStencilFormats, with their names:
// the two float formats have no entry in the shared name table.
struct NamedFormat
{
    D3DFORMAT format;
    const char* pszName;
};
const NamedFormat kLoggedDepthStencilFormats[] = {
    {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
    {D3DFMT_D32, "D3DFMT_D32"},
    {D3DFMT_D15S1, "D3DFMT_D15S1"},
    {D3DFMT_D24S8, "D3DFMT_D24S8"},
    {D3DFMT_D16, "D3DFMT_D16"},
    {D3DFMT_D24X8, "D3DFMT_D24X8"},
    {D3DFMT_D24X4S4, "D3DFMT_D24X4S4"},
    {D3DFMT_D32F_LOCKABLE, "D3DFMT_D32F_LOCKABLE"},
    {D3DFMT_D24FS8, "D3DFMT_D24FS8"},
};
} // namespace

void LogSystemInfo()
{
    SYSTEMTIME now = GetTimerLocalTime();
    // Day, month and year are followed by the number of the weekday, where 00 is Sunday, then the
    // time.
    LogPrintf(&g_Log, "Local date/time: %02u.%02u.%02u %02u %02u:%02u:%02u\n", now.wDay, now.wMonth, now.wYear,
              now.wDayOfWeek, now.wHour, now.wMinute, now.wSecond);

    LogCpuDescription();
    LogProcessorClock();

    // The returned string is a temporary that lives until the end of this statement, so its
    // c_str() stays valid during the call.
    LogPrintf(&g_Log, "%s\n", GetWindowsVersionText().c_str());
    LogPrintf(&g_Log, "User has administrative rights: %s\n", IsUserAdministrator() ? "yes" : "no");

    BOOL bScreensaverActive = FALSE;
    // A setting that can't be read is left out of the log instead of being shown with its initial
    // value.
    if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &bScreensaverActive, 0))
        LogPrintf(&g_Log, "Screensaver active: %s\n", bScreensaverActive ? "yes" : "no");
    int nScreensaverTimeout = 0;
    // Windows gives this in seconds.
    if (SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &nScreensaverTimeout, 0))
        LogPrintf(&g_Log, "Screensaver timeout: %i\n", nScreensaverTimeout);
}

void LogAdapterInfo(const D3DADAPTER_IDENTIFIER9& identifier, DWORD dwVideoMemoryBytes)
{
    LogPrintf(&g_Log, "Adapter description: %s\n", identifier.Description);
    // Whole megabytes, rounded down: 268435455 bytes print as 255MB. As a 32-bit byte count the
    // figure cannot exceed 4095MB.
    LogPrintf(&g_Log, "Free video memory: %uMB\n", static_cast<unsigned>(dwVideoMemoryBytes / 1048576));
    LogPrintf(&g_Log, "Chipset VendorId: %u(%x)\n", static_cast<unsigned>(identifier.VendorId),
              static_cast<unsigned>(identifier.VendorId));
    LogPrintf(&g_Log, "Chipset DeviceId: %u(%x)\n", static_cast<unsigned>(identifier.DeviceId),
              static_cast<unsigned>(identifier.DeviceId));
    LogPrintf(&g_Log, "Chipset SubSysId: %u(%x)\n", static_cast<unsigned>(identifier.SubSysId),
              static_cast<unsigned>(identifier.SubSysId));
    LogPrintf(&g_Log, "Chipset Revision: %u(%x)\n", static_cast<unsigned>(identifier.Revision),
              static_cast<unsigned>(identifier.Revision));
    LogPrintf(&g_Log, "Driver description: %s\n", identifier.Driver);
    LogPrintf(&g_Log, "Driver WHQLLevel: %u\n", static_cast<unsigned>(identifier.WHQLLevel));
    // The driver version is four 16-bit numbers packed in 64 bits. HighPart 0x001F000F and LowPart
    // 0x000B0D5C print as product 31, version 15.11 and build 3420.
    const DWORD dwHigh = static_cast<DWORD>(identifier.DriverVersion.HighPart);
    const DWORD dwLow = identifier.DriverVersion.LowPart;
    LogPrintf(&g_Log, "Product ID: %u\n", static_cast<unsigned>(HIWORD(dwHigh)));
    LogPrintf(&g_Log, "Version: %u.%u\n", static_cast<unsigned>(LOWORD(dwHigh)), static_cast<unsigned>(HIWORD(dwLow)));
    LogPrintf(&g_Log, "Build: %u\n", static_cast<unsigned>(LOWORD(dwLow)));
}

int LogTextureFormats(IDirect3D9* pD3D, DWORD dwUsage, D3DFORMAT adapterFormat)
{
    int nPassed = 0;
    for (D3DFORMAT format : kLoggedTextureFormats)
    {
        // Asks whether the format works as a texture with dwUsage while the display runs in
        // adapterFormat. A refusal is an expected answer, so the format is skipped without a log
        // line.
        if (SUCCEEDED(pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, dwUsage, D3DRTYPE_TEXTURE, format)))
        {
            LogPrintf(&g_Log, "%s\n", GetFormatName(format));
            ++nPassed;
        }
    }
    return nPassed;
}

// Works like LogTextureFormats, but asks for plain surfaces with the depth/stencil usage fixed and
// takes the names from its own table.
int LogDepthStencilFormats(IDirect3D9* pD3D, D3DFORMAT adapterFormat)
{
    int nPassed = 0;
    for (const NamedFormat& entry : kLoggedDepthStencilFormats)
    {
        if (SUCCEEDED(pD3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                               D3DRTYPE_SURFACE, entry.format)))
        {
            LogPrintf(&g_Log, "%s\n", entry.pszName);
            ++nPassed;
        }
    }
    return nPassed;
}
