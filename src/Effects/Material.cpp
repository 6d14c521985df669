// Materials: construction from a scene pack, the map and variable accessors,
// the diffuse-mix rule driven by the pack's metadata, and the reaction to
// effect-library updates.
#include "Effects/Material.h"

#include <cmath>
#include <cstring>

#include "Effects/EnvironmentMap.h"
#include "Effects/MaterialEffectBinding.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Light.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

float Material::s_fMultipassDepthBias = 0.001f;

void SetMultipassDepthBias(float fBias)
{
    Material::SetMultipassDepthBias(fBias);
}

namespace
{

// The kind names of scene packs, numbered by position.
const char* const kMapKindNames[] = {"Diffuse",      "Diffuse2", "Diffuse3", "Bump",       "Environment", "Alpha",
                                     "Light",        "DiffuseAlpha", "EnvAlpha", "Projection", "Specular"};

// The colour-mix modes of the "diffuseMixMode" metadata.
struct MixMode
{
    // Compared exactly, case included.
    const char* pszName;
    int32_t nType;
};
const MixMode kMixModes[] = {{"MULTIPLY", 1}, {"OVERLAY", 2}, {"ADD", 3}, {"COLOR", 4}, {"SCREEN", 5}};
const int32_t kDefaultMixType = 1;

} // namespace

int MapKindFromTypeName(const std::string& strTypeName)
{
    // The position in the table is the slot number, so its order must follow MapSlotIndex. These
    // are pack names, not effect prefixes: "EnvAlpha" gives 8, while "EnvironmentAlpha" gives 11.
    for (int i = 0; i < kMapSlotCount; ++i)
        if (strTypeName == kMapKindNames[i])
            return i;
    return kMapSlotCount;
}

Material::Material()
    : m_D3DMaterial(),
      m_bTwoSided(1),
      m_nAlphaRef(0),
      m_bRebuild(true)
{
    EffectManager::GetInstance(Storage::GetMainStorage())->AddObserver(this);
    m_pBinding.reset(new MaterialEffectBinding(this));
    // Only diffuse and ambient are set; the initialiser list has zeroed specular, emissive and
    // power.
    m_D3DMaterial.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    m_D3DMaterial.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
}

std::unique_ptr<Material> Material::FromScenePack(const ScenePack::Material& message, const MapImageTable& images,
                                                  MapTextureCache& cache)
{
    std::unique_ptr<Material> pMaterial(new Material());
    pMaterial->m_strName = message.name();
    D3DMATERIAL9& d3d = pMaterial->m_D3DMaterial;
    d3d.Ambient = ToColorValue(message.ambient());
    d3d.Diffuse = ToColorValue(message.diffuse());
    d3d.Specular = ToColorValue(message.specular());
    d3d.Emissive = ToColorValue(message.emissive());
    d3d.Power = message.power();
    if (message.has_metadata())
    {
        try
        {
            // The last two arguments make the parser throw on bad text and reject comments in the
            // JSON.
            pMaterial->m_Metadata = nlohmann::json::parse(message.metadata(), nullptr, true, false);
        }
        catch (const nlohmann::json::exception& error)
        {
            // Broken metadata must not end the scene: the material is drawn
            // as if it had none.
            LogPrintf(&g_Log, "Error: metadata of material %s is not valid JSON (%s); it is ignored\n",
                      pMaterial->m_strName.c_str(), error.what());
            pMaterial->m_Metadata = nullptr;
        }
    }
    pMaterial->m_nAlphaRef = message.has_alpharef() ? message.alpharef() : 0;
    // A pack that leaves the flag out gives a one-sided material, although the constructor starts
    // with two-sided.
    pMaterial->m_bTwoSided = message.has_twosided() && message.twosided() ? 1 : 0;
    pMaterial->m_pBinding->LoadMaps(message, images, cache);
    // Both calls read m_Metadata, so they must come after the parse. With none or broken metadata
    // they return at once.
    pMaterial->ApplyLevelMirror();
    pMaterial->ApplyEffectChoice();
    // No effect is chosen here. The first GetTechnique or GetPassCount sees the flag and runs
    // UpdateEffect.
    pMaterial->m_bRebuild = true;
    return pMaterial;
}

Material* Material::Create()
{
    // The caller owns the result. It keeps the constructor's two-sided setting and rebuild flag;
    // just the colours and power differ.
    Material* pMaterial = new Material();
    pMaterial->m_D3DMaterial.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    pMaterial->m_D3DMaterial.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    pMaterial->m_D3DMaterial.Specular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    pMaterial->m_D3DMaterial.Emissive = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    pMaterial->m_D3DMaterial.Power = 0.0f;
    return pMaterial;
}

Material::~Material()
{
    m_Metadata = nullptr;
    m_MetaVariables.clear();
    m_Variables.clear();
    // The binding goes last, after the variables, because those may have been handed out by its
    // technique.
    m_pBinding.reset();
    // The observer base takes the material out of the library.
}

void Material::SetEffectPattern(const std::string& strPattern)
{
    // Only stored: the present effect stays in use until the next rebuild selects by the new
    // pattern.
    m_pBinding->m_strPattern = strPattern;
    m_bRebuild = true;
}

Map* Material::GetMap(int nSlot) const
{
    if (nSlot < 0 || nSlot >= kMapSlotCount)
        return nullptr;
    // The binding owns the map, so the pointer must not be deleted or outlive the material. A slot
    // has its map even when it is not present; ask IsMapPresent for that.
    return m_pBinding->m_Slots[nSlot].pMap;
}

bool Material::IsMapPresent(int nSlot) const
{
    if (nSlot < 0 || nSlot >= kMapSlotCount)
        return false;
    return m_pBinding->m_Slots[nSlot].bPresent;
}

void Material::SetMapPresent(int nSlot, bool bPresent)
{
    if (nSlot < 0 || nSlot >= kMapSlotCount)
        return;
    MapSlot& slot = m_pBinding->m_Slots[nSlot];
    // Setting the same value again costs no rebuild.
    if (slot.bPresent != bPresent)
    {
        m_bRebuild = true;
        slot.bPresent = bPresent;
    }
}

Technique* Material::GetTechnique()
{
    // The rebuild comes before the set-up test, since it is what sets a technique up.
    if (m_bRebuild)
        UpdateEffect();
    return m_pBinding->IsTechniqueSetUp() ? m_pBinding->GetCurrentTechnique() : nullptr;
}

int Material::GetPassCount()
{
    if (m_bRebuild)
        UpdateEffect();
    // The binding answers 1 when it has no technique, so that case must be caught here to give 0.
    if (!m_pBinding->IsTechniqueSetUp() || !m_pBinding->GetCurrentTechnique())
        return 0;
    return m_pBinding->GetPassCount();
}

void Material::SetMaterialVariable(const std::string& strName, int32_t nValue)
{
    // An unknown name is created with value 0 and not marked as used by meta text, so setting it
    // for the first time never asks for a rebuild.
    MaterialVariable& variable = m_Variables[strName];
    const DWORD dwOld = variable.dwValue;
    variable.dwValue = static_cast<DWORD>(nValue);
    // A value the meta text reads helps decide what is compiled, so a change needs a new effect
    // instance. Other values are just written by PushMaterialVariables.
    if (variable.bUsedByMeta && dwOld != variable.dwValue)
    {
        m_bRebuild = true;
        // A nameless stand-by variable: being non-empty, it keeps PushMaterialVariables from
        // looking the name up in the technique.
        if (!variable.pVariable)
            variable.pVariable = std::make_shared<EffectVariable>(std::string(), std::string());
    }
}

void Material::PushMaterialVariables()
{
    for (auto& item : m_Variables)
    {
        MaterialVariable& variable = item.second;
        if (!variable.pVariable)
        {
            // UpdateEffect may add entries to m_Variables while this loop walks it. That is sound
            // because inserting into a std::map leaves iterators and references valid; another
            // container would break it.
            if (m_bRebuild)
                UpdateEffect();
            // The variable found is kept, so the lookup runs once per name until OnEffectUpdate
            // drops it.
            if (m_pBinding->IsTechniqueSetUp() && m_pBinding->GetCurrentTechnique())
                variable.pVariable = m_pBinding->GetCurrentTechnique()->GetVariable(item.first).pVariable;
        }
        if (!variable.pVariable)
            continue;
        // A variable of another kind is left untouched rather than overwritten with integer bits.
        if (variable.pVariable->m_Kind == TVUndefined || variable.pVariable->m_Kind == TVDWORD)
            variable.pVariable->SetDWORD(variable.dwValue);
    }
}

void Material::ApplyLevelMirror()
{
    // Missing or broken metadata is a JSON null, which fails is_object. The contains test also
    // matters because operator[] on a non-const object would insert the key.
    if (!m_Metadata.is_object() || !m_Metadata.contains("levelMirror"))
        return;
    const nlohmann::json& level = m_Metadata["levelMirror"];
    if (!level.is_boolean())
    {
        LogPrintf(&g_Log, "Error: levelMirror %s of material %s is not true or false; it is ignored.\n",
                  level.dump().c_str(), m_strName.c_str());
        return;
    }
    if (EnvironmentMap* pMap = dynamic_cast<EnvironmentMap*>(GetMap(kSlotEnvironment)))
        pMap->SetLevelMirror(level.get<bool>());
}

void Material::ApplyEffectChoice()
{
    if (!m_Metadata.is_object() || !m_Metadata.contains("effect"))
        return;
    const nlohmann::json& effect = m_Metadata["effect"];
    if (!effect.is_string() || effect.get<std::string>().empty())
    {
        // The material is still drawn, by the effect its maps choose.
        LogPrintf(&g_Log, "Error: effect %s of material %s is not an effect's name; it is ignored.\n",
                  effect.dump().c_str(), m_strName.c_str());
        return;
    }
    // Takes the place of the default "Basic.*", and the selection still has to find an effect that
    // suits the maps.
    SetEffectPattern(effect.get<std::string>());
}

void Material::ApplyDiffuseMix()
{
    if (!m_Metadata.is_object() || !m_Metadata.contains("diffuseMixMode"))
        return;
    const std::string& strEffectName = m_pBinding->m_Effect.GetName();
    // Selection runs again only when the present effect is of another family. The reference to its
    // name must not be used after SelectEffect, which may replace m_Effect.
    if (strEffectName.find("MatDiffMix") == std::string::npos)
    {
        // Written directly because the selection follows at once; SetEffectPattern would also
        // raise the rebuild flag. This replaces a pattern taken from the metadata's "effect".
        m_pBinding->m_strPattern = "MatDiffMix.*";
        if (!m_pBinding->m_pDevice)
            m_pBinding->m_pDevice = m_pBinding->m_pStateCache->GetDevice();
        m_pBinding->SelectEffect();
    }
    // Marked before the values are set below, because SetMaterialVariable reacts to a change only
    // in a variable already marked.
    for (const char* pszName : {"MatDiffMixType", "MatDiffMixIndex"})
        m_Variables[pszName].bUsedByMeta = true;

    const nlohmann::json& mode = m_Metadata["diffuseMixMode"];
    int32_t nType = kDefaultMixType;
    if (!mode.is_string())
    {
        LogPrintf(&g_Log, "Error: Unknown color mix mode: %s in material %s.\n", mode.dump().c_str(),
                  m_strName.c_str());
    }
    else
    {
        const std::string strMode = mode.get<std::string>();
        bool bFound = false;
        // "ADD" gives 3. "add" matches no row, is logged and keeps the default 1.
        for (const MixMode& row : kMixModes)
            if (strMode == row.pszName)
            {
                nType = row.nType;
                bFound = true;
            }
        if (!bFound)
            LogPrintf(&g_Log, "Error: Unknown color mix mode: %s in material %s.\n", strMode.c_str(),
                      m_strName.c_str());
    }
    SetMaterialVariable("MatDiffMixType", nType);

    int32_t nIndex = 0;
    if (m_Metadata.contains("diffuseMixIndex"))
    {
        const nlohmann::json& index = m_Metadata["diffuseMixIndex"];
        // true gives 1, the integer 2 gives 2, and a string or null is logged and gives 0.
        if (index.is_boolean())
            nIndex = index.get<bool>() ? 1 : 0;
        else if (index.is_number_integer())
            nIndex = static_cast<int32_t>(index.get<int64_t>());
        else if (index.is_number_float())
        {
            // Fractions are cut toward zero, so 2.9 gives 2. NaN, infinity and numbers such as 3e9
            // give 0, because casting a double outside the int range is undefined.
            const double dIndex = index.get<double>();
            nIndex = std::isfinite(dIndex) && std::fabs(dIndex) < 2147483647.0 ? static_cast<int32_t>(dIndex) : 0;
        }
        else
            LogPrintf(&g_Log, "Error: diffuseMixIndex %s of material %s is not a number; 0 is used.\n",
                      index.dump().c_str(), m_strName.c_str());
    }
    SetMaterialVariable("MatDiffMixIndex", nIndex);
}

void Material::OnEffectUpdate(std::shared_ptr<Effect> pEffect)
{
    if (!pEffect)
        return;
    // The ambient effect exists only in per-light mode, so its name may be empty.
    const std::string strAmbientName =
        m_pBinding->GetAmbientEffect() ? m_pBinding->GetAmbientEffect()->GetName() : std::string();
    // Every material hears of every update; those that use the effect neither as main nor as
    // ambient effect stay as they are.
    if (pEffect->GetName() != m_pBinding->m_Effect.GetName() && pEffect->GetName() != strAmbientName)
        return;
    m_bRebuild = true;
    // The cached variables belong to the old technique, so they are dropped and looked up again at
    // the next push. The integer values themselves are kept.
    for (auto& item : m_Variables)
        item.second.pVariable.reset();
}

void Material::OnTuningValueChanged(const std::string& strName, int nComponent, float fValue)
{
    if (m_bRebuild)
        UpdateEffect();
    // Still null after a rebuild when no suitable effect was found; the tuned value is then
    // dropped.
    Technique* pTechnique = m_pBinding->GetCurrentTechnique();
    if (pTechnique)
        pTechnique->SetTunedComponent(strName, nComponent, fValue);
}
