// The render-queue part of one mesh of a geometry object. Transparent parts
// (their mesh's material has an alpha map) go in one group after every
// opaque one and are drawn farthest first; opaque parts are grouped by the
// pooled vertex buffer their mesh lives in (known from its format, usage and
// memory pool, so the group is fixed when the part is made: the same in the
// solid and the main pass and on every frame). Within its group a cut-out
// mesh (see Mesh::m_bCutOut) goes after the others, batched by material.
#pragma once

#include "Scene/RenderQueueObject.h"

class CDeviceStateCache;
class GeomObject;

class GeomObjectPart : public RenderQueueObjectPart
{
public:
    enum
    {
        kOpaqueGroup = 100000,
        kTransparentGroup = 200000,
    };

    GeomObjectPart(GeomObject* pOwner, unsigned nIndex);

    // Blend and alpha-test states for its kind, then the owner draws the mesh.
    void Draw() override;
    // The distance key only: the group was fixed when the part was made.
    void ComputeSortKeys() override;
    // Opaque parts only, with the blend and alpha-test states Draw sets; sets
    // the batch key from what the mesh's first pass was found to be.
    bool DrawSolid() override;

    GeomObject* m_pOwner; // not owned
    unsigned m_nIndex;
    bool m_bTransparent;

private:
    CDeviceStateCache* m_pStateCache = nullptr;
};
