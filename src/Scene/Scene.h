// One drawable world built from scene packs: a tree of objects under a root
// named "SceneRoot", the objects registered by name, the materials of the
// packs loaded into it, its lights, its current camera, its ambient colour,
// its occluders and its render queue. Packs are parsed first (their item
// counts feed a loading screen), then built into the tree one by one.
//
// Files of the class:
//   Scene.cpp           construction, the registry, tuning, library updates
//   ParseScenePack.cpp  reading a pack into a message
//   LoadScenePack.cpp   building a parsed pack into objects
//   SceneRender.cpp     drawing one frame through the render queue
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <d3d9.h>

#include "Effects/EffectManager.h"
#include "Effects/MapTextureCache.h"

namespace ScenePack
{
class Scene;
}

class Camera;
class GeomObject;
class Light;
class LightSet;
class Material;
class Object;
class OccluderSet;
class RenderQueueObjectPart;
class TuningControl;

class Scene : public EffectUpdateObserver
{
public:
    // Told once per pack entry built (the environment excepted): the item
    // index counts from 0 against the total of the last parse.
    class CLoadingProgressHandler
    {
    public:
        virtual ~CLoadingProgressHandler() = default;
        virtual void OnLoadingProgress(int nItem, int nTotal) = 0;
    };

    // Objects by name, names compared as bytes.
    typedef std::map<std::string, Object*> ObjectNameMap;

    explicit Scene(IDirect3DDevice9* pDevice);
    // Deletes the registered objects, the materials, the cached textures,
    // the light set, the root and the occluders.
    ~Scene() override;

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Opens the pack through the main storage, parses it and keeps the message
    // under the name. Returns the number of images, materials, geometry
    // objects, cameras and lights it holds, which a loading screen counts
    // against; 0 when no source has the name. A pack that does not parse is
    // logged and kept with whatever was read.
    int ParseScenePack(const char* pszName);
    int GetPackItemCount() const { return m_nPackItemCount; }
    // The message parsed under that exact name, none when there is none.
    const ScenePack::Scene* FindParsedPack(const std::string& strName) const;
    // Hands the message over to the caller and forgets it.
    std::unique_ptr<ScenePack::Scene> TakeParsedPack(const std::string& strName);

    // Builds the pack's objects into the scene (parsing it first if needed),
    // with the pack's "<name>.textures" folder searched for textures meanwhile.
    void LoadScenePack(const char* pszName, CLoadingProgressHandler* pHandler);

    // Registers a built object under its name (a name already registered is
    // refused with a log line): billboard prefixes, the root adopts it when
    // it has no parent, geometry goes into the render queue (or becomes an
    // occluder), lights are enabled and numbered.
    void AddObject(Object* pObject);
    // Unregisters the object and takes its parts out of the render queue;
    // it stays in the tree and is not deleted: the caller owns it now.
    void RemoveObject(Object* pObject);
    // Takes the geometry object's parts out of the render queue only: it
    // stays registered and the scene still deletes it, but only its owner's
    // own pass draws it.
    void RemoveFromRenderQueue(GeomObject* pObject);
    // The geometry object registered under that exact name; none for any
    // other name or kind.
    GeomObject* GetGeomObject(const std::string& strName) const;
    // The object registered under that exact name, of any kind.
    Object* FindObject(const std::string& strName) const;
    const ObjectNameMap& GetObjectNameMap() const { return m_ObjectsByName; }

    // The lights' and materials' tunable values under the prefix ("Scene.").
    void BindTuning(TuningControl* pTuning, const std::string& strPrefix);
    void OnEffectUpdate(std::shared_ptr<Effect> pEffect) override;

    // The pack material of that exact name; none when there is none.
    Material* FindMaterial(const std::string& strName) const;
    const std::map<std::string, std::unique_ptr<Material>>& GetMaterials() const { return m_Materials; }
    MapTextureCache& GetTextureCache() { return m_TextureCache; }
    GeomObject* GetRootObject() const { return m_pRootObject.get(); }
    const std::vector<Light*>& GetLights() const { return m_Lights; }
    LightSet* GetLightSet() const { return m_pLightSet.get(); }
    OccluderSet* GetOccluderSet() const { return m_pOccluderSet.get(); }
    const std::vector<RenderQueueObjectPart*>& GetRenderQueue() const { return m_RenderQueue; }
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    D3DCOLOR GetAmbientColor() const { return m_dwAmbientColor; }

    // The camera the frame is seen through; may be none. The scenery
    // replaces it freely.
    Camera* GetCurrentCamera() const { return m_pCurrentCamera; }
    void SetCurrentCamera(Camera* pCamera) { m_pCurrentCamera = pCamera; }

    // Draws one frame (inside the device's scene): the tree brought up to
    // date, the current camera activated, this frame's occluder volumes and
    // device lights, then every part of the render queue in its sorted order
    // (opaque parts by vertex buffer and nearest first, then transparent ones
    // farthest first), but those a RenderSolid before it drew. The blend and
    // alpha-test states of the last part stay set.
    void Render();
    // Before the frame's farther layers: every opaque part that covers what
    // it draws (see RenderQueueObjectPart::DrawSolid), in the queue's order,
    // so that a layer drawn next at the farthest depth reaches only what
    // they leave of the background; the next Render draws the rest. The
    // picture is Render's alone: those parts neither blend with what lies
    // beneath nor let it through. Returns the number of parts drawn.
    int RenderSolid();

    // Tuning key text of a name: blanks and full stops become underscores.
    static std::string SanitizeTuningName(const std::string& strName);

protected:
    // The frame's camera, tree, occluder volumes and sort keys.
    void PrepareFrame();
    void BindLightTuning(const std::string& strPrefix, TuningControl* pTuning);
    void BindMaterialTuning(const std::string& strPrefix, TuningControl* pTuning);

    ObjectNameMap m_ObjectsByName; // owning
    std::unique_ptr<GeomObject> m_pRootObject;
    std::map<std::string, std::unique_ptr<Material>> m_Materials;
    std::vector<Light*> m_Lights; // not owned (they are in the object map)
    Camera* m_pCurrentCamera;     // not owned
    MapTextureCache m_TextureCache;
    IDirect3DDevice9* m_pDevice;  // not owned
    std::unique_ptr<LightSet> m_pLightSet;
    D3DCOLOR m_dwAmbientColor;
    std::unique_ptr<OccluderSet> m_pOccluderSet;
    std::vector<RenderQueueObjectPart*> m_RenderQueue; // not owned
    unsigned m_nSolidPass = 0;         // the last RenderSolid's number
    bool m_bSolidPassPending = false;  // its parts are left out of the next Render
    std::unordered_map<std::string, std::unique_ptr<ScenePack::Scene>> m_ParsedPacks;
    int m_nPackItemCount;
    TuningControl* m_pTuning; // not owned
    // Objects and materials built from a pack but left out (a duplicate
    // name, a refused registration, a replaced material): nothing refers to
    // them by name, but the tree or meshes may, so they live as long as the
    // scene.
    std::vector<std::unique_ptr<Object>> m_LeftOutObjects;
    std::vector<std::unique_ptr<Material>> m_ReplacedMaterials;
};
