// One pass of a technique: the device settings it makes (render, texture-stage
// and sampler states, textures, transforms, shader constants and a choice of
// shaders), each fed by an effect variable that is read when the pass is
// applied. Apply looks nothing up by name: the variables are bound when the
// pass is built.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <d3d9.h>

#include "Engine/ComRef.h"
#include "Engine/EffectVariable.h"

struct EffectVariableRecord;
typedef std::unordered_map<std::string, EffectVariableRecord> EffectVariableTable;

// How a shader constant binding uploads its variable.
enum ShaderConstantType
{
    SCT_Float4 = 0,
    SCT_Matrix = 1,
    SCT_MatrixArray = 2,
    SCT_MatrixArray4x3 = 3,
    SCT_Float4Array = 4,
};

class Pass
{
public:
    struct StageStateEntry
    {
        DWORD stage;
        DWORD type; // D3DTEXTURESTAGESTATETYPE or D3DSAMPLERSTATETYPE
        EffectVariablePtr pVariable;
    };
    struct RenderStateEntry
    {
        D3DRENDERSTATETYPE state;
        EffectVariablePtr pVariable;
    };
    struct TextureEntry
    {
        DWORD stage;
        EffectVariablePtr pVariable;
    };
    struct TransformEntry
    {
        D3DTRANSFORMSTATETYPE type;
        EffectVariablePtr pVariable;
    };
    // A shader is chosen when it has no match variable or the variable's
    // dword equals its match value; the first such entry wins.
    struct PixelShaderEntry
    {
        DWORD dwMatchValue;
        EffectVariablePtr pMatchVariable;
        ComRef<IDirect3DPixelShader9> pShader;
    };
    struct VertexShaderEntry
    {
        DWORD dwMatchValue;
        EffectVariablePtr pMatchVariable;
        ComRef<IDirect3DVertexShader9> pShader;
        ComRef<IDirect3DVertexDeclaration9> pDeclaration;
    };
    struct ConstantEntry
    {
        int nRegister;
        int nType; // ShaderConstantType
        EffectVariablePtr pVariable;
        int nRegisterCount; // not used when uploading
    };
    // The vertex components the pass's declarations supply.
    enum VertexElement
    {
        VE_Position,
        VE_Normal,
        VE_TexCoord,
        VE_Tangent,
        VE_Binormal,
        VE_Count
    };

    Pass();

    // Without a variable an entry gets a private one holding the value.
    void AddTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, EffectVariablePtr pVariable);
    void AddSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value, EffectVariablePtr pVariable);
    void AddRenderState(D3DRENDERSTATETYPE state, DWORD value, EffectVariablePtr pVariable);
    // Without a variable: the stage's texture is unset.
    void AddTexture(DWORD stage, EffectVariablePtr pVariable);
    // Without a variable: the identity matrix.
    void AddTransform(D3DTRANSFORMSTATETYPE type, EffectVariablePtr pVariable);
    // Take over the caller's references.
    void AddPixelShader(IDirect3DPixelShader9* pShader, DWORD dwMatchValue, EffectVariablePtr pMatchVariable);
    void AddVertexShader(IDirect3DVertexShader9* pShader, IDirect3DVertexDeclaration9* pDeclaration,
                         DWORD dwMatchValue, EffectVariablePtr pMatchVariable);
    void AddPixelShaderConstant(const ConstantEntry& entry) { m_PixelShaderConstants.push_back(entry); }
    void AddVertexShaderConstant(const ConstantEntry& entry) { m_VertexShaderConstants.push_back(entry); }

    // Marks the components named ("Position", "Normal", "TexCoord", "Tangent",
    // "Binormal", in any letter case); another name counts as Position.
    void SetVertexElements(const std::vector<std::string>& names);
    bool HasVertexElement(VertexElement element) const { return m_bVertexElements[element]; }

    void Clear();
    // Points every entry whose variable name the table holds at the table's
    // variable; private variables stay as they are.
    void RebindVariables(const EffectVariableTable& table);
    // Sets the pass on the device through the device-state cache.
    void Apply() const;

    std::vector<StageStateEntry> m_TextureStageStates;
    std::vector<StageStateEntry> m_SamplerStates;
    std::vector<RenderStateEntry> m_RenderStates;
    std::vector<TextureEntry> m_Textures;
    std::vector<TransformEntry> m_Transforms;
    std::vector<PixelShaderEntry> m_PixelShaders;
    std::vector<VertexShaderEntry> m_VertexShaders;
    std::vector<ConstantEntry> m_PixelShaderConstants;
    std::vector<ConstantEntry> m_VertexShaderConstants;
    bool m_bVertexElements[VE_Count];
};
