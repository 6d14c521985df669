// The processor as the log describes it: vendor, brand and instruction-set
// features from CPUID.
#pragma once

#include <string>

enum class CpuVendor
{
    Other,
    Intel,
    Amd,
};

// The registers that carry the feature bits.
struct CpuFeatureRegisters
{
    unsigned leaf1Ecx;
    unsigned leaf1Edx;
    bool bHasExtendedLeaf1; // leaf 0x80000001 exists
    unsigned extendedLeaf1Edx;
};

CpuVendor CpuVendorFromText(const std::string& vendorText);

// The feature names, each followed by a blank ("FPU MMX SSE "), in the order
// the log lists them; vendor-specific names only for their vendor.
std::string DescribeCpuFeatures(CpuVendor vendor, const CpuFeatureRegisters& registers);

// "CPU: brand (vendor)\n" or "CPU: vendor\n", then " features: ...\n" when
// any feature was found, for this machine's processor.
void LogCpuDescription();
