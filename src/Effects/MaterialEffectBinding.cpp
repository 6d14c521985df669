// The material's effect binding: its maps and slot table, loading the maps
// from a scene pack, effect selection, technique set-up with the per-light
// mode and its ambient effect, pass numbering and drawing one pass.
#include "Effects/MaterialEffectBinding.h"

#include <cstring>

#include "Effects/AlphaMap.h"
#include "Effects/DiffuseAlphaMap.h"
#include "Effects/DiffuseMap.h"
#include "Effects/EffectManager.h"
#include "Effects/EnvironmentMap.h"
#include "Effects/LightMap.h"
#include "Effects/LuaFunctions.h"
#include "Effects/MapTextureCache.h"
#include "Effects/Material.h"
#include "Effects/ProjectionMap.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/LightSet.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{

// The slot names effects know the maps by, in slot order.
const char* const kSlotPrefixes[kMapSlotCount] = {"Diffuse", "Diffuse2", "Diffuse3",         "Bump",
                                                  "Environment", "Alpha", "Light", "Diffuse",
                                                  "EnvironmentAlpha", "Projection", "Specular"};

const char kDefaultPattern[] = "Basic.*";
// A first technique with exactly this name switches the binding to one round of passes per light.
const char kPerLightTechnique[] = "OmniPass";

EffectManager* Library()
{
    return EffectManager::GetInstance(Storage::GetMainStorage());
}

bool HasTextures(const Map& map)
{
    // Looks at the texture list only. A cube texture is not in it, which is why LoadMaps asks an
    // environment map for its cube as well.
    return !map.GetTextures().empty();
}

} // namespace

MaterialEffectBinding::MaterialEffectBinding(Material* pOwner)
    : m_bSelected(false),
      m_bJustSelected(false),
      m_strPattern(kDefaultPattern),
      m_pCurrentTechnique(nullptr),
      m_pDevice(nullptr),
      m_pStateCache(CDeviceStateCache::Instance()),
      m_pOwner(pOwner),
      m_Timer(1.0f),
      m_bPerLight(false),
      m_pAmbientEffect(nullptr),
      m_strAmbientPattern(kDefaultPattern),
      m_nPassCount(0),
      m_bTechniqueSetUp(false),
      m_bTexCoordChanged(false)
{
    // The types matter beyond this list: LoadMaps casts the diffuse, environment and diffuse-alpha
    // slots to their classes without a check, so another type here would break those casts.
    m_Maps[kSlotDiffuse].reset(new DiffuseMap());
    m_Maps[kSlotDiffuse2].reset(new DiffuseMap());
    m_Maps[kSlotDiffuse3].reset(new DiffuseMap());
    m_Maps[kSlotBump].reset(new DiffuseMap());
    m_Maps[kSlotEnvironment].reset(new EnvironmentMap());
    m_Maps[kSlotAlpha].reset(new AlphaMap(Map::ID_Alpha));
    m_Maps[kSlotLight].reset(new LightMap());
    m_Maps[kSlotDiffuseAlpha].reset(new DiffuseAlphaMap());
    m_Maps[kSlotEnvAlpha].reset(new AlphaMap(Map::ID_Alpha));
    m_Maps[kSlotProjection].reset(new ProjectionMap());
    m_Maps[kSlotSpecular].reset(new EnvironmentMap());
    BuildMapSlotTable();
}

MaterialEffectBinding::~MaterialEffectBinding() = default;

void MaterialEffectBinding::BuildMapSlotTable()
{
    // The slots borrow raw pointers from m_Maps, so replacing a map later means building this
    // table again.
    m_Slots.resize(kMapSlotCount);
    for (int i = 0; i < kMapSlotCount; ++i)
    {
        m_Slots[i].strPrefix = kSlotPrefixes[i];
        m_Slots[i].pMap = m_Maps[i].get();
    }
}

void MaterialEffectBinding::LoadMaps(const ScenePack::Material& message, const MapImageTable& images,
                                     MapTextureCache& cache)
{
    // Entries are taken in pack order, and this order counts: an Alpha entry can merge with the
    // diffuse map only if the Diffuse entry came before it.
    for (const ScenePack::TextureMap& entry : message.texturemap())
    {
        const int nKind = MapKindFromTypeName(entry.typename_());
        switch (nKind)
        {
        case kSlotDiffuse:
        case kSlotDiffuse2:
        case kSlotDiffuse3:
        case kSlotBump:
        case kSlotLight:
        case kSlotEnvAlpha:
        case kSlotDiffuseAlpha:
            m_Maps[nKind]->LoadFromScenePack(entry, images, cache);
            m_Slots[nKind].bPresent = HasTextures(*m_Maps[nKind]);
            break;
        case kSlotEnvironment:
        {
            EnvironmentMap& map = static_cast<EnvironmentMap&>(*m_Maps[nKind]);
            map.LoadFromScenePack(entry, images, cache);
            // An environment map counts as present with either ordinary textures or a cube
            // texture.
            m_Slots[nKind].bPresent = HasTextures(map) || map.GetCubeTexture() != nullptr;
            break;
        }
        case kSlotAlpha:
        {
            const Map& diffuse = *m_Maps[kSlotDiffuse];
            // Bit 1 of the diffuse map's address mode word asks for the merge. A word of 3 has it,
            // so the alpha image goes into slot 7; a word of 1 does not, and the image becomes a
            // map of its own in slot 5.
            if (m_Slots[kSlotDiffuse].bPresent && (diffuse.GetAddressModeWord() & 2) != 0)
            {
                DiffuseAlphaMap& merged = static_cast<DiffuseAlphaMap&>(*m_Maps[kSlotDiffuseAlpha]);
                merged.LoadWithDiffuse(entry, images, cache, static_cast<const DiffuseMap*>(&diffuse));
                // Slots 0 and 7 share the prefix "Diffuse", so the plain one is hidden to let
                // effects see a single diffuse map. Its textures stay loaded.
                m_Slots[kSlotDiffuse].bPresent = false;
                m_Slots[kSlotDiffuseAlpha].bPresent = HasTextures(merged);
            }
            else
            {
                m_Maps[kSlotAlpha]->LoadFromScenePack(entry, images, cache);
                m_Slots[kSlotAlpha].bPresent = HasTextures(*m_Maps[kSlotAlpha]);
            }
            break;
        }
        default:
            LogPrintf(&g_Log, "ERROR: material %s, unknown map id %s\n", m_pOwner->GetName().c_str(),
                      entry.typename_().c_str());
            break;
        }
    }
}

void MaterialEffectBinding::SelectEffect()
{
    // SetupTechnique turns this on again if the new effect asks for it.
    m_bPerLight = false;
    std::vector<std::string> maps;
    // The library gets prefixes in slot order: with diffuse and light present it is asked for
    // "Diffuse" and "Light".
    for (const MapSlot& slot : m_Slots)
        if (slot.bPresent)
            maps.push_back(slot.strPrefix);
    Effect* pFound = Library()->FindEffect(maps, m_strPattern);
    if (pFound)
    {
        m_bSelected = true;
        m_bJustSelected = true;
        // This points into m_Effect's technique list, which the assignment below replaces.
        m_pCurrentTechnique = nullptr;
        // The binding works on its own copy, so parsing the meta text here does not touch the
        // library's object.
        m_Effect = *pFound;
        if (m_Effect.m_bMeta)
            m_Effect.m_MetaText.Parse();
    }
    else
    {
        // On failure the earlier effect and m_bSelected stay as they were, so a material that had
        // an effect can be set up with it again.
        std::string strLine = m_pOwner->GetName() + ": FAILED to find suitable effect \"" + m_strPattern + "\" with maps:";
        for (const std::string& strMap : maps)
            strLine += " " + strMap;
        LogPrintf(&g_Log, "%s\n", strLine.c_str());
    }
    // Cleared in both cases: until SetupTechnique has run, Material::GetTechnique gives null.
    m_bTechniqueSetUp = false;
}

bool MaterialEffectBinding::BindTexCoordVariable(const std::string& strName, const DWORD*& pValue)
{
    bool bMatched = false;
    // There is no early exit, so if both slots named "Diffuse" are present the later one wins.
    // With no match pValue is left untouched.
    for (int i = 0; i < kMapSlotCount; ++i)
    {
        const MapSlot& slot = m_Slots[i];
        if (!slot.bPresent || slot.strPrefix + "TexCoordIndex" != strName)
            continue;
        // The caller gets the address of the stored entry, not of a local, so the value can be
        // read after this call and ApplyPass can refresh it in place.
        DWORD& dwStored = m_TexCoords[i];
        dwStored = slot.pMap->GetTexCoordIndex();
        pValue = &dwStored;
        bMatched = true;
    }
    return bMatched;
}

void MaterialEffectBinding::SetupTechnique()
{
    if (!m_bSelected)
        return;
    if (!m_pDevice)
        m_pDevice = m_pStateCache->GetDevice();
    // Everything set on the device from here on is undone by PopStates, so each way out of the
    // function must call it.
    m_pStateCache->PushStates();
    if (m_Effect.m_Techniques.empty())
    {
        LogPrintf(&g_Log, "Can't find valid technique in selected effect %s\n%s", m_Effect.GetName().c_str(), "");
        m_pCurrentTechnique = nullptr;
        m_pStateCache->PopStates();
        return;
    }
    // Only the first technique is used. The pointer must be set before the binding calls and
    // GetPassCount, which work on it, and it is valid only while m_Effect's list is unchanged.
    m_pCurrentTechnique = &m_Effect.m_Techniques[0];
    BindMapVariables();
    m_FrameVariables.clear();
    BindFrameVariables(*m_pCurrentTechnique, m_FrameVariables);

    if (m_pCurrentTechnique->GetName() == kPerLightTechnique)
    {
        m_bPerLight = true;
        BindLightVariables();
        BuildAmbientPass();
        const LightSet* pLights = m_pStateCache->m_pCurrentLightSet;
        // With no active light there is nothing to write yet; ApplyLightPass writes the light's
        // variables for each pass anyway.
        if (pLights && !pLights->GetActiveLights().empty())
            SetLightVariables(0);
    }
    else
    {
        m_AmbientTechnique.Reset();
        m_pAmbientEffect = nullptr;
    }
    SetFrameVariables(0);
    // In per-light mode this count covers all lights and the ambient passes, so it can exceed the
    // technique's own passes. The loop is therefore bounded by both numbers.
    const int nPasses = GetPassCount();
    if (nPasses > 0)
    {
        SetMapAndFrameVariables(0);
        const int nTechniquePasses = static_cast<int>(m_pCurrentTechnique->GetPasses().size());
        for (int i = 0; i < nPasses; ++i)
            if (i < nTechniquePasses)
                m_pCurrentTechnique->GetPasses()[i].Apply();
    }
    // Set only after the passes were applied once; the early returns above leave it false.
    m_bTechniqueSetUp = true;
    m_pStateCache->PopStates();
}

void MaterialEffectBinding::BuildAmbientPass()
{
    std::vector<std::string> maps;
    // Either slot stands for the one name "Diffuse", which is added once.
    if (m_Slots[kSlotDiffuse].bPresent || m_Slots[kSlotDiffuseAlpha].bPresent)
        maps.push_back("Diffuse");
    if (m_Slots[kSlotLight].bPresent)
        maps.push_back("Light");
    // Bump and environment alpha count only together with an environment map; a bump map alone
    // does not affect the ambient choice.
    if (m_Slots[kSlotEnvironment].bPresent)
    {
        maps.push_back("Environment");
        if (m_Slots[kSlotBump].bPresent)
            maps.push_back("Bump");
        if (m_Slots[kSlotEnvAlpha].bPresent)
            maps.push_back("EnvironmentAlpha");
    }
    m_pAmbientEffect = Library()->FindEffect(maps, m_strAmbientPattern);
    // Emptied before the failure test, so a missing ambient effect leaves no ambient passes and
    // the light passes start at pass 0.
    m_AmbientTechnique.Reset();
    if (!m_pAmbientEffect)
    {
        std::string strLine =
            m_pOwner->GetName() + ": FAILED to find suitable ambient effect \"" + m_strAmbientPattern + "\" with maps:";
        for (const std::string& strMap : maps)
            strLine += " " + strMap;
        LogPrintf(&g_Log, "%s\n", strLine.c_str());
        return;
    }

    const Effect* pSource = m_pAmbientEffect;
    if (m_pAmbientEffect->m_bMeta)
    {
        // Instantiated in a copy of the binding's own: the library's object is
        // what every other material selects, and compiling it in place would
        // hand them this material's shaders.
        DWORD values[3] = {m_Maps[kSlotBump]->GetTexCoordIndex(), m_Maps[kSlotLight]->GetTexCoordIndex(),
                           m_Maps[kSlotEnvAlpha]->GetTexCoordIndex()};
        // The map holds pointers into the local values array, so it serves only for the evaluation
        // in this block. The key below holds copies and can be stored.
        CLuaMetaText::VariableMap variables;
        variables["BumpTexCoordIndex"] = &values[0];
        variables["LightTexCoordIndex"] = &values[1];
        variables["EnvironmentAlphaTexCoordIndex"] = &values[2];
        const std::map<std::string, DWORD> key = {{"BumpTexCoordIndex", values[0]},
                                                  {"LightTexCoordIndex", values[1]},
                                                  {"EnvironmentAlphaTexCoordIndex", values[2]}};
        // Materials with the same three coordinate indices share one compiled instance of the
        // file; a different index in any of them makes another.
        Effect* pInstance = Library()->FindMetaEffectInstance(m_pAmbientEffect->m_strFileName, key);
        if (pInstance)
            m_AmbientEffectCopy = *pInstance;
        else
        {
            m_AmbientEffectCopy = *m_pAmbientEffect;
            // The order matters: the text is parsed, evaluated with the values and compiled, and
            // only the finished copy is stored for other materials.
            m_AmbientEffectCopy.m_MetaText.Parse();
            LuaEvaluation::SetFileName(m_AmbientEffectCopy.m_strFileName);
            m_AmbientEffectCopy.m_MetaText.Update(variables);
            m_AmbientEffectCopy.CompileMetaText();
            Library()->AddMetaEffectInstance(m_pAmbientEffect->m_strFileName, key, m_AmbientEffectCopy);
        }
        pSource = &m_AmbientEffectCopy;
    }
    // An instance without techniques leaves the ambient technique empty, as reset above.
    if (!pSource->m_Techniques.empty())
        m_AmbientTechnique = pSource->m_Techniques[0];
    BindAmbientPassVariables();
}

int MaterialEffectBinding::GetPassCount()
{
    if (!m_pCurrentTechnique)
    {
        // The count without a technique is 1, not 0; Material::GetPassCount tests for that case
        // itself.
        m_nPassCount = 1;
        return m_nPassCount;
    }
    int nCount = static_cast<int>(m_pCurrentTechnique->GetPasses().size());
    // The ambient passes run once and the technique's passes once per enabled light: 2 passes, 3
    // lights and 1 ambient pass give 2 * 3 + 1 = 7.
    if (m_bPerLight)
        nCount = nCount * m_pStateCache->m_nEnabledLights + static_cast<int>(m_AmbientTechnique.GetPasses().size());
    m_nPassCount = nCount;
    return nCount;
}

int MaterialEffectBinding::PassIndexForPass(int nPass) const
{
    const int nAmbient = static_cast<int>(m_AmbientTechnique.GetPasses().size());
    // Ambient passes come first and keep their number, as does any pass outside per-light mode.
    if (!m_bPerLight || nPass < nAmbient)
        return nPass;
    const int nPasses = m_pCurrentTechnique ? static_cast<int>(m_pCurrentTechnique->GetPasses().size()) : 0;
    // With 1 ambient pass and 2 technique passes, pass 4 gives (4 - 1) % 2 = 1, the second pass of
    // its light. The test avoids a division by zero.
    return nPasses > 0 ? (nPass - nAmbient) % nPasses : -1;
}

int MaterialEffectBinding::LightSlotForPass(int nPass) const
{
    const int nPasses = m_pCurrentTechnique ? static_cast<int>(m_pCurrentTechnique->GetPasses().size()) : 0;
    if (nPasses == 0)
        return -1;
    const int nAmbient = m_bPerLight ? static_cast<int>(m_AmbientTechnique.GetPasses().size()) : 0;
    // With the same numbers, pass 4 gives (4 - 1) / 2 = 1, so it belongs to the second enabled
    // light.
    const int k = (nPass - nAmbient) / nPasses;
    // The difference has to be tested itself: for ambient pass 0 it is -1, and -1 / 2 rounds to 0,
    // which would name the first light.
    if (nPass - nAmbient < 0 || k < 0)
        return -1;
    int nEnabled = 0;
    for (int nSlot = 0; nSlot < CDeviceStateCache::kLightSlots; ++nSlot)
    {
        // k counts enabled lights, not slots. With slots 0 and 2 enabled, k = 1 gives slot 2; with
        // too few enabled lights the result is -1.
        if (!m_pStateCache->m_Lights[nSlot].bEnabled)
            continue;
        if (nEnabled == k)
            return nSlot;
        ++nEnabled;
    }
    return -1;
}

void MaterialEffectBinding::ApplyPass(int nPass)
{
    // Needs a current technique: the code below uses it without a test, so callers must check that
    // one is set up.
    const int nIndex = PassIndexForPass(nPass);
    for (auto& item : m_TexCoords)
    {
        const DWORD dwNow = m_Maps[item.first]->GetTexCoordIndex();
        // The stored index is refreshed right after, so a change raises the flag once. The flag is
        // not cleared here.
        if (dwNow != item.second)
            m_bTexCoordChanged = true;
        item.second = dwNow;
    }
    // Comes before the pass is applied, so that the pass uses this pass's values. The slot is -1
    // for an ambient pass.
    SetMapAndFrameVariables(LightSlotForPass(nPass));
    if (m_bPerLight)
    {
        ApplyLightPass(nPass);
        return;
    }
    std::vector<Pass>& passes = m_pCurrentTechnique->GetPasses();
    if (nIndex >= 0 && nIndex < static_cast<int>(passes.size()))
        passes[nIndex].Apply();
}

void MaterialEffectBinding::ApplyLightPass(int nPass)
{
    const int nAmbient = static_cast<int>(m_AmbientTechnique.GetPasses().size());
    if (nPass < nAmbient)
        ApplyAmbientPass(nPass);
    else
    {
        const int nSlot = LightSlotForPass(nPass);
        // A pass without a light is logged but still applied, with the light variables as they
        // were last written.
        if (nSlot < 0)
            LogPrintf(&g_Log, "FAILED to setup advanced lighting technique: can't find any light source for material %s.\n",
                      m_pOwner->GetName().c_str());
        else
            SetLightVariables(nSlot);
        const int nIndex = PassIndexForPass(nPass);
        std::vector<Pass>& passes = m_pCurrentTechnique->GetPasses();
        if (nIndex >= 0 && nIndex < static_cast<int>(passes.size()))
            passes[nIndex].Apply();
    }
    // Every light adds onto the depth the first pass laid down.
    const float fBias = nPass == 0 ? 0.0f : Material::GetMultipassDepthBias();
    // SetRenderState takes a DWORD, and Direct3D 9 reads the bits of a float in it for the depth
    // bias. A plain cast would turn 0.001 into 0.
    DWORD dwBias;
    memcpy(&dwBias, &fBias, sizeof(dwBias));
    // Set after the pass is applied, so these two win over what the pass itself sets. Pass 0
    // writes depth whether it is an ambient or a light pass.
    m_pStateCache->SetRenderState(D3DRS_ZWRITEENABLE, nPass == 0 ? TRUE : FALSE);
    m_pStateCache->SetRenderState(D3DRS_DEPTHBIAS, dwBias);
}

void MaterialEffectBinding::ApplyAmbientPass(int nPass)
{
    // The textures decide here, not the present flags. After a merge both maps hold textures, so
    // the merged one must be asked first. Writes are forced because an earlier Apply may have
    // cleared the map's changed mark.
    if (HasTextures(*m_Maps[kSlotDiffuseAlpha]))
        m_AmbientSets[kAmbientDiffuse].Apply(*m_Maps[kSlotDiffuseAlpha], true);
    else if (HasTextures(*m_Maps[kSlotDiffuse]))
        m_AmbientSets[kAmbientDiffuse].Apply(*m_Maps[kSlotDiffuse], true);
    if (m_Slots[kSlotLight].bPresent)
        m_AmbientSets[kAmbientLight].Apply(*m_Maps[kSlotLight], true);
    // The nesting matches BuildAmbientPass, which asks for bump and environment alpha only along
    // with an environment map.
    if (m_Slots[kSlotEnvironment].bPresent)
    {
        m_AmbientSets[kAmbientEnvironment].Apply(*m_Maps[kSlotEnvironment], true);
        if (m_Slots[kSlotBump].bPresent)
            m_AmbientSets[kAmbientBump].Apply(*m_Maps[kSlotBump], true);
        if (m_Slots[kSlotEnvAlpha].bPresent)
            m_AmbientSets[kAmbientEnvironmentAlpha].Apply(*m_Maps[kSlotEnvAlpha], true);
    }
    // The scene's ambient colour reaches the pass through this variable. It may be unbound, and a
    // variable of another kind is not written.
    if (m_pAmbientTextureFactor)
    {
        EffectVariable& factor = *m_pAmbientTextureFactor;
        if (factor.m_Kind == TVUndefined || factor.m_Kind == TVDWORD)
            factor.SetDWORD(m_pStateCache->GetRenderState(D3DRS_AMBIENT));
    }
    std::vector<Pass>& passes = m_AmbientTechnique.GetPasses();
    if (nPass < static_cast<int>(passes.size()))
        passes[nPass].Apply();
    // Follows the pass so that it overrides it: stage 0 takes the texture factor as second colour
    // argument, and fixed-function lighting is off for the ambient draw.
    m_pStateCache->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    if (m_pStateCache->GetRenderState(D3DRS_LIGHTING))
        m_pStateCache->SetRenderState(D3DRS_LIGHTING, FALSE);
}
