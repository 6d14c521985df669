// Effect variables and their kind rule.
#include "Engine/EffectVariable.h"

#include <algorithm>

#include "Utils/Log.h"

// The float4 capacity starts at 0, so until it is raised SetFloat4Array logs an error for a
// non-empty array and keeps a count of 0.
EffectVariable::EffectVariable(const std::string& strName, const std::string& strEffectName)
    : m_dwValue(0),
      m_vValue(0.0f, 0.0f, 0.0f, 0.0f),
      m_pTexture(nullptr),
      m_Kind(TVUndefined),
      m_strName(strName),
      m_strEffectName(strEffectName),
      m_pMatrixArray(nullptr),
      m_nMatrixCount(0),
      m_pFloat4Array(nullptr),
      m_nFloat4Count(0),
      m_nFloat4Capacity(0)
{
    D3DXMatrixIdentity(&m_mValue);
}

// The first typed setter fixes the kind, and a later one of another kind fails here and changes
// nothing: after SetDWORD, SetVector leaves m_vValue at zero.
bool EffectVariable::TakeKind(EffectVariableKind kind)
{
    if (m_Kind == TVUndefined)
        m_Kind = kind;
    return m_Kind == kind;
}

void EffectVariable::SetDWORD(DWORD dwValue)
{
    if (TakeKind(TVDWORD))
        m_dwValue = dwValue;
}

void EffectVariable::SetVector(const D3DXVECTOR4& vValue)
{
    if (TakeKind(TVVector))
        m_vValue = vValue;
}

void EffectVariable::SetMatrix(const D3DXMATRIX& mValue)
{
    if (TakeKind(TVMatrix))
        m_mValue = mValue;
}

void EffectVariable::SetTexture(IDirect3DBaseTexture9* pTexture)
{
    if (TakeKind(TVTexture))
        m_pTexture = pTexture;
}

// Only the pointer is stored, so the caller's matrices must outlive their use through this
// variable.
void EffectVariable::SetMatrixArray(const D3DXMATRIX* pMatrices, unsigned nCount)
{
    if (TakeKind(TVMatrixArray))
    {
        m_pMatrixArray = pMatrices;
        m_nMatrixCount = nCount;
    }
}

// The kind is overwritten here whatever it was before. An oversized array is logged and clipped:
// 12 vectors against a capacity of 8 give a count of 8, while the pointer stays the caller's own.
void EffectVariable::SetFloat4Array(const D3DXVECTOR4* pValues, unsigned nCount)
{
    if (nCount > m_nFloat4Capacity)
        LogPrintf(&g_Log, "Error: constant float4 vector array too big (%u > %u) [%s: %s]\n", nCount,
                  m_nFloat4Capacity, m_strEffectName.c_str(), m_strName.c_str());
    m_pFloat4Array = pValues;
    m_Kind = TVVectorArray;
    m_nFloat4Count = std::min(nCount, m_nFloat4Capacity);
}
