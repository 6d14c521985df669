// Building a pass and applying it to the device.
#include "Engine/Pass.h"

#include <algorithm>
#include <cstring>

#include "Engine/Technique.h"
#include "Graphics/DeviceStateCache.h"

namespace
{

// Wraps a plain number in a variable of its own, so that a state with a fixed value and a state
// driven by a variable are stored alike. Apply then reads m_dwValue from each entry without asking
// which kind it is.
EffectVariablePtr PrivateDWORD(const char* pszName, DWORD value)
{
    EffectVariablePtr pVariable = std::make_shared<EffectVariable>(pszName, std::string());
    pVariable->SetDWORD(value);
    return pVariable;
}

// The names SetVertexElements knows, in VertexElement order.
const char* const kVertexElementNames[Pass::VE_Count] = {"Position", "Normal", "TexCoord", "Tangent", "Binormal"};

// Entries without a match variable always qualify.
template <class TEntry>
const TEntry* SelectShader(const std::vector<TEntry>& entries)
{
    // The first qualifying entry wins, so order matters. With entries {match 1} and {no match
    // variable}, a value of 1 picks the first and any other value falls through to the second; in
    // the reverse order the {match 1} entry could not be reached.
    for (const TEntry& entry : entries)
        if (!entry.pMatchVariable || entry.pMatchVariable->m_dwValue == entry.dwMatchValue)
            return &entry;
    // Reached for an empty list too; Apply treats the result differently for pixel and vertex
    // shaders.
    return nullptr;
}

// Sends each constant's current value to its registers. The setter decides between pixel and
// vertex registers, and its last argument counts registers of four floats, not floats or bytes.
template <class TSetConstants>
void UploadConstants(const std::vector<Pass::ConstantEntry>& constants, TSetConstants setConstants)
{
    for (const Pass::ConstantEntry& constant : constants)
    {
        const EffectVariable& variable = *constant.pVariable;
        const UINT reg = static_cast<UINT>(constant.nRegister);
        switch (constant.nType)
        {
        case SCT_Float4:
            setConstants(reg, static_cast<const float*>(variable.m_vValue), 1);
            break;
        // A matrix fills four consecutive registers: one placed at register 8 takes 8 to 11.
        case SCT_Matrix:
            setConstants(reg, static_cast<const float*>(variable.m_mValue), 4);
            break;
        // m_nMatrixCount counts matrices, hence the factor: 3 matrices take 12 registers. The
        // count is tested first because the array pointer is dereferenced to make the argument.
        case SCT_MatrixArray:
            if (variable.m_nMatrixCount > 0)
                setConstants(reg, static_cast<const float*>(*variable.m_pMatrixArray), variable.m_nMatrixCount * 4);
            break;
        // Both types read the float4 array, whose count is already in registers and so is passed
        // on without a factor.
        case SCT_MatrixArray4x3:
        case SCT_Float4Array:
            if (variable.m_nFloat4Count > 0)
                setConstants(reg, static_cast<const float*>(*variable.m_pFloat4Array), variable.m_nFloat4Count);
            break;
        default:
            break;
        }
    }
}

// Swaps the pointer for the table's variable of the same name. A name the table lacks keeps its
// pointer, so that variable stays shared with the pass this one was copied from. Null is accepted
// because shader entries may have no match variable.
void Rebind(EffectVariablePtr& pVariable, const EffectVariableTable& table)
{
    if (!pVariable)
        return;
    auto it = table.find(pVariable->m_strName);
    if (it != table.end() && it->second.pVariable)
        pVariable = it->second.pVariable;
}

} // namespace

Pass::Pass()
{
    Clear();
}

// The value counts only when no variable is given. Otherwise the variable is kept by pointer and
// read at each Apply, so later changes to it take effect without adding the state again.
void Pass::AddTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, EffectVariablePtr pVariable)
{
    if (!pVariable)
        pVariable = PrivateDWORD("LocalTextureStageState", value);
    m_TextureStageStates.push_back(StageStateEntry{stage, static_cast<DWORD>(type), pVariable});
}

void Pass::AddSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value, EffectVariablePtr pVariable)
{
    if (!pVariable)
        pVariable = PrivateDWORD("LocalSamplerState", value);
    m_SamplerStates.push_back(StageStateEntry{sampler, static_cast<DWORD>(type), pVariable});
}

void Pass::AddRenderState(D3DRENDERSTATETYPE state, DWORD value, EffectVariablePtr pVariable)
{
    if (!pVariable)
        pVariable = PrivateDWORD("LocalRenderState", value);
    m_RenderStates.push_back(RenderStateEntry{state, pVariable});
}

// Without a variable the entry holds a null texture: Apply then unbinds the stage, yet still
// counts it as used when it looks for the stage to close.
void Pass::AddTexture(DWORD stage, EffectVariablePtr pVariable)
{
    if (!pVariable)
    {
        pVariable = std::make_shared<EffectVariable>("LocalTexture", std::string());
        pVariable->SetTexture(nullptr);
    }
    m_Textures.push_back(TextureEntry{stage, pVariable});
}

void Pass::AddTransform(D3DTRANSFORMSTATETYPE type, EffectVariablePtr pVariable)
{
    if (!pVariable)
        pVariable = std::make_shared<EffectVariable>("LocalTransformationVariable", std::string());
    m_Transforms.push_back(TransformEntry{type, pVariable});
}

void Pass::AddPixelShader(IDirect3DPixelShader9* pShader, DWORD dwMatchValue, EffectVariablePtr pMatchVariable)
{
    m_PixelShaders.push_back(PixelShaderEntry{dwMatchValue, pMatchVariable, ComRef<IDirect3DPixelShader9>::Adopt(pShader)});
}

// Shader and declaration are stored in one entry, so choosing a variant in Apply switches both
// together.
void Pass::AddVertexShader(IDirect3DVertexShader9* pShader, IDirect3DVertexDeclaration9* pDeclaration,
                           DWORD dwMatchValue, EffectVariablePtr pMatchVariable)
{
    m_VertexShaders.push_back(VertexShaderEntry{dwMatchValue, pMatchVariable,
                                                ComRef<IDirect3DVertexShader9>::Adopt(pShader),
                                                ComRef<IDirect3DVertexDeclaration9>::Adopt(pDeclaration)});
}

// Flags are only switched on here; those from an earlier call stay set until Clear.
void Pass::SetVertexElements(const std::vector<std::string>& names)
{
    // Declarations accept semantics in any letter case, so the components
    // are matched the same way: "TANGENT" must ask the mesh for its tangents.
    for (const std::string& name : names)
    {
        // A name that matches nothing keeps this default and marks the position.
        int element = VE_Position;
        for (int i = 0; i < VE_Count; ++i)
            if (_stricmp(name.c_str(), kVertexElementNames[i]) == 0)
                element = i;
        m_bVertexElements[element] = true;
    }
}

void Pass::Clear()
{
    m_TextureStageStates.clear();
    m_SamplerStates.clear();
    m_RenderStates.clear();
    m_Textures.clear();
    m_Transforms.clear();
    m_PixelShaders.clear();
    m_VertexShaders.clear();
    m_PixelShaderConstants.clear();
    m_VertexShaderConstants.clear();
    for (bool& b : m_bVertexElements)
        b = false;
}

// Needed after a pass is copied, since the copied entries still point at the source's variables.
// The table must be filled before the call.
void Pass::RebindVariables(const EffectVariableTable& table)
{
    for (StageStateEntry& entry : m_TextureStageStates)
        Rebind(entry.pVariable, table);
    for (StageStateEntry& entry : m_SamplerStates)
        Rebind(entry.pVariable, table);
    for (RenderStateEntry& entry : m_RenderStates)
        Rebind(entry.pVariable, table);
    for (TextureEntry& entry : m_Textures)
        Rebind(entry.pVariable, table);
    for (TransformEntry& entry : m_Transforms)
        Rebind(entry.pVariable, table);
    for (ConstantEntry& entry : m_PixelShaderConstants)
        Rebind(entry.pVariable, table);
    for (ConstantEntry& entry : m_VertexShaderConstants)
        Rebind(entry.pVariable, table);
    // Match variables move too, or the copy would choose its shader variants by the source's
    // values.
    for (PixelShaderEntry& entry : m_PixelShaders)
        Rebind(entry.pMatchVariable, table);
    for (VertexShaderEntry& entry : m_VertexShaders)
        Rebind(entry.pMatchVariable, table);
}

// Applies the states in a fixed order and reads every variable at this moment. The device must
// exist, as it is used directly for textures and shaders.
void Pass::Apply() const
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->m_pDevice;

    // Fixed-function states, through the cache so that unchanged values cost nothing.
    for (const RenderStateEntry& entry : m_RenderStates)
        pCache->SetRenderState(entry.state, entry.pVariable->m_dwValue);
    // Starting at -1 makes a pass that uses no stage close stage 0. If stages 0 and 1 are used,
    // stage 2 is closed; if stage 7 is used, no stage is left to close.
    int nHighestStage = -1;
    for (const StageStateEntry& entry : m_TextureStageStates)
    {
        pCache->SetTextureStageState(entry.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(entry.type),
                                     entry.pVariable->m_dwValue);
        nHighestStage = std::max(nHighestStage, static_cast<int>(entry.stage));
    }
    for (const StageStateEntry& entry : m_SamplerStates)
    {
        pCache->SetSamplerState(entry.stage, static_cast<D3DSAMPLERSTATETYPE>(entry.type), entry.pVariable->m_dwValue);
        nHighestStage = std::max(nHighestStage, static_cast<int>(entry.stage));
    }
    for (const TextureEntry& entry : m_Textures)
    {
        pDevice->SetTexture(entry.stage, entry.pVariable->m_pTexture);
        nHighestStage = std::max(nHighestStage, static_cast<int>(entry.stage));
    }

    // The stage after the last one used ends the texture cascade.
    if (nHighestStage < 7)
    {
        const DWORD closed = static_cast<DWORD>(nHighestStage + 1);
        pCache->SetTextureStageState(closed, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pCache->SetTextureStageState(closed, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        pDevice->SetTexture(closed, nullptr);
    }

    for (const TransformEntry& entry : m_Transforms)
        pCache->SetTransform(entry.type, &entry.pVariable->m_mValue);

    // Pixel shader: the first qualifying variant, or none.
    if (const PixelShaderEntry* pPixelShader = SelectShader(m_PixelShaders))
    {
        // Constant registers belong to the device and not to the shader, so they can be filled
        // before the shader is bound.
        UploadConstants(m_PixelShaderConstants, [pDevice](UINT reg, const float* pData, UINT count) {
            pDevice->SetPixelShaderConstantF(reg, pData, count);
        });
        pDevice->SetPixelShader(pPixelShader->pShader.Get());
    }
    else
    {
        // Null returns to fixed-function pixel processing; otherwise the shader of an earlier pass
        // would stay active.
        pDevice->SetPixelShader(nullptr);
    }

    // Vertex shader: without a qualifying variant the bound one stays.
    const VertexShaderEntry* pVertexShader = SelectShader(m_VertexShaders);
    // Leaving here also skips the constants, the coordinate states and the declaration.
    if (!pVertexShader)
        return;
    UploadConstants(m_VertexShaderConstants, [pDevice](UINT reg, const float* pData, UINT count) {
        pDevice->SetVertexShaderConstantF(reg, pData, count);
    });
    // Shaders read their own texture coordinates, untransformed.
    for (DWORD stage = 0; stage < 8; ++stage)
    {
        // This comes after the pass's own stage states, so it replaces any value they gave these
        // two types on stages 0 to 7.
        pCache->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        pCache->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    pDevice->SetVertexShader(pVertexShader->pShader.Get());
    pDevice->SetVertexDeclaration(pVertexShader->pDeclaration.Get());
}
