// The machine description in the start-up log: the Windows version text, the
// processor features, the adapter and caps blocks and the format lists.
#include <gtest/gtest.h>

#include "D3DApplication/Framework/BuildHash.h"
#include "D3DApplication/Framework/CpuDescription.h"
#include "D3DApplication/Framework/SystemInfoLog.h"
#include "D3DApplication/Framework/WindowsVersionText.h"
#include "Fakes/FakeDirect3D9.h"
#include "TestApplication.h"

namespace
{
// Gives invented machine facts to the functions that compose text and compares the whole result;
// for functions that write to the log, it takes a LogMark first and searches what was added since.
// Facts describes a successful query of an NT system, and single cases then add a service pack, a
// suite mask or the R2 flag. Adapter, caps and depth formats come from filled structures or a fake
// Direct3D, so those results do not depend on the machine. Where the order of lines matters,
// positions in the log are compared.
WindowsVersionFacts Facts(DWORD major, DWORD minor, DWORD build, BYTE productType, DWORD edition = 0,
                          WORD architecture = PROCESSOR_ARCHITECTURE_AMD64)
{
    WindowsVersionFacts facts = {};
    facts.bQuerySucceeded = true;
    facts.dwPlatformId = VER_PLATFORM_WIN32_NT;
    facts.dwMajorVersion = major;
    facts.dwMinorVersion = minor;
    facts.dwBuildNumber = build;
    facts.wProductType = productType;
    facts.dwProductType = edition;
    facts.wProcessorArchitecture = architecture;
    return facts;
}
const BYTE WORKSTATION = VER_NT_WORKSTATION;
const BYTE SERVER = VER_NT_SERVER;
} // namespace

TEST(WindowsVersionTextTest, TextByVersionEditionAndArchitecture)
{
    struct Case
    {
        WindowsVersionFacts facts;
        std::string expected;
    };
    WindowsVersionFacts sp1 = Facts(6, 1, 7601, WORKSTATION, 1, PROCESSOR_ARCHITECTURE_INTEL);
    sp1.servicePack = "Service Pack 1";
    WindowsVersionFacts xpHome = Facts(5, 1, 2600, WORKSTATION, 0, PROCESSOR_ARCHITECTURE_INTEL);
    // The edition number stays 0 for the version 5 systems; their edition is told by the suite
    // mask instead.
    xpHome.wSuiteMask = 0x0200;
    WindowsVersionFacts server2003Enterprise = Facts(5, 2, 3790, SERVER, 0, PROCESSOR_ARCHITECTURE_AMD64);
    server2003Enterprise.wSuiteMask = 0x0002;
    WindowsVersionFacts server2003R2 = Facts(5, 2, 3790, SERVER, 0, PROCESSOR_ARCHITECTURE_INTEL);
    // Version and build are those of the plain Server 2003, so only this flag can bring "R2" into
    // the text.
    server2003R2.bServerR2 = true;
    // Windows 10 and 11 share version 10.0 and are told apart by the build: 19045 gives 10, 22000
    // gives 11. The wording of an edition depends on the version too, as number 48 is "Pro" on
    // Windows 10 but "Professional" on 8.1. The version 5 texts end without the "64-bit" or
    // "32-bit" part.
    const Case cases[] = {
        {Facts(10, 0, 19045, WORKSTATION, 48), "Microsoft Windows 10 Pro (build 19045), 64-bit"},
        {Facts(10, 0, 22000, WORKSTATION, 101), "Microsoft Windows 11 Home (build 22000), 64-bit"},
        {Facts(10, 0, 22631, WORKSTATION, 4, PROCESSOR_ARCHITECTURE_INTEL),
         "Microsoft Windows 11 Enterprise (build 22631), 32-bit"},
        {Facts(10, 0, 14393, SERVER, 7), "Microsoft Windows Server 2016  (build 14393), 64-bit"},
        {Facts(10, 0, 19045, WORKSTATION, 130), "Microsoft Windows 10 nterprise 2015 LTSB N Evaluation (build 19045), 64-bit"},
        {Facts(10, 0, 19045, WORKSTATION, 999), "Microsoft Windows 10  (build 19045), 64-bit"},
        {sp1, "Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 32-bit"},
        {Facts(6, 0, 6002, WORKSTATION, 3), "Microsoft Windows Vista Home Premium Edition (build 6002), 64-bit"},
        {Facts(6, 2, 9200, SERVER, 8), "Microsoft Windows Server 2008 R2 Datacenter Edition (build 9200), 64-bit"},
        {Facts(6, 3, 9600, WORKSTATION, 48), "Microsoft Windows 8.1 Professional (build 9600), 64-bit"},
        {xpHome, "Microsoft Windows XP Home Edition (build 2600)"},
        {server2003Enterprise, "Microsoft Windows Server 2003, Enterprise x64 Edition (build 3790)"},
        {server2003R2, "Microsoft Windows Server 2003 R2, Standard Edition (build 3790)"},
        {Facts(5, 0, 2195, WORKSTATION), "Microsoft Windows 2000 Professional (build 2195)"},
    };
    for (const Case& c : cases)
    {
        std::string text;
        EXPECT_TRUE(ComposeWindowsVersionText(c.facts, text)) << c.expected;
        EXPECT_EQ(c.expected, text);
    }
}

TEST(WindowsVersionTextTest, OldOrNonNtSystemsAreUnsupportedAndAFailedQueryGivesNothing)
{
    std::string text = "x";
    EXPECT_FALSE(ComposeWindowsVersionText(Facts(4, 0, 1381, WORKSTATION), text));
    WindowsVersionFacts windows98 = Facts(4, 10, 2222, WORKSTATION);
    windows98.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    EXPECT_FALSE(ComposeWindowsVersionText(windows98, text));

    // All zero, so bQuerySucceeded is false. That does not count as an unsupported system: the
    // function returns true, and the text has to be empty whatever it held before.
    WindowsVersionFacts failed = {};
    EXPECT_TRUE(ComposeWindowsVersionText(failed, text));
    EXPECT_EQ("", text);

    // This machine is an NT system of version 5 or later.
    EXPECT_EQ(0u, GetWindowsVersionText().find("Microsoft Windows"));
}

TEST(CpuDescriptionTest, FeatureNamesByRegisterBitsAndVendor)
{
    // Feature bits as the CPUID instruction reports them. EDX_ALL yields five names (FPU, MMX,
    // SSE, SSE2, HTT), ECX_ALL three (SSE3, EST, SSSE3) and EXT_ALL the three AMD names.
    const unsigned EDX_ALL = (1u << 0) | (1u << 23) | (1u << 25) | (1u << 26) | (1u << 28);
    const unsigned ECX_ALL = (1u << 0) | (1u << 7) | (1u << 9);
    const unsigned EXT_ALL = (1u << 31) | (1u << 30) | (1u << 22);
    struct Case
    {
        const char* vendor;
        CpuFeatureRegisters registers;
        std::string expected;
    };
    // The registers are given as ECX, EDX, a flag for the extended register and its value. With
    // the same bits set, SSSE3 and EST are named for Intel only, and the 3DNow! group for AMD only
    // and only if the flag is true. Each name is followed by a space, the last one too.
    const Case cases[] = {
        {"GenuineIntel", {ECX_ALL, EDX_ALL, true, EXT_ALL}, "FPU MMX SSE SSE2 SSE3 SSSE3 EST HTT "},
        {"AuthenticAMD", {ECX_ALL, EDX_ALL, true, EXT_ALL}, "FPU MMX SSE SSE2 SSE3 HTT 3DNow! Ex3DNow! MmxExt "},
        {"AuthenticAMD", {ECX_ALL, EDX_ALL, false, EXT_ALL}, "FPU MMX SSE SSE2 SSE3 HTT "},
        {"CyrixInstead", {ECX_ALL, EDX_ALL, true, EXT_ALL}, "FPU MMX SSE SSE2 SSE3 HTT "},
        {"GenuineIntel", {1u << 9, 1u << 26, false, 0}, "SSE2 SSSE3 "},
        {"GenuineIntel", {0, 0, false, 0}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, DescribeCpuFeatures(CpuVendorFromText(c.vendor), c.registers)) << c.vendor;
}

TEST(SystemInfoLogTest, SystemBlockDescribesThisMachine)
{
    // Taken before the call, so that the search does not find lines of earlier tests.
    LogMark mark;
    LogSystemInfo();
    const std::string log = mark.Since();
    // Only fixed labels are searched for, as the values differ from machine to machine.
    for (const char* part : {"Local date/time: ", "CPU: ", "Microsoft Windows", "User has administrative rights: "})
        EXPECT_NE(std::string::npos, log.find(part)) << part << "\n" << log;
}

TEST(SystemInfoLogTest, AdapterBlockSplitsTheDriverVersion)
{
    D3DADAPTER_IDENTIFIER9 identifier = {};
    strcpy(identifier.Description, "Test Card");
    strcpy(identifier.Driver, "test.dll");
    // The IDs are logged in decimal and in hexadecimal without leading zeros: 0x06CD appears as
    // 1741(6cd).
    identifier.VendorId = 0x10DE;
    identifier.DeviceId = 0x06CD;
    identifier.WHQLLevel = 1;
    // The version is four 16-bit numbers in two halves. The upper word 8 becomes the product ID,
    // 17 and 12 form "17.12", and 9573 is the build.
    identifier.DriverVersion.HighPart = (8 << 16) | 17;
    identifier.DriverVersion.LowPart = (12 << 16) | 9573;
    LogMark mark;
    // The size is passed in bytes and logged in whole megabytes: 536870912 / 1048576 = 512.
    LogAdapterInfo(identifier, 512u * 1048576u);
    const std::string log = mark.Since();
    for (const char* line : {"Adapter description: Test Card\n", "Free video memory: 512MB\n",
                             "Chipset VendorId: 4318(10de)\n", "Chipset DeviceId: 1741(6cd)\n",
                             "Driver description: test.dll\n", "Driver WHQLLevel: 1\n", "Product ID: 8\n",
                             "Version: 17.12\n", "Build: 9573\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
}

TEST(SystemInfoLogTest, CapsBlockHasOneLinePerFieldInOrder)
{
    D3DCAPS9 caps = FakeDirect3D9::DefaultCaps();
    // Logged as 64: the fraction is dropped, whereas rounding would give 65.
    caps.MaxPointSize = 64.75f;
    caps.GuardBandLeft = -1.0f;
    caps.GuardBandTop = -2.0f;
    caps.GuardBandRight = 3.0f;
    caps.GuardBandBottom = 4.0f;
    // The shader version is logged as major and minor number, here "2.1".
    caps.PixelShaderVersion = D3DPS_VERSION(2, 1);
    caps.VS20Caps.DynamicFlowControlDepth = 24;
    caps.MaxPixelShader30InstructionSlots = 512;
    LogMark mark;
    LogDeviceCaps(caps);
    const std::string log = mark.Since();

    const char* ordered[] = {
        "Caps = 0\n",
        "MaxTextureWidth = 4096\n",
        "GuardBand Left,Top,Right,Botton = -1.000000,-2.000000,3.000000,4.000000\n",
        "MaxPointSize = 64\n",
        "VertexShaderVersion = 3.0\n",
        "PixelShaderVersion = 2.1\n",
        "VS20Caps.DynamicFlowControlDepth = 24\n",
        "MaxPixelShader30InstructionSlots = 512\n",
    };
    // Each search starts where the previous line was found, so a line that comes too early in the
    // log is missed and fails. After a failure the position stays, and the remaining lines are
    // still checked.
    size_t at = 0;
    for (const char* line : ordered)
    {
        size_t found = log.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    // These fields must not appear. The " =" after AdapterOrdinal keeps the search from matching
    // the longer field name AdapterOrdinalInGroup.
    for (const char* skipped : {"- DeviceType", "- AdapterOrdinal =", "- PresentationIntervals", "- Reserved5",
                                "- MaxNpatchTessellationLevel"})
        EXPECT_EQ(std::string::npos, log.find(skipped)) << skipped;
}

TEST(SystemInfoLogTest, DepthFormatsAreListedInTheirOwnOrder)
{
    FakeDirect3D9* pFake = new FakeDirect3D9();
    // Given in another order than the one expected below, which shows that the log follows the
    // function's own list and not the adapter's. The return value is the number of supported
    // formats.
    pFake->m_Adapters[0].depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24FS8};
    LogMark mark;
    EXPECT_EQ(4, LogDepthStencilFormats(pFake, D3DFMT_X8R8G8B8));
    const std::string log = mark.Since();
    const size_t d24s8 = log.find("D3DFMT_D24S8\n");
    const size_t d16 = log.find("D3DFMT_D16\n");
    const size_t d24x8 = log.find("D3DFMT_D24X8\n");
    const size_t d24fs8 = log.find("D3DFMT_D24FS8\n");
    // Only the last position needs this check. npos is the largest size_t, so a missing earlier
    // format fails its own EXPECT_LT, while a missing last one would let the final comparison
    // pass.
    ASSERT_NE(std::string::npos, d24fs8);
    EXPECT_LT(d24s8, d16);
    EXPECT_LT(d16, d24x8);
    EXPECT_LT(d24x8, d24fs8);
    // The fake counts references like a COM object, so it is given up with Release and not with
    // delete.
    pFake->Release();
}

TEST(BuildHashTest, ProgramWithoutTheResourceGetsNothingOnEveryRequest)
{
    std::string stored;
    LoadBuildHashOnce(stored);
    EXPECT_EQ("", stored);
    // The string is still empty after the first request, so this one looks for the resource again
    // and must also leave it empty.
    LoadBuildHashOnce(stored);
    EXPECT_EQ("", stored);
}
