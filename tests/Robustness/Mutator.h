// Deterministic damage to a valid input: the same input, seed and kind of
// text always give the same bytes, so a failing case can be made again from
// its seed alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Robustness
{
// What the damage may assume of the input.
struct InputKind
{
    bool bText = false;
    // Opening tokens repeated to nest the input deeply ("<a>", "{", ...);
    // binary inputs take byte patterns of their own.
    std::vector<std::string> nestingTokens;
};

// A small fast generator; its sequence is part of what a seed means, so
// it never changes.
class CaseRandom
{
public:
    explicit CaseRandom(uint64_t nSeed) : m_nState(nSeed) {}
    uint64_t Next();
    // Uniform in [0, nBound); 0 when the bound is 0.
    size_t Below(size_t nBound);
    bool OneIn(unsigned n) { return Below(n) == 0; }

private:
    uint64_t m_nState;
};

// One to four kinds of damage in a row: bit flips, a cut end, a repeated or
// swapped chunk, a huge length, a NaN or infinite number, a text without its
// end, deep nesting.
std::string Mutate(const std::string& strInput, uint64_t nSeed, const InputKind& kind);
} // namespace Robustness
