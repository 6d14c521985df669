// The per-map effect variables: binding the names a technique uses and
// writing them from the map.
#include "Effects/MapVariableSet.h"

#include "Effects/Map.h"
#include "Engine/Technique.h"

// The order must follow the enum in the header: Bind uses one index for the suffix, the bit in
// m_nBits and the variable.
const char* const MapVariableSet::kSuffixes[kCount] = {"",               "TexCoordIndex", "TransformMatrix",
                                                       "TransformFlags", "AddressU",      "AddressV"};

void MapVariableSet::Bind(Technique& technique, const std::string& strPrefix)
{
    // Cleared first, and unused names reset their variable below, so binding to a second technique
    // leaves nothing of the first behind.
    m_nBits = 0;
    for (int i = 0; i < kCount; ++i)
    {
        const std::string strName = strPrefix + kSuffixes[i];
        if (technique.IsUsedByPass(strName))
        {
            m_nBits |= 1u << i;
            m_Variables[i] = technique.GetVariable(strName).pVariable;
        }
        else
            m_Variables[i].reset();
    }
}

void MapVariableSet::Apply(Map& map, bool bForce)
{
    // The mark is taken and cleared even when nothing is bound. Where two sets are fed by one map,
    // the first Apply uses up the change and the other must pass bForce to be written.
    const bool bChanged = map.IsChanged();
    map.ClearChanged();
    if (!bChanged && !bForce)
        return;
    if (IsBound(kTexture))
        m_Variables[kTexture]->SetTexture(map.GetTexture());
    if (IsBound(kTexCoordIndex))
        m_Variables[kTexCoordIndex]->SetDWORD(map.GetTexCoordIndex());
    if (IsBound(kTransformMatrix))
        m_Variables[kTransformMatrix]->SetMatrix(map.GetTransform());
    if (IsBound(kTransformFlags))
        m_Variables[kTransformFlags]->SetDWORD(map.GetTextureTransformFlags());
    if (IsBound(kAddressU))
        m_Variables[kAddressU]->SetDWORD(map.GetAddressU());
    if (IsBound(kAddressV))
        m_Variables[kAddressV]->SetDWORD(map.GetAddressV());
}
