// The variables a material's binding writes before every pass: the per-map
// sets of its slots, the frame variables (transforms, camera, fog, ambient,
// time, clip plane, this frame's lights) and, in per-light mode, the
// variables of the light a pass draws for.
//
// Light values that would divide by zero (a light without linear
// attenuation, a zero range or smoothing distance) are clamped to
// +-kLargestShaderValue: an infinite or NaN shader constant poisons every
// value computed from it, where a large finite one still gives "no falloff".
#include "Effects/MaterialEffectBinding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include "Effects/DiffuseMap.h"
#include "Effects/EnvironmentMap.h"
#include "Effects/Material.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"

namespace
{

// Binds effect variables by name and fills them from the current device and scene state. The Bind
// methods look up handles and keep them in m_MapVariables, m_FrameVariables and m_LightVariables;
// they have to run before the Set methods, which write through those handles.
// SetMapAndFrameVariables updates and applies the present maps, then calls SetFrameVariables,
// which reads transforms, render states, material and lights. In per-light mode SetFrameVariables
// leaves the position, range values and material colours of a single light to SetLightVariables.
// The helpers in the unnamed namespace keep quotients finite and respect the kind of a variable.
const float kLargestShaderValue = 1.0e6f;

// These numbers travel as the int in FrameVariableList and select the case in SetFrameVariables. A
// new variable needs a value here, an entry in the name table and a case; without the case it is
// bound but not written.
enum FrameVariable
{
    FV_WorldViewProjectionMatrix,
    FV_ViewProjectionMatrix,
    FV_WorldViewMatrix,
    FV_WorldMatrix,
    FV_InverseWorldMatrix,
    FV_EyePosition,
    FV_TextureFactor,
    FV_InverseTransposeWorldMatrix,
    FV_NormalizationCubeMap,
    FV_LightPosition,
    FV_LightRangeValues,
    FV_LightMaterialAmbient,
    FV_LightMaterialDiffuse,
    FV_LightMaterialSpecular,
    FV_MaterialDiffuse,
    FV_EnvironmentType,
    FV_InverseTransposeWorldViewMatrix,
    FV_SpecularType,
    FV_InverseTransposeViewMatrix,
    FV_FogColor,
    FV_FogDensity,
    FV_FogLinearParameters,
    FV_Ambient,
    FV_AmbientColor,
    FV_LightRange,
    FV_LightDirection,
    FV_ShaderLightParameters,
    FV_Time,
    FV_ProjectionMatrix,
    FV_ViewMatrix,
    FV_DepthBias,
    FV_ClipPlane,
    FV_FogParams,
};

// The frame variables by name; binding visits them in name order.
const std::map<std::string, int>& FrameVariableNames()
{
    static const std::map<std::string, int> s_Names = {
        {"WorldViewProjectionMatrix", FV_WorldViewProjectionMatrix},
        {"ViewProjectionMatrix", FV_ViewProjectionMatrix},
        {"WorldViewMatrix", FV_WorldViewMatrix},
        {"WorldMatrix", FV_WorldMatrix},
        {"InverseWorldMatrix", FV_InverseWorldMatrix},
        {"EyePosition", FV_EyePosition},
        {"TextureFactor", FV_TextureFactor},
        {"InverseTransposeWorldMatrix", FV_InverseTransposeWorldMatrix},
        {"NormalizationCubeMap", FV_NormalizationCubeMap},
        {"LightPosition", FV_LightPosition},
        {"LightRangeValues", FV_LightRangeValues},
        {"LightMaterialAmbient", FV_LightMaterialAmbient},
        {"LightMaterialDiffuse", FV_LightMaterialDiffuse},
        {"LightMaterialSpecular", FV_LightMaterialSpecular},
        {"MaterialDiffuse", FV_MaterialDiffuse},
        {"EnvironmentType", FV_EnvironmentType},
        {"InverseTransposeWorldViewMatrix", FV_InverseTransposeWorldViewMatrix},
        {"SpecularType", FV_SpecularType},
        {"InverseTransposeViewMatrix", FV_InverseTransposeViewMatrix},
        {"FogColor", FV_FogColor},
        {"FogDensity", FV_FogDensity},
        {"FogLinearParameters", FV_FogLinearParameters},
        {"Ambient", FV_Ambient},
        {"AmbientColor", FV_AmbientColor},
        {"LightRange", FV_LightRange},
        {"LightDirection", FV_LightDirection},
        {"ShaderLightParameters", FV_ShaderLightParameters},
        {"Time", FV_Time},
        {"ProjectionMatrix", FV_ProjectionMatrix},
        {"ViewMatrix", FV_ViewMatrix},
        {"DepthBias", FV_DepthBias},
        {"ClipPlane", FV_ClipPlane},
        {"FogParams", FV_FogParams},
    };
    return s_Names;
}

// The order has to match LightVariable: BindLightVariables stores the handle of name i at index i,
// and SetLightVariables writes by the enum value.
const char* const kLightVariableNames[MaterialEffectBinding::kLightVariableCount] = {
    "LightPosition",    "LightMaterialDiffuse", "LightMaterialAmbient", "LightMaterialSpecular",
    "LightRangeValues", "LightAttenuations",    "LightRange",           "ShaderLightParameters"};

// The kind rule of every writer: undefined takes the writer's kind, another
// kind is left alone.
bool Writable(const EffectVariable& variable, EffectVariableKind kind)
{
    return variable.m_Kind == TVUndefined || variable.m_Kind == kind;
}

void WriteVector(EffectVariable& variable, const D3DXVECTOR4& value)
{
    if (Writable(variable, TVVector))
        variable.SetVector(value);
}

void WriteMatrix(EffectVariable& variable, const D3DXMATRIX& value)
{
    if (Writable(variable, TVMatrix))
        variable.SetMatrix(value);
}

// D3DX matrices are laid out for row vectors. After transposing, each row holds one column of the
// original, so a shader can transform a vector with one dot product per row.
D3DXMATRIX Transposed(const D3DXMATRIX& m)
{
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    return t;
}

D3DXMATRIX Inverse(const D3DXMATRIX& m)
{
    D3DXMATRIX inverse;
    // D3DXMatrixInverse returns null for a singular matrix, for example a world matrix with a zero
    // scale; identity then keeps the shader constants finite.
    if (!D3DXMatrixInverse(&inverse, nullptr, &m))
        D3DXMatrixIdentity(&inverse);
    return inverse;
}

D3DXVECTOR4 ColorBytes(DWORD dwColor)
{
    // D3DCOLOR packs alpha in the top byte, then red, green and blue; the vector is in r, g, b, a
    // order. 0xFF804020 becomes about (0.502, 0.251, 0.125, 1).
    return D3DXVECTOR4(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f, (dwColor & 0xFF) / 255.0f,
                       ((dwColor >> 24) & 0xFF) / 255.0f);
}

float FloatFromBits(DWORD dwBits)
{
    float f;
    // Direct3D passes float render states as raw bits in a DWORD, so a numeric cast would be
    // wrong: 0x3F800000 has to read as 1.0, not 1065353216. Copying the bytes avoids aliasing
    // through a pointer cast.
    memcpy(&f, &dwBits, sizeof(f));
    return f;
}

// a / b kept finite: 0 / 0 is 0, x / 0 the largest value of x's sign.
float FiniteQuotient(double a, double b)
{
    // Zero divisors are settled before dividing: 0.04 / 0 gives 1e6 and -1 / 0 gives -1e6.
    if (b == 0.0)
        return a == 0.0 ? 0.0f : (a > 0.0 ? kLargestShaderValue : -kLargestShaderValue);
    const double q = a / b;
    // Catches an infinite operand or an overflow in double. A NaN fails the comparison and comes
    // out as the negative limit.
    if (!std::isfinite(q))
        return q > 0.0 ? kLargestShaderValue : -kLargestShaderValue;
    return static_cast<float>(std::max(-static_cast<double>(kLargestShaderValue),
                                       std::min(static_cast<double>(kLargestShaderValue), q)));
}

D3DXVECTOR4 RangeValues(const D3DLIGHT9& light)
{
    // The fourth component is 0.04 / Attenuation1: 0.02 gives 2, and a light with no linear
    // attenuation gives 1e6.
    return D3DXVECTOR4(light.Attenuation0, light.Attenuation1, light.Attenuation2,
                       FiniteQuotient(0.04, light.Attenuation1));
}

// (-1 / R, -1 / S, R / S + 1, 1 / (R / S + 1)) of range R and smoothing S.
D3DXVECTOR4 ShaderLightParameters(float fRange, float fSmooth)
{
    // Range 100 with smoothing 25 gives a ratio of 5 and the vector (-0.01, -0.04, 5, 0.2). With
    // smoothing 0 the second component becomes -1e6 and the last about 1e-6, so no infinity
    // reaches the shader.
    const float fRatio = FiniteQuotient(fRange, fSmooth) + 1.0f;
    return D3DXVECTOR4(FiniteQuotient(-1.0, fRange), FiniteQuotient(-1.0, fSmooth), fRatio,
                       FiniteQuotient(1.0, fRatio));
}

D3DXVECTOR4 Product(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b, float fScale, float fW, bool bKeepW)
{
    return D3DXVECTOR4(fScale * a.r * b.r, fScale * a.g * b.g, fScale * a.b * b.b, bKeepW ? fScale * a.a * b.a : fW);
}

const Light* SceneLight(const LightSet* pLights, int nSlot)
{
    // Slots outside the active list, including the -1 that LightSlotForPass returns for a pass
    // without a light, yield null, and the callers then leave the variable as it was.
    if (!pLights || nSlot < 0 || nSlot >= static_cast<int>(pLights->GetActiveLights().size()))
        return nullptr;
    return pLights->GetActiveLights()[nSlot];
}

} // namespace

// Binds a set for each slot, present or not, so m_MapVariables keeps the same indices as m_Slots
// and SetMapAndFrameVariables can pair them. m_pCurrentTechnique has to be set before. Present
// maps are also updated and applied once here.
void MaterialEffectBinding::BindMapVariables()
{
    m_MapVariables.resize(m_Slots.size());
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        m_MapVariables[i].Bind(*m_pCurrentTechnique, m_Slots[i].strPrefix);
        if (m_Slots[i].bPresent)
        {
            m_Slots[i].pMap->Update();
            m_MapVariables[i].Apply(*m_Slots[i].pMap, true);
        }
    }
}

// Only appends. BindAmbientPassVariables passes m_FrameVariables too, so the ambient technique's
// handles join those already listed and the same SetFrameVariables call fills them. Names for
// which IsUsedByPass is false are left out and cost nothing per pass.
void MaterialEffectBinding::BindFrameVariables(Technique& technique, FrameVariableList& list)
{
    for (const auto& item : FrameVariableNames())
        if (technique.IsUsedByPass(item.first))
            list.push_back(std::make_pair(technique.GetVariable(item.first).pVariable, item.second));
}

// Takes the handles without asking IsUsedByPass, so an entry may be null; the write lambda in
// SetLightVariables checks for that.
void MaterialEffectBinding::BindLightVariables()
{
    for (int i = 0; i < kLightVariableCount; ++i)
        m_LightVariables[i] = m_pCurrentTechnique->GetVariable(kLightVariableNames[i]).pVariable;
}

void MaterialEffectBinding::BindAmbientPassVariables()
{
    if (m_Slots[kSlotDiffuseAlpha].bPresent || m_Slots[kSlotDiffuse].bPresent)
        m_AmbientSets[kAmbientDiffuse].Bind(m_AmbientTechnique, "Diffuse");
    if (m_Slots[kSlotLight].bPresent)
        m_AmbientSets[kAmbientLight].Bind(m_AmbientTechnique, "Light");
    // Drops the handle of an earlier binding, so a technique without TextureFactor does not leave
    // a stale one behind.
    m_pAmbientTextureFactor.reset();
    if (m_AmbientTechnique.IsUsedByPass("TextureFactor"))
        m_pAmbientTextureFactor = m_AmbientTechnique.GetVariable("TextureFactor").pVariable;
    if (m_Slots[kSlotEnvironment].bPresent)
    {
        m_AmbientSets[kAmbientEnvironment].Bind(m_AmbientTechnique, "Environment");
        if (m_Slots[kSlotBump].bPresent)
            m_AmbientSets[kAmbientBump].Bind(m_AmbientTechnique, "Bump");
        if (m_Slots[kSlotEnvAlpha].bPresent)
            m_AmbientSets[kAmbientEnvironmentAlpha].Bind(m_AmbientTechnique, "EnvironmentAlpha");
    }
    BindFrameVariables(m_AmbientTechnique, m_FrameVariables);
}

void MaterialEffectBinding::SetMapAndFrameVariables(int nLightSlot)
{
    // Both sizes are checked because m_MapVariables gets its length only in BindMapVariables and
    // may be shorter than the slot table.
    for (size_t i = 0; i < m_Slots.size() && i < m_MapVariables.size(); ++i)
    {
        if (!m_Slots[i].bPresent)
            continue;
        m_Slots[i].pMap->Update();
        m_MapVariables[i].Apply(*m_Slots[i].pMap, false);
    }
    // The frame variables come last, so those read from maps, such as TextureFactor and
    // EnvironmentType, see maps that are already updated.
    SetFrameVariables(nLightSlot);
}

// Reads the shared state once up front, then writes each listed variable in a loop. nLightSlot
// matters only to the single forms of LightRange, LightDirection and ShaderLightParameters; the
// other single light forms use the first enabled device slot.
void MaterialEffectBinding::SetFrameVariables(int nLightSlot)
{
    if (m_FrameVariables.empty())
        return;
    CDeviceStateCache& cache = *m_pStateCache;
    IDirect3DDevice9* pDevice = m_pDevice ? m_pDevice : cache.GetDevice();
    const D3DXMATRIX& W = cache.GetTransform(D3DTS_WORLD);
    const D3DXMATRIX& V = cache.GetTransform(D3DTS_VIEW);
    const D3DXMATRIX& P = cache.GetTransform(D3DTS_PROJECTION);
    D3DMATERIAL9 material = {};
    if (pDevice)
        pDevice->GetMaterial(&material);
    const LightSet* pLights = cache.m_pCurrentLightSet;
    const std::vector<Light*>* pActive = pLights ? &pLights->GetActiveLights() : nullptr;
    const int nFirstLight = [&cache] {
        for (int i = 0; i < CDeviceStateCache::kLightSlots; ++i)
            if (cache.m_Lights[i].bEnabled)
                return i;
        return -1;
    }();
    const D3DLIGHT9* pFirst = nFirstLight >= 0 ? &cache.m_Lights[nFirstLight].light : nullptr;
    const DWORD dwAmbient = cache.GetRenderState(D3DRS_AMBIENT);
    const D3DCOLORVALUE globalAmbient = {((dwAmbient >> 16) & 0xFF) / 255.0f, ((dwAmbient >> 8) & 0xFF) / 255.0f,
                                         (dwAmbient & 0xFF) / 255.0f, 0.0f};
    const D3DCOLORVALUE black = {0.0f, 0.0f, 0.0f, 0.0f};
    const float fFogStart = FloatFromBits(cache.GetRenderState(D3DRS_FOGSTART));
    const float fFogEnd = FloatFromBits(cache.GetRenderState(D3DRS_FOGEND));
    const float fFogDensity = FloatFromBits(cache.GetRenderState(D3DRS_FOGDENSITY));
    // Start 10 and end 60 give 0.02. Equal start and end, where linear fog has no width, give 1e6
    // instead of infinity.
    const float fFogScale = FiniteQuotient(1.0, static_cast<double>(fFogEnd) - fFogStart);

    for (auto& entry : m_FrameVariables)
    {
        EffectVariable& variable = *entry.first;
        // The array forms apply only when the variable already has the array kind; an undefined
        // one goes to the single form.
        const bool bArray = variable.m_Kind == TVVectorArray;
        const unsigned nCapacity = variable.m_nFloat4Capacity;
        const unsigned nLights = pActive ? static_cast<unsigned>(pActive->size()) : 0;
        switch (entry.second)
        {
        // Direct3D multiplies row vectors from the left, so the world transform stands first and
        // the projection last; the transpose applies to the finished product.
        case FV_WorldViewProjectionMatrix: WriteMatrix(variable, Transposed(W * V * P)); break;
        case FV_ViewProjectionMatrix: WriteMatrix(variable, Transposed(V * P)); break;
        case FV_WorldViewMatrix: WriteMatrix(variable, Transposed(W * V)); break;
        case FV_WorldMatrix: WriteMatrix(variable, Transposed(W)); break;
        case FV_InverseWorldMatrix: WriteMatrix(variable, Transposed(Inverse(W))); break;
        // The transpose wanted by the name and the transpose for upload cancel out, so the plain
        // inverse is written; adding Transposed here would give the value of InverseWorldMatrix.
        case FV_InverseTransposeWorldMatrix: WriteMatrix(variable, Inverse(W)); break;
        case FV_InverseTransposeWorldViewMatrix: WriteMatrix(variable, Inverse(W * V)); break;
        case FV_InverseTransposeViewMatrix: WriteMatrix(variable, Inverse(V)); break;
        case FV_ProjectionMatrix: WriteMatrix(variable, Transposed(P)); break;
        case FV_ViewMatrix: WriteMatrix(variable, Transposed(V)); break;
        case FV_EyePosition:
        {
            const D3DXVECTOR3* pEye = g_pActiveCamera ? g_pActiveCamera->GetPosition() : nullptr;
            WriteVector(variable, pEye ? D3DXVECTOR4(pEye->x, pEye->y, pEye->z, 0.0f) : D3DXVECTOR4(0, 0, 0, 0));
            break;
        }
        case FV_TextureFactor:
        {
            // Diffuse wins over projection, and the diffuse-alpha slot is the fallback even when
            // it is not present, so its m_Maps entry has to exist.
            int nSlot = kSlotDiffuseAlpha;
            if (m_Slots[kSlotDiffuse].bPresent)
                nSlot = kSlotDiffuse;
            else if (m_Slots[kSlotProjection].bPresent)
                nSlot = kSlotProjection;
            // The static_cast has no run-time check: the three slots have to hold DiffuseMap
            // objects. The shift below puts the low byte of the index into the alpha byte, so
            // index 5 gives 0x05000000.
            const DWORD dwIndex = static_cast<DiffuseMap*>(m_Maps[nSlot].get())->GetIndex();
            if (Writable(variable, TVDWORD))
                variable.SetDWORD(dwIndex << 24);
            break;
        }
        case FV_NormalizationCubeMap:
        {
            IDirect3DCubeTexture9* pCube = GetNormalizationCubeMap(pDevice);
            if (pCube && Writable(variable, TVTexture))
                variable.SetTexture(pCube);
            break;
        }
        case FV_MaterialDiffuse:
            WriteVector(variable, D3DXVECTOR4(material.Diffuse.r, material.Diffuse.g, material.Diffuse.b,
                                              material.Diffuse.a));
            break;
        case FV_EnvironmentType:
        case FV_SpecularType:
        {
            const int nSlot = entry.second == FV_EnvironmentType ? kSlotEnvironment : kSlotSpecular;
            // A map with a cube texture yields 3, one without yields 2. Both slots need an
            // EnvironmentMap object even when no map is present, since the cast and the call are
            // unconditional.
            const bool bCube = static_cast<EnvironmentMap*>(m_Maps[nSlot].get())->GetCubeTexture() != nullptr;
            if (Writable(variable, TVDWORD))
                variable.SetDWORD(bCube ? 3 : 2);
            break;
        }
        case FV_FogColor: WriteVector(variable, ColorBytes(cache.GetRenderState(D3DRS_FOGCOLOR))); break;
        case FV_FogDensity: WriteVector(variable, D3DXVECTOR4(fFogDensity, fFogDensity, fFogDensity, fFogDensity)); break;
        // With these two a shader can get linear fog as (end - distance) * scale: for 10 to 60,
        // distance 35 gives 25 * 0.02 = 0.5.
        case FV_FogLinearParameters: WriteVector(variable, D3DXVECTOR4(fFogScale, fFogEnd, 0.0f, 0.0f)); break;
        case FV_FogParams:
            WriteVector(variable, D3DXVECTOR4(static_cast<float>(cache.GetRenderState(D3DRS_FOGVERTEXMODE)),
                                              fFogDensity, fFogScale, fFogEnd));
            break;
        case FV_Ambient:
            if (Writable(variable, TVDWORD))
                variable.SetDWORD(dwAmbient);
            break;
        case FV_AmbientColor: WriteVector(variable, ColorBytes(dwAmbient)); break;
        case FV_Time:
        {
            const float t = static_cast<float>(m_Timer.GetTime());
            WriteVector(variable, D3DXVECTOR4(t, t, t, t));
            break;
        }
        case FV_DepthBias:
            WriteVector(variable, D3DXVECTOR4(FloatFromBits(cache.GetRenderState(D3DRS_DEPTHBIAS)), 0, 0, 0));
            break;
        case FV_ClipPlane:
        {
            // The default plane gives 1 for any point with w = 1, so a shader clipping on negative
            // values keeps everything while plane 0 is off. Bit 0 of the render state stands for
            // plane 0.
            D3DXVECTOR4 plane(0.0f, 0.0f, 0.0f, 1.0f);
            if ((cache.GetRenderState(D3DRS_CLIPPLANEENABLE) & 1) && pDevice)
                pDevice->GetClipPlane(0, static_cast<float*>(plane));
            WriteVector(variable, plane);
            break;
        }

        // --- This frame's lights: an array form from the scene's active
        // lights, a single form from the first enabled device slot.
        case FV_LightPosition:
            // In per-light mode the single form is skipped, because SetLightVariables writes the
            // position of the light being drawn.
            if (bArray)
            {
                if (!pActive)
                    break;
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArrayPosition];
                // Entries past the last light are filler: FLT_MAX puts them as far away as a float
                // can, and their w is 0. With capacity 4 and 2 lights, entries 2 and 3 stay like
                // this.
                values.assign(nCapacity, D3DXVECTOR4(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f));
                for (unsigned i = 0; i < nCapacity && i < nLights; ++i)
                {
                    const D3DXMATRIX& world = (*pActive)[i]->m_WorldMatrix;
                    values[i] = D3DXVECTOR4(world._41, world._42, world._43, world._44);
                }
                variable.SetFloat4Array(values.data(), nCapacity);
            }
            else if (!m_bPerLight && pFirst)
                WriteVector(variable, D3DXVECTOR4(pFirst->Position.x, pFirst->Position.y, pFirst->Position.z, 0.0f));
            break;
        case FV_LightRangeValues:
            if (bArray)
            {
                if (!pActive || nLights == 0)
                    break;
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArrayRangeValues];
                values.resize(nLights);
                for (unsigned i = 0; i < nLights; ++i)
                    values[i] = RangeValues((*pActive)[i]->m_Light);
                variable.SetFloat4Array(values.data(), nLights);
            }
            else if (!m_bPerLight && pFirst)
                WriteVector(variable, RangeValues(*pFirst));
            break;
        case FV_LightMaterialAmbient:
            if (bArray)
            {
                if (!pActive || nLights == 0)
                    break;
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArrayAmbient];
                values.resize(nLights);
                for (unsigned i = 0; i < nLights; ++i)
                {
                    // The global ambient is added to each light's own before the material scales
                    // it: material 0.5, light 0.2 and global 0.1 give 0.5 * 0.3 = 0.15.
                    const D3DCOLORVALUE& a = (*pActive)[i]->m_Light.Ambient;
                    const D3DCOLORVALUE sum = {a.r + globalAmbient.r, a.g + globalAmbient.g, a.b + globalAmbient.b, 0};
                    values[i] = Product(material.Ambient, sum, 1.0f, 0.0f, false);
                }
                variable.SetFloat4Array(values.data(), nLights);
            }
            else if (!m_bPerLight)
            {
                // Black stands in for a missing light, so the global ambient still reaches the
                // variable.
                const D3DCOLORVALUE& a = pFirst ? pFirst->Ambient : black;
                const D3DCOLORVALUE sum = {a.r + globalAmbient.r, a.g + globalAmbient.g, a.b + globalAmbient.b, 0};
                WriteVector(variable, Product(material.Ambient, sum, 1.0f, 0.0f, false));
            }
            break;
        case FV_LightMaterialDiffuse:
            if (bArray)
            {
                if (!pActive)
                    break;
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArrayDiffuse];
                // Zero filler means unused entries add no diffuse light to a shader that loops
                // over the full capacity.
                values.assign(nCapacity, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
                for (unsigned i = 0; i < nCapacity && i < nLights; ++i)
                    values[i] = Product(material.Diffuse, (*pActive)[i]->m_Light.Diffuse, 1.0f, 1.0f, false);
                variable.SetFloat4Array(values.data(), nCapacity);
            }
            else if (!m_bPerLight)
                WriteVector(variable, Product(material.Diffuse, pFirst ? pFirst->Diffuse : black, 1.0f, 1.0f, false));
            break;
        case FV_LightMaterialSpecular:
            if (bArray)
            {
                if (!pActive)
                    break;
                const unsigned nCount = std::min(nCapacity, nLights);
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArraySpecular];
                values.resize(nCount);
                for (unsigned i = 0; i < nCount; ++i)
                    values[i] = Product(material.Specular, (*pActive)[i]->m_Light.Specular, 1.0f, 0.0f, true);
                variable.SetFloat4Array(values.data(), nCount);
            }
            else if (!m_bPerLight)
                WriteVector(variable, Product(material.Specular, pFirst ? pFirst->Specular : black, 3.3f, 0.0f, true));
            break;
        case FV_LightRange:
            if (bArray)
            {
                if (!pActive)
                    break;
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArrayRange];
                values.assign(nCapacity, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
                for (unsigned i = 0; i < nCapacity && i < nLights; ++i)
                {
                    const float r = (*pActive)[i]->m_fRange;
                    values[i] = D3DXVECTOR4(r, r, r, 0.0f);
                }
                variable.SetFloat4Array(values.data(), nCapacity);
            }
            else if (const Light* pLight = SceneLight(pLights, nLightSlot))
            {
                // nLightSlot indexes the scene's active lights here, not the device light table
                // that SetLightVariables reads.
                const float r = pLight->m_fRange;
                WriteVector(variable, D3DXVECTOR4(r, r, r, r));
            }
            break;
        case FV_LightDirection:
            if (bArray)
            {
                if (!pActive)
                    break;
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArrayDirection];
                values.assign(nCapacity, D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
                for (unsigned i = 0; i < nCapacity && i < nLights; ++i)
                {
                    const D3DVECTOR& d = (*pActive)[i]->m_Light.Direction;
                    values[i] = D3DXVECTOR4(d.x, d.y, d.z, 0.0f);
                }
                variable.SetFloat4Array(values.data(), nCapacity);
            }
            else if (const Light* pLight = SceneLight(pLights, nLightSlot))
            {
                const D3DVECTOR& d = pLight->GetDirection();
                WriteVector(variable, D3DXVECTOR4(d.x, d.y, d.z, 0.0f));
            }
            break;
        case FV_ShaderLightParameters:
            if (bArray)
            {
                if (!pActive)
                    break;
                const unsigned nCount = std::min(nCapacity, nLights);
                std::vector<D3DXVECTOR4>& values = m_LightArrays[kArrayShaderParameters];
                values.resize(nCount);
                for (unsigned i = 0; i < nCount; ++i)
                    values[i] = ShaderLightParameters((*pActive)[i]->m_fRange, (*pActive)[i]->m_fAttenuationSmooth);
                variable.SetFloat4Array(values.data(), nCount);
            }
            else if (const Light* pLight = SceneLight(pLights, nLightSlot))
                WriteVector(variable, ShaderLightParameters(pLight->m_fRange, pLight->m_fAttenuationSmooth));
            break;
        default: break;
        }
    }
}

// Fills the variables of one device light for per-light mode, taking the light from the state
// cache and the material from the device. A slot outside the table, such as -1, changes nothing.
// Since the material is read back, Material::Apply has to set it first.
void MaterialEffectBinding::SetLightVariables(int nLightSlot)
{
    if (nLightSlot < 0 || nLightSlot >= CDeviceStateCache::kLightSlots)
        return;
    const D3DLIGHT9& light = m_pStateCache->m_Lights[nLightSlot].light;
    IDirect3DDevice9* pDevice = m_pDevice ? m_pDevice : m_pStateCache->GetDevice();
    D3DMATERIAL9 material = {};
    if (pDevice)
        pDevice->GetMaterial(&material);
    auto write = [this](int nVariable, const D3DXVECTOR4& value) {
        if (m_LightVariables[nVariable])
            WriteVector(*m_LightVariables[nVariable], value);
    };
    write(kLightPosition, D3DXVECTOR4(light.Position.x, light.Position.y, light.Position.z, 0.0f));
    write(kLightMaterialDiffuse, Product(light.Diffuse, material.Diffuse, 1.0f, 0.0f, true));
    // The global ambient is not added here, unlike in SetFrameVariables, so it is not repeated for
    // each light.
    write(kLightMaterialAmbient, Product(light.Ambient, material.Ambient, 1.0f, 0.0f, true));
    write(kLightMaterialSpecular, Product(light.Specular, material.Specular, 1.0f, 0.0f, true));
    write(kLightRangeValues, RangeValues(light));
    write(kLightAttenuations, D3DXVECTOR4(light.Attenuation0, light.Attenuation1, light.Attenuation2, 0.0f));
}
