/*
 * Writes the processor's name and a list of its features to the log. LogCpuDescription queries the
 * CPUID leaves and collects the feature registers in one structure, leaving out leaves the
 * processor does not report. DescribeCpuFeatures then runs the table of features over that
 * structure without touching the processor, so it works equally on made-up register values.
 */
#include "D3DApplication/Framework/CpuDescription.h"

#include <cpuid.h>
#include <cstring>

#include "Utils/Log.h"

namespace
{
enum class FeatureRegister
{
    Leaf1Ecx,
    Leaf1Edx,
    ExtendedLeaf1Edx,
};

// Limits a table entry to one maker's processors; for others the feature is left out even when its
// bit is set.
enum class FeatureVendor
{
    Any,
    IntelOnly,
    AmdOnly,
};

struct CpuFeature
{
    // Ends in a blank, which separates the names when they are joined.
    const char* pszName;
    FeatureRegister reg;
    unsigned bit;
    FeatureVendor vendor;
};

// The order here is the order in the log. A new entry needs its register, its bit from 0 to 31 and
// its vendor rule.
const CpuFeature kCpuFeatures[] = {
    {"FPU ", FeatureRegister::Leaf1Edx, 0, FeatureVendor::Any},
    {"MMX ", FeatureRegister::Leaf1Edx, 23, FeatureVendor::Any},
    {"SSE ", FeatureRegister::Leaf1Edx, 25, FeatureVendor::Any},
    {"SSE2 ", FeatureRegister::Leaf1Edx, 26, FeatureVendor::Any},
    {"SSE3 ", FeatureRegister::Leaf1Ecx, 0, FeatureVendor::Any},
    {"SSSE3 ", FeatureRegister::Leaf1Ecx, 9, FeatureVendor::IntelOnly},
    {"EST ", FeatureRegister::Leaf1Ecx, 7, FeatureVendor::IntelOnly},
    {"HTT ", FeatureRegister::Leaf1Edx, 28, FeatureVendor::Any},
    {"3DNow! ", FeatureRegister::ExtendedLeaf1Edx, 31, FeatureVendor::AmdOnly},
    {"Ex3DNow! ", FeatureRegister::ExtendedLeaf1Edx, 30, FeatureVendor::AmdOnly},
    {"MmxExt ", FeatureRegister::ExtendedLeaf1Edx, 22, FeatureVendor::AmdOnly},
};

bool HasFeature(const CpuFeature& feature, CpuVendor vendor, const CpuFeatureRegisters& registers)
{
    if (feature.vendor == FeatureVendor::IntelOnly && vendor != CpuVendor::Intel)
        return false;
    if (feature.vendor == FeatureVendor::AmdOnly && vendor != CpuVendor::Amd)
        return false;
    unsigned value = 0;
    switch (feature.reg)
    {
    case FeatureRegister::Leaf1Ecx:
        value = registers.leaf1Ecx;
        break;
    case FeatureRegister::Leaf1Edx:
        value = registers.leaf1Edx;
        break;
    case FeatureRegister::ExtendedLeaf1Edx:
        // Without this leaf the stored value means nothing, so the feature counts as absent.
        if (!registers.bHasExtendedLeaf1)
            return false;
        value = registers.extendedLeaf1Edx;
        break;
    }
    // Moves the wanted bit to the lowest place: with 0x06000000 in the leaf 1 EDX value, bits 25
    // and 26 are set and the list holds "SSE SSE2 ".
    return (value >> feature.bit) & 1u;
}
} // namespace

// Needs the exact 12 characters; every other text, an empty one included, gives Other.
CpuVendor CpuVendorFromText(const std::string& vendorText)
{
    if (vendorText == "GenuineIntel")
        return CpuVendor::Intel;
    if (vendorText == "AuthenticAMD")
        return CpuVendor::Amd;
    return CpuVendor::Other;
}

std::string DescribeCpuFeatures(CpuVendor vendor, const CpuFeatureRegisters& registers)
{
    std::string features;
    for (const CpuFeature& feature : kCpuFeatures)
    {
        if (HasFeature(feature, vendor, registers))
            features += feature.pszName;
    }
    return features;
}

void LogCpuDescription()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    const unsigned maxLeaf = eax;
    // Twelve characters and a terminator. The text lies in EBX, EDX, ECX, in that order: "Genu",
    // "ineI", "ntel".
    char strVendor[13] = {};
    std::memcpy(strVendor + 0, &ebx, 4);
    std::memcpy(strVendor + 4, &edx, 4);
    std::memcpy(strVendor + 8, &ecx, 4);
    const CpuVendor vendor = CpuVendorFromText(strVendor);

    // Extended leaves have their own maximum, so it is asked for separately from that of the basic
    // ones.
    __cpuid(0x80000000u, eax, ebx, ecx, edx);
    const unsigned maxExtendedLeaf = eax;
    // The brand text spans three leaves, so the last of them must exist before the first is read.
    if (maxExtendedLeaf >= 0x80000004u)
    {
        unsigned brand[12];
        __cpuid(0x80000002u, brand[0], brand[1], brand[2], brand[3]);
        __cpuid(0x80000003u, brand[4], brand[5], brand[6], brand[7]);
        __cpuid(0x80000004u, brand[8], brand[9], brand[10], brand[11]);
        // Twelve registers of four bytes fill 48 characters; the zeroed 49th ends the string.
        char strBrand[49] = {};
        std::memcpy(strBrand, brand, 48);
        LogPrintf(&g_Log, "CPU: %s (%s)\n", strBrand, strVendor);
    }
    else
    {
        LogPrintf(&g_Log, "CPU: %s\n", strVendor);
    }

    // Starts zeroed, so a skipped leaf shows up as features that are not there.
    CpuFeatureRegisters registers = {};
    if (maxLeaf >= 1)
    {
        __cpuid(1, eax, ebx, ecx, edx);
        registers.leaf1Ecx = ecx;
        registers.leaf1Edx = edx;
    }
    if (maxExtendedLeaf >= 0x80000001u)
    {
        __cpuid(0x80000001u, eax, ebx, ecx, edx);
        registers.bHasExtendedLeaf1 = true;
        registers.extendedLeaf1Edx = edx;
    }
    std::string features = DescribeCpuFeatures(vendor, registers);
    if (!features.empty())
        LogPrintf(&g_Log, " features: %s\n", features.c_str());
}
