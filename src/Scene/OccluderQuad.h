// One occluder quad: four corners, the geometry object it was made from, and
// five planes. A stored quad has its corners in the owner's local space and
// zero planes; an occluder volume has world-space corners and the planes of
// the region hidden behind the quad (values not above 0 inside).
#pragma once

#include <d3dx9math.h>

class GeomObject;

struct OccluderQuad
{
    D3DXVECTOR3 corners[4];
    GeomObject* pOwner; // not owned
    D3DXPLANE planes[5];

    // Inside the volume: not above 0 for all five planes.
    bool Contains(const D3DXVECTOR3& point) const;
};
