/*
 * Gathers version facts from Windows and turns them into one line of text. BuildWindowsVersionText
 * fills a WindowsVersionFacts, ComposeWindowsVersionText builds the line from that alone, and
 * GetWindowsVersionText wraps both for callers that want a string. Because composing makes no
 * system calls, the same facts give the same text on any machine. The line grows from left to
 * right: product name, edition, service pack, build number and, from version 6 on, the processor
 * width.
 */
#include "D3DApplication/Framework/WindowsVersionText.h"

#include <cstdio>
#include <cstring>

namespace
{
const size_t kVersionTextSize = 256;

struct EditionName
{
    DWORD dwProductType;
    const char* pszName;
};

// GetProductInfo codes on Windows 10 and 11 (and Server 2016).
const EditionName kWindows10Editions[] = {
    {4, "Enterprise"},
    {27, "Enterprise N"},
    {48, "Pro"},
    {49, "Pro N"},
    {70, "Enterprise E"},
    {72, "Enterprise Evaluation "},
    {84, "Enterprise N Evaluation "},
    {98, "Home N"},
    {99, "Home China"},
    {100, "Home Single Language"},
    {101, "Home"},
    {121, "Education"},
    {122, "Education N"},
    {123, "IoT Core"},
    {125, "Enterprise 2015 LTSB "},
    {126, "Enterprise 2015 LTSB N"},
    {129, "Enterprise 2015 LTSB Evaluation"},
    {130, "nterprise 2015 LTSB N Evaluation"},
    {161, "Pro for Workstations"},
    {162, "Pro for Workstations N"},
};

// GetProductInfo codes on Windows Vista to 8.1.
const EditionName kWindows6Editions[] = {
    {1, "Ultimate Edition"},
    {2, "Home Basic Edition"},
    {3, "Home Premium Edition"},
    {4, "Enterprise Edition"},
    {6, "Business Edition"},
    {7, "Standard Edition"},
    {8, "Datacenter Edition"},
    {9, "Small Business Server"},
    {10, "Enterprise Edition"},
    {11, "Starter Edition"},
    {12, "Datacenter Edition (core installation)"},
    {13, "Standard Edition (core installation)"},
    {14, "Enterprise Edition (core installation)"},
    {15, "Enterprise Edition for Itanium-based Systems"},
    {17, "Web Server Edition"},
    {18, "Cluster Server Edition"},
    {25, "Small Business Server Premium Edition"},
    {48, "Professional"},
};

// Linear search by product code; the array size is deduced from the table. An unlisted code gives
// an empty string, so the product name then stands without an edition.
template <size_t N>
const char* FindEdition(const EditionName (&table)[N], DWORD dwProductType)
{
    for (const EditionName& edition : table)
    {
        if (edition.dwProductType == dwProductType)
            return edition.pszName;
    }
    return "";
}

// Bits of the suite mask. Several can be set together, so the order in which they are tested
// decides the name.
const WORD kSuiteEnterprise = 0x0002;
const WORD kSuiteDatacenter = 0x0080;
const WORD kSuitePersonal = 0x0200;
const WORD kSuiteBlade = 0x0400;
const WORD kSuiteStorageServer = 0x2000;
const WORD kSuiteComputeServer = 0x4000;
const WORD kSuiteHomeServer = 0x8000;

// Adds the edition by processor first, then by suite. With both bits set Datacenter wins over
// Enterprise. An Itanium system with neither bit gets no edition text.
void AppendServer2003Edition(const WindowsVersionFacts& facts, std::string& text)
{
    const bool bDatacenter = (facts.wSuiteMask & kSuiteDatacenter) != 0;
    const bool bEnterprise = (facts.wSuiteMask & kSuiteEnterprise) != 0;
    if (facts.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64)
    {
        if (bDatacenter)
            text += "Datacenter Edition for Itanium-based Systems";
        else if (bEnterprise)
            text += "Enterprise Edition for Itanium-based Systems";
    }
    else if (facts.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
    {
        if (bDatacenter)
            text += "Datacenter x64 Edition";
        else if (bEnterprise)
            text += "Enterprise x64 Edition";
        else
            text += "Standard x64 Edition";
    }
    else
    {
        if (facts.wSuiteMask & kSuiteComputeServer)
            text += "Compute Cluster Edition";
        else if (bDatacenter)
            text += "Datacenter Edition";
        else if (bEnterprise)
            text += "Enterprise Edition";
        else if (facts.wSuiteMask & kSuiteBlade)
            text += "Web Edition";
        else
            text += "Standard Edition";
    }
}
} // namespace

bool ComposeWindowsVersionText(const WindowsVersionFacts& facts, std::string& text)
{
    text.clear();
    if (!facts.bQuerySucceeded)
        return true;
    if (facts.dwPlatformId != VER_PLATFORM_WIN32_NT || facts.dwMajorVersion < 5)
        return false;

    const bool bWorkstation = facts.wProductType == VER_NT_WORKSTATION;
    const DWORD major = facts.dwMajorVersion;
    const DWORD minor = facts.dwMinorVersion;
    text = "Microsoft ";

    if (major == 10 && minor == 0)
    {
        // Windows 10 and 11 both report version 10.0, so only the build number tells them apart:
        // 19045 gives 10, while 22000 and up gives 11.
        if (!bWorkstation)
            text += "Windows Server 2016 ";
        else if (facts.dwBuildNumber < 22000)
            text += "Windows 10 ";
        else
            text += "Windows 11 ";
        text += FindEdition(kWindows10Editions, facts.dwProductType);
    }
    else if (major == 6)
    {
        if (minor == 0)
            text += bWorkstation ? "Windows Vista " : "Windows Server 2008 ";
        else if (minor == 1)
            text += bWorkstation ? "Windows 7 " : "Windows Server 2008 R2 ";
        else if (minor == 2)
            text += bWorkstation ? "Windows 8 " : "Windows Server 2008 R2 ";
        else if (minor == 3)
            text += bWorkstation ? "Windows 8.1 " : "Windows Server 2012 R2 ";
        // Version 6.1 on a workstation with code 1, "Service Pack 1", build 7601 and an Intel
        // processor ends up as "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601),
        // 32-bit".
        text += FindEdition(kWindows6Editions, facts.dwProductType);
    }
    else if (major == 5 && minor == 2)
    {
        // The first match wins, so R2 hides the suite bits. XP x64 shares version 5.2 with Server
        // 2003 and is told apart by being a workstation on an AMD64 processor.
        if (facts.bServerR2)
            text += "Windows Server 2003 R2, ";
        else if (facts.wSuiteMask & kSuiteStorageServer)
            text += "Windows Storage Server 2003";
        else if (facts.wSuiteMask & kSuiteHomeServer)
            text += "Windows Home Server";
        else if (bWorkstation && facts.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
            text += "Windows XP Professional x64 Edition";
        else
            text += "Windows Server 2003, ";
        if (!bWorkstation)
            AppendServer2003Edition(facts, text);
    }
    else if (major == 5 && minor == 1)
    {
        text += "Windows XP ";
        text += (facts.wSuiteMask & kSuitePersonal) ? "Home Edition" : "Professional";
    }
    else if (major == 5 && minor == 0)
    {
        text += "Windows 2000 ";
        if (bWorkstation)
            text += "Professional";
        else if (facts.wSuiteMask & kSuiteDatacenter)
            text += "Datacenter Server";
        else if (facts.wSuiteMask & kSuiteEnterprise)
            text += "Advanced Server";
        else
            text += "Server";
    }

    // The test avoids a stray space when no service pack is installed.
    if (!facts.servicePack.empty())
    {
        text += " ";
        text += facts.servicePack;
    }
    char strBuild[32];
    std::snprintf(strBuild, sizeof(strBuild), " (build %d)", static_cast<int>(facts.dwBuildNumber));
    text += strBuild;
    // Versions 5.x get no suffix, and an architecture other than these two adds none either.
    if (major > 5)
    {
        if (facts.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64)
            text += ", 64-bit";
        else if (facts.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL)
            text += ", 32-bit";
    }
    return true;
}

// Returns what ComposeWindowsVersionText returns. The facts start at zero, so a failed query
// yields true with an empty string in the buffer.
bool BuildWindowsVersionText(char* pszBuffer)
{
    WindowsVersionFacts facts = {};
    OSVERSIONINFOEXA version = {};
    // The size of the EX structure is what asks Windows for the extra fields, product type and
    // suite mask included.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Since Windows 8.1 this reports 6.2 unless the program's manifest names the newer system, so
    // the text depends on the manifest as well as the machine.
    facts.bQuerySucceeded = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)) != FALSE;
#pragma GCC diagnostic pop
    if (facts.bQuerySucceeded)
    {
        SYSTEM_INFO systemInfo = {};
        // kernel32.dll stays loaded in a Windows process, so the handle needs no release. The two
        // functions are looked up by name, so a Windows without them doesn't stop the program from
        // loading.
        HMODULE hKernel = GetModuleHandleA("kernel32.dll");
        typedef void(WINAPI * GetNativeSystemInfoFn)(SYSTEM_INFO*);
        auto pfnGetNativeSystemInfo = reinterpret_cast<GetNativeSystemInfoFn>(
            reinterpret_cast<void*>(GetProcAddress(hKernel, "GetNativeSystemInfo")));
        // A 32-bit process on 64-bit Windows gets the real processor here, whereas GetSystemInfo
        // would report a 32-bit Intel one.
        if (pfnGetNativeSystemInfo != nullptr)
            pfnGetNativeSystemInfo(&systemInfo);
        else
            GetSystemInfo(&systemInfo);

        facts.dwPlatformId = version.dwPlatformId;
        facts.dwMajorVersion = version.dwMajorVersion;
        facts.dwMinorVersion = version.dwMinorVersion;
        facts.dwBuildNumber = version.dwBuildNumber;
        facts.wProductType = version.wProductType;
        facts.wSuiteMask = version.wSuiteMask;
        facts.servicePack = version.szCSDVersion;
        facts.wProcessorArchitecture = systemInfo.wProcessorArchitecture;
        facts.bServerR2 = GetSystemMetrics(SM_SERVERR2) != 0;

        typedef BOOL(WINAPI * GetProductInfoFn)(DWORD, DWORD, DWORD, DWORD, DWORD*);
        auto pfnGetProductInfo =
            reinterpret_cast<GetProductInfoFn>(reinterpret_cast<void*>(GetProcAddress(hKernel, "GetProductInfo")));
        // Without this call the code stays 0, which is in neither edition table.
        if (pfnGetProductInfo != nullptr && version.dwMajorVersion >= 6)
            pfnGetProductInfo(version.dwMajorVersion, version.dwMinorVersion, 0, 0, &facts.dwProductType);
    }

    std::string text;
    bool bSupported = ComposeWindowsVersionText(facts, text);
    // Copies at most 255 characters and a terminator, cutting longer text, so the caller's buffer
    // must have room for kVersionTextSize characters.
    lstrcpynA(pszBuffer, text.c_str(), static_cast<int>(kVersionTextSize));
    return bSupported;
}

std::string GetWindowsVersionText()
{
    char strText[kVersionTextSize] = {};
    if (!BuildWindowsVersionText(strText))
        return "Unsupported Windows version";
    return strText;
}
