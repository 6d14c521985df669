/*
 * Multiplies the point by VIEW, then PROJECTION, and scales x / w and y / w to the viewport, whose
 * size stays zero without a device.
 */
#include "Graphics/ProjectToScreen.h"

#include "Graphics/DeviceStateCache.h"

D3DXVECTOR3 ProjectToScreen(const D3DXVECTOR3& point)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    D3DVIEWPORT9 viewport = {};
    if (pCache->GetDevice())
        pCache->GetDevice()->GetViewport(&viewport);
    const D3DXMATRIX viewProjection = pCache->GetTransform(D3DTS_VIEW) * pCache->GetTransform(D3DTS_PROJECTION);
    D3DXVECTOR4 clip;
    const D3DXVECTOR4 position(point.x, point.y, point.z, 1.0f);
    D3DXVec4Transform(&clip, &position, &viewProjection);
    // On 800 x 600, x / w = y / w = 0.5 gives (600, 150).
    return D3DXVECTOR3((clip.x / clip.w * 0.5f + 0.5f) * viewport.Width,
                       (0.5f - clip.y / clip.w * 0.5f) * viewport.Height, clip.z);
}
