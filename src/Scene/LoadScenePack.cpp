// Building a parsed pack into the scene: images, materials, environment,
// lights, geometry objects and cameras, then parenting and registration,
// with the pack's texture folder searched meanwhile.
#include "Scene/Scene.h"

#include <cmath>
#include <map>
#include <set>

#include <windows.h>

#include "Effects/Material.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Light.h"
#include "Utils/ColorByte.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{
// Ending that replaces the pack name's last four characters: a pack "town.abc" gets its textures
// from "town.textures".
const char kTextureFolderSuffix[] = ".textures";

// Packs the colour as Direct3D reads it: alpha in the top byte, then red, green and blue. The
// casts come before the shifts so that a high alpha byte is not shifted into the sign bit of an
// int.
D3DCOLOR ColorToD3DColor(float r, float g, float b, float a)
{
    return static_cast<D3DCOLOR>(UnitToByte(a)) << 24 | static_cast<D3DCOLOR>(UnitToByte(r)) << 16
        | static_cast<D3DCOLOR>(UnitToByte(g)) << 8 | UnitToByte(b);
}

// The folder beside the pack, "<pack name without its last four
// characters>.textures", added behind the other sources while the pack loads.
class CTextureFolder
{
public:
    explicit CTextureFolder(const std::string& strPackName)
    {
        // A name shorter than four characters is kept whole, since there is no ending to cut off.
        std::string strFolder = strPackName.size() >= 4 ? strPackName.substr(0, strPackName.size() - 4) : strPackName;
        strFolder += kTextureFolderSuffix;
        const DWORD dwAttributes = GetFileAttributesA(strFolder.c_str());
        // Without such a directory m_pStorage stays null, the pack loads from the sources already
        // there, and the destructor has nothing to remove.
        if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        m_pStorage.reset(new Storage::CDiskStorage());
        m_pStorage->SetRoot(strFolder);
        // The main storage gets a bare pointer while this object keeps the ownership, so the
        // folder must be removed again before m_pStorage is freed.
        Storage::GetMainStorage()->AddStorage(m_pStorage.get(), false);
    }
    // Closes what is still open from the folder and drops it.
    ~CTextureFolder()
    {
        // The destructor's body runs before the members are destroyed, so the storage is still
        // alive when it is taken out.
        if (m_pStorage)
            Storage::GetMainStorage()->RemoveStorage(m_pStorage.get());
    }

private:
    std::unique_ptr<Storage::CDiskStorage> m_pStorage;
};

// Whether making pParent the parent of pChild would close a loop.
bool WouldBeOwnAncestor(const Object* pChild, const Object* pParent)
{
    // The walk begins at pParent itself, so an object that names itself as its parent is caught
    // too. It ends because the tree it climbs has no loop yet, which this check helps to keep
    // true.
    for (const Object* p = pParent; p; p = p->GetParent())
        if (p == pChild)
            return true;
    return false;
}
} // namespace

// Builds the pack in an order that the later steps rely on: images before the materials that look
// them up, materials before the meshes that find them by name, lights before the objects that
// exclude them, and parenting last, once each object of the pack exists.
void Scene::LoadScenePack(const char* pszName, CLoadingProgressHandler* pHandler)
{
    const std::string strName = pszName ? pszName : "";
    // Lives until the function returns, by any way out, so the folder is searched during the
    // parsing as well as during the building.
    CTextureFolder textureFolder(strName);

    // A pack that was parsed earlier is used as it is; otherwise it is parsed here. Taking it
    // hands over the ownership, and a null pack means that the parsing gave nothing.
    if (!FindParsedPack(strName))
        ParseScenePack(strName.c_str());
    std::unique_ptr<ScenePack::Scene> pPack = TakeParsedPack(strName);
    if (!pPack)
    {
        LogPrintf(&g_Log, "FAILED to load scene file: %s\n", strName.c_str());
        return;
    }

    MapImageTable images;
    // Sorted by name, so the parenting below runs in name order and not in the pack's order.
    std::map<std::string, Object*> packObjects;
    std::vector<Light*> packLights;
    int nProgress = 0;
    auto progressStep = [&]() {
        // The count is reported before it is raised: the first item reports 0.
        if (pHandler)
            pHandler->OnLoadingProgress(nProgress, m_nPackItemCount);
        ++nProgress;
    };
    // Every object built here ends up owned: by the registry, or kept aside
    // when a duplicate name leaves it out.
    auto enterPackObject = [&](Object* pObject) {
        // emplace keeps the first object of a name. A later one is neither parented nor
        // registered, but stays alive, so pointers to it in packLights or m_pCurrentCamera remain
        // valid.
        if (!packObjects.emplace(pObject->GetName(), pObject).second)
            m_LeftOutObjects.emplace_back(pObject);
    };

    for (const ScenePack::TextureImage& image : pPack->textureimage())
    {
        // The table points into pPack, which must therefore outlive the material loop. Of two
        // images with one name the later wins.
        images[image.name()] = &image;
        progressStep();
    }

    for (const ScenePack::Material& message : pPack->material())
    {
        std::unique_ptr<Material> pMaterial = Material::FromScenePack(message, images, m_TextureCache);
        std::unique_ptr<Material>& slot = m_Materials[pMaterial->GetName()];
        // Meshes of earlier packs may still draw with the material replaced.
        if (slot)
            m_ReplacedMaterials.push_back(std::move(slot));
        slot = std::move(pMaterial);
        progressStep();
    }

    // Without an ambient colour the environment lights nothing: black.
    bool bHasEnvironment = pPack->has_environment();
    bool bHasAmbient = false;
    D3DCOLOR dwEnvironmentAmbient = 0;
    std::set<std::string> ambientExcluded;
    if (bHasEnvironment)
    {
        const ScenePack::Environment& environment = pPack->environment();
        bHasAmbient = environment.has_ambient();
        const ScenePack::Color& ambient = environment.ambient();
        dwEnvironmentAmbient = bHasAmbient ? ColorToD3DColor(ambient.r(), ambient.g(), ambient.b(), 1.0f)
                                           : ColorToD3DColor(0.0f, 0.0f, 0.0f, 1.0f);
        ambientExcluded.insert(environment.ambientexcludedobject().begin(),
                               environment.ambientexcludedobject().end());
        // Set only by a pack with an environment; any other pack leaves the scene's ambient colour
        // as it was.
        m_dwAmbientColor = dwEnvironmentAmbient;
    }

    for (const ScenePack::Light& message : pPack->light())
    {
        Light* pLight = new Light(message);
        packLights.push_back(pLight);
        enterPackObject(pLight);
        progressStep();
    }

    for (const ScenePack::GeomObject& message : pPack->geomobject())
    {
        GeomObject* pObject = new GeomObject(message, this);
        // An environment with an ambient colour overrides the objects it does not exclude. One
        // without overrides each object with black, and the exclusion list then plays no part.
        // With no environment nothing is overridden.
        if (bHasEnvironment && !(bHasAmbient && ambientExcluded.count(pObject->GetName())))
        {
            pObject->m_bAmbientOverride = true;
            pObject->m_dwAmbient = dwEnvironmentAmbient;
        }
        // Exclusions are matched by name and only against this pack's lights. The break enters a
        // light once even if its list repeats the name.
        for (Light* pLight : packLights)
            for (const std::string& strExcluded : pLight->m_ExcludedObjects)
                if (strExcluded == pObject->GetName())
                {
                    pObject->m_ExcludedLights.push_back(pLight);
                    pObject->m_bHasExcludedLights = true;
                    break;
                }
        enterPackObject(pObject);
        progressStep();
    }

    for (const ScenePack::Camera& message : pPack->camera())
    {
        Camera* pCamera = new Camera(message);
        enterPackObject(pCamera);
        progressStep();
        // The first camera becomes current only while the scene has none, so loading a further
        // pack does not switch the view.
        if (!m_pCurrentCamera)
            m_pCurrentCamera = pCamera;
    }

    for (auto& entry : packObjects)
    {
        Object* pObject = entry.second;
        const std::string& strParentName = pObject->GetParentName();
        Object* pParent = nullptr;
        if (!strParentName.empty())
        {
            auto it = packObjects.find(strParentName);
            // An object of this pack is preferred to one of the same name already in the scene.
            pParent = it != packObjects.end() ? it->second : FindObject(strParentName);
        }
        // If A and B name each other, A comes first and is hung below B; B then finds itself above
        // A and goes to the root.
        if (pParent && WouldBeOwnAncestor(pObject, pParent))
        {
            LogPrintf(&g_Log, "ERROR: object \"%s\" cannot be a child of \"%s\", which hangs below it; "
                              "it goes to the scene root\n",
                      entry.first.c_str(), strParentName.c_str());
            pParent = nullptr;
        }
        // Reached with no parent name, with a name found nowhere, and after a refused loop.
        if (!pParent)
            pParent = m_pRootObject.get();
        pParent->AddChild(pObject);
        AddObject(pObject);
        if (FindObject(entry.first) != pObject)
            m_LeftOutObjects.emplace_back(pObject); // refused: in the tree, not registered
    }

    // From here on the pointers in images are dangling, so nothing below may use them.
    pPack.reset();
    m_pRootObject->UpdateTree();
}
