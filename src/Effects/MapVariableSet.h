// The effect variables one texture map feeds: its texture, coordinate set,
// texture transform and flags and its two address modes, under the map's
// slot name as prefix ("Diffuse", "DiffuseTexCoordIndex", ...). Only the
// names some pass of the technique uses are bound.
#pragma once

#include <string>

#include "Engine/EffectVariable.h"

class Map;
class Technique;

class MapVariableSet
{
public:
    enum
    {
        kTexture,
        kTexCoordIndex,
        kTransformMatrix,
        kTransformFlags,
        kAddressU,
        kAddressV,
        kCount
    };

    // The name suffixes in bit order ("" for the texture itself).
    static const char* const kSuffixes[kCount];

    void Bind(Technique& technique, const std::string& strPrefix);
    // Writes the bound variables from the map; a map that has not changed
    // since its last write is skipped unless forced.
    void Apply(Map& map, bool bForce);

    bool IsBound(int nBit) const { return (m_nBits & (1u << nBit)) != 0; }
    const EffectVariablePtr& GetVariable(int nBit) const { return m_Variables[nBit]; }

private:
    unsigned m_nBits = 0;
    EffectVariablePtr m_Variables[kCount];
};
