// Changes a test makes to a scene pack before a copy of the player loads it
// (the suite links the pack format's library).
#pragma once

#include <string>

#include "Scene/Scene.pb.h"

namespace ScenePackEdits
{
// Takes the geometry object of that name out of the scene, the others kept
// in their order. False when the scene has no such object.
inline bool RemoveGeomObject(ScenePack::Scene& scene, const std::string& name)
{
    auto* pObjects = scene.mutable_geomobject();
    for (int i = 0; i < pObjects->size(); ++i)
    {
        if (pObjects->Get(i).object().name() != name)
            continue;
        // Moved to the end, then dropped.
        for (int j = i; j + 1 < pObjects->size(); ++j)
            pObjects->SwapElements(j, j + 1);
        pObjects->RemoveLast();
        return true;
    }
    return false;
}
} // namespace ScenePackEdits
