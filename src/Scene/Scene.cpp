#include "Scene/Scene.h"

#include "Scene/Object.h"
#include "Scene/Scene.pb.h"

Scene::Scene(IDirect3DDevice9* pDevice)
    : m_pDevice(pDevice)
    , m_nPackItemCount(0)
    , m_pCurrentCamera(nullptr)
{
}

Scene::~Scene() = default;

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
    std::unique_ptr<ScenePack::Scene> pPack = std::move(it->second);
    m_ParsedPacks.erase(it);
    return pPack;
}

void Scene::AddObject(std::unique_ptr<Object> pObject)
{
    m_ObjectsByName[pObject->GetName()] = pObject.get();
    m_Objects.push_back(std::move(pObject));
}

Object* Scene::FindObject(const std::string& strName) const
{
    auto it = m_ObjectsByName.find(strName);
    return it == m_ObjectsByName.end() ? nullptr : it->second;
}
