// The projection map: a diffuse texture projected onto the scene from the
// projector's point of view.
#pragma once

#include "Effects/DiffuseMap.h"

class ProjectionMap : public DiffuseMap
{
public:
    void Update(float fTime = 0.0f, float fElapsed = 0.0f) override;
    int GetMapId() const override { return ID_Projection; }

    float m_fProjectionWidth = 1024.0f;
    float m_fProjectionHeight = 768.0f;
};

// The projector the projection map follows; none is ever set.
extern void* g_pProjector;
