// Damage to a scene pack at the level of its messages: the pack is parsed,
// a few of its fields get values that are valid in form and extreme in
// meaning (counts, indices, sizes, vertex formats, key times, NaN and
// extreme numbers in any numeric field, repeated entries added, dropped or
// copied), and it is written again. Byte-level damage mostly breaks the
// encoding and is refused by the parser; this reaches the loader's checks
// and what lies behind them. The same input and seed always give the same
// bytes.
#pragma once

#include <cstdint>
#include <string>

namespace Robustness
{
// A pack that does not parse gets byte-level damage instead.
std::string MutateScenePackFields(const std::string& strPack, uint64_t nSeed);
} // namespace Robustness
