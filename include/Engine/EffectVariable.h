// A named value of an effect: a state value, a vector, a matrix, a texture or
// an array of matrices or float4 rows. The technique that owns the name and
// every pass entry that reads it share one object, so writers (materials, the
// per-frame binder, tuning) change what the next Pass::Apply sends.
#pragma once

#include <memory>
#include <string>

#include <d3d9.h>
#include <d3dx9math.h>

enum EffectVariableKind
{
    TVUndefined = 0,
    TVDWORD = 1,
    TVVector = 2,
    TVMatrix = 3,
    TVTexture = 4,
    TVMatrixArray = 5,
    TVVectorArray = 6,
};

class EffectVariable
{
public:
    EffectVariable(const std::string& strName, const std::string& strEffectName);

    // A variable takes the kind of the first typed value written to it;
    // values of another kind are ignored afterwards.
    void SetDWORD(DWORD dwValue);
    void SetVector(const D3DXVECTOR4& vValue);
    void SetMatrix(const D3DXMATRIX& mValue);
    void SetTexture(IDirect3DBaseTexture9* pTexture);
    void SetMatrixArray(const D3DXMATRIX* pMatrices, unsigned nCount);
    // Always makes the variable a float4 array; more rows than the effect
    // reserved registers for are cut to that room after a log line.
    void SetFloat4Array(const D3DXVECTOR4* pValues, unsigned nCount);

    // Fields in the order the rest of the engine knows them. Readers take the
    // field they need without checking the kind.
    DWORD m_dwValue;
    D3DXVECTOR4 m_vValue;
    D3DXMATRIX m_mValue; // identity at construction
    IDirect3DBaseTexture9* m_pTexture; // borrowed
    EffectVariableKind m_Kind;
    std::string m_strName;
    std::string m_strEffectName;
    const D3DXMATRIX* m_pMatrixArray; // borrowed from the writer
    unsigned m_nMatrixCount;
    const D3DXVECTOR4* m_pFloat4Array; // borrowed from the writer
    unsigned m_nFloat4Count;
    unsigned m_nFloat4Capacity; // float4 registers the effect reserved

private:
    // Whether a value of this kind may be stored (taking the kind when undefined).
    bool TakeKind(EffectVariableKind kind);
};

typedef std::shared_ptr<EffectVariable> EffectVariablePtr;
