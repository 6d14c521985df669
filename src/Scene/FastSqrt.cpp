// The table holds the 23 mantissa bits of the root for the 15 highest input
// mantissa bits, in two halves chosen by the lowest exponent bit: an odd
// unbiased exponent leaves a factor 2 under the root (first half), an even
// one does not (second half). The result's exponent is the input's halved.
#include "Scene/FastSqrt.h"

#include <cmath>
#include <cstring>

namespace
{
const uint32_t kHalfEntries = 32768;
const uint32_t kMantissaMask = 0x007FFFFF;

uint32_t g_SqrtTable[2 * kHalfEntries];

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof(f));
    return f;
}

struct SqrtTablesAtStart
{
    SqrtTablesAtStart() { BuildSqrtTables(); }
} g_SqrtTablesAtStart;
} // namespace

void BuildSqrtTables()
{
    for (uint32_t i = 0; i < kHalfEntries; ++i)
    {
        const float twoTimes = FromBits(0x40000000u | (i << 8));
        const float oneTimes = FromBits(0x3F800000u | (i << 8));
        g_SqrtTable[i] = Bits(static_cast<float>(std::sqrt(static_cast<double>(twoTimes)))) & kMantissaMask;
        g_SqrtTable[kHalfEntries + i] = Bits(static_cast<float>(std::sqrt(static_cast<double>(oneTimes)))) & kMantissaMask;
    }
}

float FastSqrt(float v)
{
    const uint32_t b = Bits(v);
    if (b == 0)
        return 0.0f;
    const uint32_t exponent = (((b - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
    const uint32_t index = (b >> 8) & 0xFFFFu;
    return FromBits(exponent | g_SqrtTable[index]);
}
