// Damaged effect files that stay well-formed XML: a valid effect whose
// elements get extreme attribute values and texts, constants of every type
// and array size bound to the frame's light arrays, shader code the
// compiler rejects at length, and hostile Lua blocks. Byte damage rarely
// gets past the XML parser; these reach every reader behind it.
#pragma once

#include <cstdint>
#include <string>

namespace Robustness
{
// The same valid effect and seed always give the same text.
std::string GenerateEffect(const std::string& strValid, uint64_t nSeed);
} // namespace Robustness
