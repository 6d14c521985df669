// The far-plane-free projection of the sky.
#include "Scenery/SkyProjection.h"

// Copies the camera's projection, rewrites its two depth terms, then applies the optional glow
// matrix after the projection.
D3DXMATRIX MakeSkyProjection(const D3DXMATRIX& cameraProjection, float fDepth, const D3DXMATRIX* pGlowScreenArea)
{
    D3DXMATRIX m = cameraProjection;
    m._33 = 0.0f;
    m._43 = fDepth;
    if (pGlowScreenArea)
        D3DXMatrixMultiply(&m, &m, pGlowScreenArea);
    return m;
}
