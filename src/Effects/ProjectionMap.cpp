// The projection map.
#include "Effects/ProjectionMap.h"

void* g_pProjector = nullptr;

void ProjectionMap::Update(float fTime, float fElapsed)
{
    // No projector is ever set, so the texture is sampled untransformed.
    Map::Update(fTime, fElapsed);
}
