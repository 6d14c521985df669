// The scene's "Object" geometry: the light maps of its materials tiled by
// two tuning values that can be changed live.
#include "VellumarApp.h"

#include <regex>
#include <set>

#include "Effects/Material.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Utils/Log.h"

namespace
{
const char kTileXKey[] = "LightmapsTexCoord.TileX";
const char kTileYKey[] = "LightmapsTexCoord.TileY";

// A fixed light-map animation: no rotation, no scrolling, only the tiling.
void TileLightMap(Material* pMaterial, float fTileX, float fTileY)
{
    Map* pLightMap = pMaterial->GetMap(kSlotLight);
    if (pLightMap == nullptr)
        return;
    const float params[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, fTileX, fTileY};
    pLightMap->SetUVAnimation(params, 0.0);
}
} // namespace

void CVellumarApp::InitObjects()
{
    // Each material once, however many meshes share it.
    std::set<Material*> materials;
    int nObjects = 0;
    if (m_pMainScene != nullptr)
    {
        const std::regex objectName("Object.*");
        for (const auto& entry : m_pMainScene->GetObjectNameMap())
        {
            if (entry.second->GetType() != Object::kGeomObject || !std::regex_match(entry.first, objectName))
                continue;
            ++nObjects;
            for (Mesh* pMesh : static_cast<GeomObject*>(entry.second)->GetMeshes())
            {
                if (pMesh != nullptr && pMesh->GetMaterial() != nullptr)
                    materials.insert(pMesh->GetMaterial());
            }
        }
    }

    if (nObjects == 0)
        LogPrintf(&g_Log, "No object \"Object*\" in the scene: no light maps to tile\n");

    m_Tuning.DefineValue(kTileXKey, 1.0f);
    m_Tuning.DefineValue(kTileYKey, 1.0f);
    for (Material* pMaterial : materials)
        m_Tuning.Bind2(kTileXKey, kTileYKey, [pMaterial](float x, float y) { TileLightMap(pMaterial, x, y); });
}
