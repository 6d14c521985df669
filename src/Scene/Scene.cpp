// Construction and destruction, the object registry, the tuning binding of
// lights and materials, and the reaction to effect-library updates.
#include "Scene/Scene.h"

#include "Effects/Material.h"
#include "Engine/Technique.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"
#include "Scene/Mesh.h"
#include "Scene/Object.h"
#include "Scene/OccluderSet.h"
#include "Scene/RenderQueueObject.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"
#include "Utils/TuningControl.h"

namespace
{
// Keeps a scene's objects in one owning name map, with the root's tree, the render queue and the
// light list holding plain pointers to the same objects. AddObject enters an object in the map and
// the tree, then sorts it by type into the queue, the occluders or the lights. RemoveObject and
// RemoveFromRenderQueue work by pointer, the lookups by exact name. BindTuning ties light and
// material values to a tuning control, which is remembered so that OnEffectUpdate can bind the
// materials again after an effect changes.
const char kRootName[] = "SceneRoot";
const char kOccluderWord[] = "Occluder";
const char kDefaultTuningPrefix[] = "Scene.";
// All bump materials of one group share their tuning keys.
const char kBumpRedirectPattern[] = ".*Materials\\.[Bb]ump_(.+?)_.+\\.(.+)";
// The first group is lazy and stops at the next underscore, while the last one takes what follows
// the final full stop: "Scene.Materials.bump_wall_01.Gloss" becomes "BumpMaterials.wall.Gloss".
const char kBumpRedirectReplacement[] = "BumpMaterials.\\1.\\2";

EffectManager* Library()
{
    return EffectManager::GetInstance(Storage::GetMainStorage());
}
} // namespace

Scene::Scene(IDirect3DDevice9* pDevice)
    : m_pRootObject(new GeomObject(kRootName))
    , m_pCurrentCamera(nullptr)
    , m_TextureCache(pDevice)
    , m_pDevice(pDevice)
    , m_pLightSet(new LightSet())
    , m_dwAmbientColor(0)
    , m_pOccluderSet(new OccluderSet())
    , m_nPackItemCount(0)
    , m_pTuning(nullptr)
{
    Library()->AddObserver(this);
}

Scene::~Scene()
{
    // The map owns what it lists, so an object taken out by RemoveObject is not deleted here. The
    // objects go before the occluder set because their meshes hold a raw pointer to it.
    for (auto& entry : m_ObjectsByName)
        delete entry.second;
    m_ObjectsByName.clear();
    m_LeftOutObjects.clear();
    m_Materials.clear();
    m_ReplacedMaterials.clear();
    m_pLightSet.reset();
    m_pRootObject.reset();
    m_pOccluderSet.reset();
    // The texture cache gives its textures back as a member, and the
    // observer base leaves the effect library last.
}

void Scene::AddObject(Object* pObject)
{
    if (!pObject)
        return;
    const std::string& strName = pObject->GetName();
    // The refusal comes before any change, so a refused object enters neither map, tree nor queue
    // and does not become the scene's to delete. Adding the same object twice is refused in the
    // same way.
    if (m_ObjectsByName.count(strName))
    {
        LogPrintf(&g_Log, "ERROR: object \"%s\" already exists in the scene!\n", strName.c_str());
        return;
    }
    m_ObjectsByName[strName] = pObject;

    // The two prefixes exclude each other: "bb2_tree" fails this test at its third character and
    // is caught by the next one, which also clears the upright flag. Names shorter than the prefix
    // simply do not match.
    if (strName.compare(0, 3, "bb_") == 0)
        pObject->m_bBillboard = true;
    if (strName.compare(0, 4, "bb2_") == 0)
    {
        pObject->m_bBillboard = true;
        pObject->m_bUpright = false;
    }
    if (!pObject->GetParent())
        m_pRootObject->AddChild(pObject);

    if (pObject->GetType() == Object::kGeomObject)
    {
        GeomObject* pGeom = static_cast<GeomObject*>(pObject);
        // Geometry without meshes stays registered and in the tree, but gets no queue entries and
        // cannot become an occluder, whatever its name.
        if (pGeom->GetMeshes().empty())
            return;
        for (unsigned i = 0; i < pGeom->GetPartCount(); ++i)
            m_RenderQueue.push_back(pGeom->GetPart(i));
        for (Mesh* pMesh : pGeom->GetMeshes())
            pMesh->m_pOccluderSet = m_pOccluderSet.get();
        // The word may stand anywhere in the name, but its case counts: "WallOccluder01" matches,
        // "wall_occluder" does not. The parts were queued above all the same; the object is marked
        // invisible instead.
        if (strName.find(kOccluderWord) != std::string::npos)
        {
            m_pOccluderSet->AddOccluder(pGeom);
            pGeom->m_bOccludable = false;
            pGeom->m_bVisible = false;
        }
    }
    else if (pObject->GetType() == Object::kLight)
    {
        Light* pLight = static_cast<Light*>(pObject);
        pLight->m_pDevice = m_pDevice;
        pLight->m_bEnabled = true;
        m_pLightSet->AddLight(pLight);
        // Numbering runs again after each addition, so the new light is covered too.
        m_pLightSet->AssignIndices();
        m_Lights.push_back(pLight);
    }
}

void Scene::RemoveObject(Object* pObject)
{
    if (!pObject)
        return;
    // The search goes by pointer, not by name, so passing a refused duplicate cannot unregister
    // the object that holds the name.
    for (auto it = m_ObjectsByName.begin(); it != m_ObjectsByName.end(); ++it)
        if (it->second == pObject)
        {
            m_ObjectsByName.erase(it);
            break;
        }
    if (pObject->GetType() == Object::kGeomObject)
        RemoveFromRenderQueue(static_cast<GeomObject*>(pObject));
}

void Scene::RemoveFromRenderQueue(GeomObject* pGeom)
{
    if (!pGeom)
        return;
    for (unsigned i = 0; i < pGeom->GetPartCount(); ++i)
    {
        RenderQueueObjectPart* pPart = pGeom->GetPart(i);
        // Erasing keeps the order of the remaining parts. A part that is not queued is passed
        // over, so RemoveObject may follow an earlier RemoveFromRenderQueue.
        for (auto it = m_RenderQueue.begin(); it != m_RenderQueue.end(); ++it)
            if (*it == pPart)
            {
                m_RenderQueue.erase(it);
                break;
            }
    }
}

GeomObject* Scene::GetGeomObject(const std::string& strName) const
{
    Object* pObject = FindObject(strName);
    return pObject && pObject->GetType() == Object::kGeomObject ? static_cast<GeomObject*>(pObject) : nullptr;
}

Object* Scene::FindObject(const std::string& strName) const
{
    auto it = m_ObjectsByName.find(strName);
    return it == m_ObjectsByName.end() ? nullptr : it->second;
}

Material* Scene::FindMaterial(const std::string& strName) const
{
    auto it = m_Materials.find(strName);
    return it == m_Materials.end() ? nullptr : it->second.get();
}

const ScenePack::Scene* Scene::FindParsedPack(const std::string& strName) const
{
    auto it = m_ParsedPacks.find(strName);
    return it == m_ParsedPacks.end() ? nullptr : it->second.get();
}

std::unique_ptr<ScenePack::Scene> Scene::TakeParsedPack(const std::string& strName)
{
    auto it = m_ParsedPacks.find(strName);
    if (it == m_ParsedPacks.end())
        return nullptr;
    // The message is moved out before the entry is erased, as erasing would destroy it.
    std::unique_ptr<ScenePack::Scene> pPack = std::move(it->second);
    m_ParsedPacks.erase(it);
    return pPack;
}

// A full stop separates the levels of a key, so a name must not bring its own: "Lamp 1.5" becomes
// "Lamp_1_5". Names that differ only in these characters end up with the same key.
std::string Scene::SanitizeTuningName(const std::string& strName)
{
    std::string out = strName;
    for (char& c : out)
        if (c == ' ' || c == '.')
            c = '_';
    return out;
}

void Scene::BindTuning(TuningControl* pTuning, const std::string& strPrefix)
{
    // The constructor has already registered the scene, so it is removed first to avoid a second
    // registration.
    Library()->RemoveObserver(this);
    Library()->AddObserver(this);
    // Stored before the null test: passing null makes later effect updates do nothing here.
    m_pTuning = pTuning;
    if (!pTuning)
        return;
    BindLightTuning(strPrefix, pTuning);
    BindMaterialTuning(strPrefix, pTuning);
}

void Scene::BindLightTuning(const std::string& strPrefix, TuningControl* pTuning)
{
    for (Light* pLight : m_Lights)
    {
        // With the prefix "Scene.", a light named "Key Light" gets keys such as
        // "Scene.Key_Light.Range". Lights added after this call have no bindings until BindTuning
        // runs again.
        const std::string strBase = strPrefix + SanitizeTuningName(pLight->GetName()) + ".";
        D3DLIGHT9& light = pLight->m_Light;
        pTuning->DefineValue(strBase + "AttenuationConst", light.Attenuation0);
        pTuning->DefineValue(strBase + "AttenuationLinear", light.Attenuation1);
        pTuning->DefineValue(strBase + "AttenuationQuadratic", light.Attenuation2);
        pTuning->DefineValue(strBase + "Range", pLight->m_fRange);
        pTuning->DefineValue(strBase + "Enable", 1.0f);
        // The callbacks capture the raw light pointer, so the light must outlive any call the
        // control makes to them.
        pTuning->Bind3(strBase + "AttenuationConst", strBase + "AttenuationLinear", strBase + "AttenuationQuadratic",
                       [pLight](float a0, float a1, float a2) {
                           pLight->m_Light.Attenuation0 = a0;
                           pLight->m_Light.Attenuation1 = a1;
                           pLight->m_Light.Attenuation2 = a2;
                       });
        pTuning->Bind1(strBase + "Range", [pLight](float fRange) { pLight->m_fRange = fRange; });
        pTuning->Bind1(strBase + "ShaderAttenuationSmooth",
                       [pLight](float fSmooth) { pLight->m_fAttenuationSmooth = fSmooth; });
        // The float acts as a switch: 1 turns the light on, while 0 and exactly 0.5 turn it off.
        pTuning->Bind1(strBase + "Enable", [pLight](float fEnable) { pLight->m_bEnabled = fEnable > 0.5f; });
        pTuning->DefineValue(strBase + "Color.r", light.Diffuse.r);
        pTuning->DefineValue(strBase + "Color.g", light.Diffuse.g);
        pTuning->DefineValue(strBase + "Color.b", light.Diffuse.b);
        // One colour drives both diffuse and specular, with alpha fixed at 1; the starting values
        // come from diffuse alone.
        pTuning->Bind3(strBase + "Color.r", strBase + "Color.g", strBase + "Color.b",
                       [pLight](float r, float g, float b) {
                           const D3DCOLORVALUE color = {r, g, b, 1.0f};
                           pLight->m_Light.Diffuse = color;
                           pLight->m_Light.Specular = color;
                       });
    }
}

void Scene::BindMaterialTuning(const std::string& strPrefix, TuningControl* pTuning)
{
    for (auto& entry : m_Materials)
    {
        Material* pMaterial = entry.second.get();
        const std::string strKeyPrefix = strPrefix + "Materials." + SanitizeTuningName(entry.first) + ".";
        // A pending rebuild is done before the technique is fetched, so that the values are bound
        // to the technique of the updated effect. A material without a technique is skipped.
        if (pMaterial->NeedsRebuild())
            pMaterial->UpdateEffect();
        Technique* pTechnique = pMaterial->GetTechnique();
        if (pTechnique)
            pTechnique->BindTuningValues(pMaterial, *pTuning, strKeyPrefix);
    }
    pTuning->AddRedirect(kBumpRedirectPattern, kBumpRedirectReplacement);
}

void Scene::OnEffectUpdate(std::shared_ptr<Effect> pEffect)
{
    (void)pEffect;
    // The scene observes the library from its construction on, so updates can arrive before a
    // control is bound.
    if (!m_pTuning)
        return;
    m_pTuning->NotifyAll();
    // Every material is walked, whichever effect changed. The lights need no new binding, as their
    // callbacks write straight into the light objects.
    BindMaterialTuning(kDefaultTuningPrefix, m_pTuning);
}
