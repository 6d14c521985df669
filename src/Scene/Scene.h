// One drawable world built from scene packs. So far it reads packs: the
// parsed messages wait here, by pack name, until the loader builds objects
// from them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ScenePack
{
class Scene;
}

struct IDirect3DDevice9;
class Object;
class Camera;

class Scene
{
public:
    // Told once per unit of loading work, in the units a pack's step count
    // is given in.
    class CLoadingProgressHandler
    {
    public:
        virtual ~CLoadingProgressHandler() = default;
        virtual void LoadingStep(int nStep, int nTotal) = 0;
    };

    // Objects by name, names compared as bytes (not owned here).
    typedef std::map<std::string, Object*> ObjectNameMap;

    explicit Scene(IDirect3DDevice9* pDevice);
    virtual ~Scene();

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

    // Takes the object and enters it under its name.
    void AddObject(std::unique_ptr<Object> pObject);
    const ObjectNameMap& GetObjectNameMap() const { return m_ObjectsByName; }
    // The object of exactly that name; none when there is none.
    Object* FindObject(const std::string& strName) const;
    // The camera the frame is seen through; may be none.
    Camera* GetCurrentCamera() const { return m_pCurrentCamera; }
    void SetCurrentCamera(Camera* pCamera) { m_pCurrentCamera = pCamera; }

protected:
    IDirect3DDevice9* m_pDevice;
    std::unordered_map<std::string, std::unique_ptr<ScenePack::Scene>> m_ParsedPacks;
    int m_nPackItemCount;
    std::vector<std::unique_ptr<Object>> m_Objects;
    ObjectNameMap m_ObjectsByName;
    Camera* m_pCurrentCamera;
};
