// The kinds of damage, each a small function of the input and the generator.
#include "Mutator.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Robustness
{
// The state moves by a fixed odd step and wraps at 64 bits; the result is a mix of it. A seed thus
// gives the same numbers on every machine.
uint64_t CaseRandom::Next()
{
    // splitmix64
    uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Gives 0 to nBound - 1. A bound of 0 gives 0 and uses up no number, so callers that index with
// the result must rule out empty input themselves.
size_t CaseRandom::Below(size_t nBound)
{
    return nBound ? static_cast<size_t>(Next() % nBound) : 0;
}

namespace
{
// One signature for all damages, so that Mutate can pick them from a table; those that treat text
// and binary alike leave the kind unused.
typedef void (*Damage)(std::string&, CaseRandom&, const InputKind&);

// A position in the text, or its end.
size_t Position(const std::string& s, CaseRandom& random)
{
    // The added one makes the end a possible result: fine for inserting, not for indexing.
    return random.Below(s.size() + 1);
}

// One to eight flips. The same bit may be drawn twice, which undoes it, so the input can come out
// unchanged.
void FlipBits(std::string& s, CaseRandom& random, const InputKind&)
{
    if (s.empty())
        return;
    const size_t nFlips = 1 + random.Below(8);
    for (size_t i = 0; i < nFlips; ++i)
        s[random.Below(s.size())] ^= static_cast<char>(1u << random.Below(8));
}

void CutEnd(std::string& s, CaseRandom& random, const InputKind&)
{
    // Mostly near the end or the start, where headers and closing parts are.
    const size_t nSize = s.size();
    switch (random.Below(3))
    {
    // Case 0 cuts anywhere, case 1 keeps at most the first 63 bytes, and the default drops the
    // last 1 to 64. The min stops the subtraction from wrapping: 10 bytes with a draw of 40 become
    // empty.
    case 0: s.resize(random.Below(nSize + 1)); break;
    case 1: s.resize(std::min(nSize, random.Below(64))); break;
    default: s.resize(nSize - std::min(nSize, 1 + random.Below(64))); break;
    }
}

void RepeatChunk(std::string& s, CaseRandom& random, const InputKind&)
{
    if (s.empty())
        return;
    const size_t nBegin = random.Below(s.size());
    // The chunk ends within the input and is at most 4096 bytes long, so 200 copies add at most
    // 819200 bytes.
    const size_t nLength = 1 + random.Below(std::min<size_t>(s.size() - nBegin, 4096));
    const std::string strChunk = s.substr(nBegin, nLength);
    const size_t nTimes = random.OneIn(4) ? 1 + random.Below(200) : 1 + random.Below(3);
    std::string strRepeated;
    for (size_t i = 0; i < nTimes && strRepeated.size() < (4u << 20); ++i)
        strRepeated += strChunk;
    s.insert(random.OneIn(2) ? nBegin + nLength : Position(s, random), strRepeated);
}

void SwapChunks(std::string& s, CaseRandom& random, const InputKind&)
{
    if (s.size() < 4)
        return;
    size_t a = random.Below(s.size() / 2);
    size_t b = s.size() / 2 + random.Below(s.size() - s.size() / 2);
    // The length is bounded by the gap between the chunks and by the rest behind the second, so
    // they neither overlap nor run past the end. With 10 bytes, a = 3 and b = 7, it is at most 3.
    // Equal lengths keep all offsets valid between the two replacements.
    const size_t nLength = 1 + random.Below(std::min(b - a, s.size() - b));
    const std::string strFirst = s.substr(a, nLength);
    const std::string strSecond = s.substr(b, nLength);
    s.replace(b, nLength, strFirst);
    s.replace(a, nLength, strSecond);
}

void HugeLength(std::string& s, CaseRandom& random, const InputKind& kind)
{
    static const uint32_t kValues[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x40000000u, 0xFFFFFFF0u,
                                       0x10000000u, 0x00FFFFFFu, 0xFFFFu};
    const uint32_t nValue = kValues[random.Below(sizeof(kValues) / sizeof(kValues[0]))];
    if (kind.bText)
    {
        // A number far past what any count of the text means.
        static const char* const kTexts[] = {"4294967295", "2147483648", "-2147483649", "99999999999999999999",
                                             "18446744073709551616", "-1"};
        const std::string strNumber = kTexts[random.Below(sizeof(kTexts) / sizeof(kTexts[0]))];
        // Takes the first digit at or behind a random position, and the whole number from there,
        // with its decimal point. A number that ends the text works too: the end is then npos, and
        // replace clips the count.
        const size_t nDigit = s.find_first_of("0123456789", Position(s, random));
        if (nDigit == std::string::npos)
            s.insert(Position(s, random), strNumber);
        else
            s.replace(nDigit, s.find_first_not_of("0123456789.", nDigit) - nDigit, strNumber);
        return;
    }
    if (random.OneIn(3))
    {
        // A protocol-buffer style length: a varint of up to ten bytes.
        std::string strVarint;
        // Either the 32-bit value, up to five bytes, or all 64 bits set, which gives nine bytes FF
        // and a last 01.
        uint64_t n = random.OneIn(2) ? nValue : 0xFFFFFFFFFFFFFFFFull;
        do
        {
            // Seven bits at a time, lowest first; the high bit says that more bytes follow. 0xFFFF
            // becomes FF FF 03.
            strVarint += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
            n >>= 7;
        } while (n);
        const size_t nAt = random.Below(s.size() + 1);
        s.replace(nAt, std::min(s.size() - nAt, strVarint.size()), strVarint);
        return;
    }
    if (s.size() < 4)
        return;
    // The last possible start is size - 4, so four bytes fit. Rounding down to a multiple of four,
    // where length fields often lie, can't push it past the end.
    size_t nAt = random.Below(s.size() - 3);
    if (random.OneIn(2))
        nAt &= ~size_t(3);
    std::memcpy(&s[nAt], &nValue, 4);
}

void OddNumber(std::string& s, CaseRandom& random, const InputKind& kind)
{
    if (kind.bText)
    {
        static const char* const kTexts[] = {"nan", "NaN", "inf", "-inf", "1e999", "-1e999", "1.#INF", "1.#QNAN",
                                             "0x7fc00000", "3.4e38", "-0", "1e-45"};
        const std::string strNumber = kTexts[random.Below(sizeof(kTexts) / sizeof(kTexts[0]))];
        // Signs and exponents count as part of the number here, so 1.5e-3 is replaced whole and
        // leaves no tail behind.
        const size_t nDigit = s.find_first_of("0123456789", Position(s, random));
        if (nDigit == std::string::npos)
            s.insert(Position(s, random), strNumber);
        else
            s.replace(nDigit, s.find_first_not_of("0123456789.eE+-", nDigit) - nDigit, strNumber);
        return;
    }
    if (s.size() < 4)
        return;
    static const float kValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                                    1e30f, -1e30f};
    const float fValue = kValues[random.Below(sizeof(kValues) / sizeof(kValues[0]))];
    const size_t nTimes = 1 + random.Below(16);
    for (size_t i = 0; i < nTimes; ++i)
    {
        // Writes on four-byte boundaries, so that an aligned float is replaced whole instead of
        // being mixed with its neighbour.
        const size_t nAt = random.Below(s.size() - 3) & ~size_t(3);
        std::memcpy(&s[nAt], &fValue, 4);
    }
}

void NoTerminator(std::string& s, CaseRandom& random, const InputKind& kind)
{
    if (kind.bText)
    {
        // Cut just after something opens, or drop every closing character
        // from some point on.
        static const char* const kOpeners[] = {"<", "\"", "'", "[[", "<!--", "<![CDATA[", "<lua>", "\n#", "="};
        if (random.OneIn(2))
        {
            const std::string strOpener = kOpeners[random.Below(sizeof(kOpeners) / sizeof(kOpeners[0]))];
            // The cut leaves the opener as the last thing in the text. When none follows the
            // position, one is added at the end, so the text still ends in something open.
            const size_t nAt = s.find(strOpener, Position(s, random));
            if (nAt != std::string::npos)
                s.resize(nAt + strOpener.size());
            else
                s += strOpener;
            return;
        }
        static const char kClosers[] = {'>', '"', '\n', ']', '\0', '/'};
        const char closer = kClosers[random.Below(sizeof(kClosers))];
        const size_t nFrom = Position(s, random);
        s.erase(std::remove(s.begin() + nFrom, s.end(), closer), s.end());
        return;
    }
    // Binary: a run without a zero byte, where texts and names lie.
    if (s.empty())
        return;
    // Overwrites 1 to 256 bytes with one capital letter, clipped at the end, so the size and the
    // offsets behind the run stay as they were.
    const size_t nAt = random.Below(s.size());
    const size_t nLength = std::min(s.size() - nAt, 1 + random.Below(256));
    std::memset(&s[nAt], 'A' + static_cast<int>(random.Below(26)), nLength);
}

void DeepNesting(std::string& s, CaseRandom& random, const InputKind& kind)
{
    static const size_t kDepths[] = {100, 1000, 10000, 100000};
    const size_t nDepth = kDepths[random.Below(sizeof(kDepths) / sizeof(kDepths[0]))];
    std::string strToken;
    // The family's own tokens come first, since they are what its reader recurses on.
    if (!kind.nestingTokens.empty())
        strToken = kind.nestingTokens[random.Below(kind.nestingTokens.size())];
    else if (kind.bText)
        strToken = "<a>";
    else
        strToken = std::string("\x0A\xFF\xFF\x03", 4); // a length-delimited field opening inside itself
    std::string strNest;
    // Openings alone, with nothing to close them. "<a>" at the greatest depth makes 300000 bytes.
    strNest.reserve(strToken.size() * nDepth);
    for (size_t i = 0; i < nDepth; ++i)
        strNest += strToken;
    s.insert(Position(s, random), strNest);
}

void SpecialBytes(std::string& s, CaseRandom& random, const InputKind&)
{
    static const char kBytes[] = {'\0', '\xFF', '\x7F', '\x80', '\n', '\r', '%', '\\'};
    const size_t nTimes = 1 + random.Below(8);
    for (size_t i = 0; i < nTimes; ++i)
    {
        const char c = kBytes[random.Below(sizeof(kBytes))];
        // Overwriting keeps the offsets, inserting shifts all that follows by one. Empty input can
        // only be inserted into.
        if (!s.empty() && random.OneIn(2))
            s[random.Below(s.size())] = c;
        else
            s.insert(Position(s, random), 1, c);
    }
}

// Seeds pick by index, so adding or reordering entries changes the damage existing seeds give.
// FlipBits must stay first: Mutate falls back to index 0.
const Damage kDamages[] = {FlipBits, CutEnd, RepeatChunk, SwapChunks, HugeLength,
                           OddNumber, NoTerminator, DeepNesting, SpecialBytes};
} // namespace

std::string Mutate(const std::string& strInput, uint64_t nSeed, const InputKind& kind)
{
    CaseRandom random(nSeed);
    std::string s = strInput;
    // One to four damages, each applied to the result of the one before, all drawing from the same
    // generator.
    const size_t nSteps = 1 + random.Below(4);
    for (size_t i = 0; i < nSteps; ++i)
    {
        // Deep nesting makes large inputs; one is enough for a case.
        size_t nDamage = random.Below(sizeof(kDamages) / sizeof(kDamages[0]));
        // A nesting drawn after the first step becomes a bit flip, so it can only be the first
        // damage of a case.
        if (kDamages[nDamage] == DeepNesting && i > 0)
            nDamage = 0;
        kDamages[nDamage](s, random, kind);
    }
    return s;
}
} // namespace Robustness
