// The screen geometry of the lens flares.
#include "Scenery/LensFlareGeometry.h"

#include <algorithm>
#include <cmath>

#include "Graphics/DeviceStateCache.h"

bool ProjectMatrixToScreen(IDirect3DDevice9* pDevice, const D3DXMATRIX& sunMatrix, ScreenVertex& out)
{
    D3DVIEWPORT9 viewport;
    if (!pDevice || FAILED(pDevice->GetViewport(&viewport)))
        return false;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &pCache->GetTransform(D3DTS_VIEW), &pCache->GetTransform(D3DTS_PROJECTION));
    const D3DXVECTOR3 vSun = GetMatrixTranslation(sunMatrix);
    D3DXVECTOR4 p;
    D3DXVec3Transform(&p, &vSun, &viewProjection);
    // A point in the eye's plane cannot be divided by w; x, y and z keep their old values.
    if (p.w == 0.0f)
    {
        out.rhw = 0.0f;
        return false;
    }
    const float w = 1.0f / p.w;
    const unsigned nHalfWidth = viewport.Width / 2, nHalfHeight = viewport.Height / 2;
    // Maps -1..1 to pixels; y is flipped because screen rows grow downwards. In a 1920 x 1080
    // viewport at the origin, (0.5, 0.5) lands on (1440, 270).
    out.x = (p.x * w + 1.0f) * nHalfWidth + viewport.X;
    out.y = (1.0f - p.y * w) * nHalfHeight + viewport.Y;
    out.z = std::min(p.z * w, viewport.MaxZ);
    out.rhw = w;
    // A point behind the eye has its vertex filled in all the same, so callers must look at this
    // result or at the sign of rhw.
    return w > 0.0f;
}

D3DXVECTOR3 GetMatrixTranslation(const D3DXMATRIX& m)
{
    return D3DXVECTOR3(m._41, m._42, m._43);
}

float ComputeFlareAngle(float fSunX, float fSunY, float fCentreX, float fCentreY)
{
    D3DXVECTOR2 d(fSunX - fCentreX, fSunY - fCentreY);
    const float fLength = D3DXVec2Length(&d);
    // A sun exactly on the centre leaves d at zero, and the angle comes out as pi / 2.
    if (fLength > 0.0f)
        d /= fLength;
    // Rounding can push a unit vector's part just past 1, where acos gives no number.
    const float a = std::acos(std::max(-1.0f, std::min(1.0f, -d.x)));
    if (d.y < 0.0f)
        return a > 0.0f ? D3DX_PI - a : -D3DX_PI - a;
    return a;
}

D3DXVECTOR2 ComputeFlareCentre(const D3DXVECTOR2& sun, const D3DXVECTOR2& mirror, float fPosition)
{
    return sun * (1.0f - fPosition) + mirror * fPosition;
}

float ComputeHideWeight(float fAngle, float fMinAngle, float fMaxAngle)
{
    const float fSpan = fMaxAngle - fMinAngle;
    if (!(std::fabs(fSpan) > 0.0f))
        return fAngle > fMinAngle ? 1.0f : 0.0f;
    // From 0.5 to 7 degrees, an angle of 3.75 gives 3.25 / 6.5 = 0.5. Both angles must be in the
    // same unit.
    return std::max(0.0f, std::min(1.0f, (fAngle - fMinAngle) / fSpan));
}

BYTE ComputeFlareAlpha(float fStrength, float fFlareAlpha)
{
    // The limit keeps the product within a byte; the cast then truncates, so 0.5 becomes 127.
    const float f = std::max(0.0f, std::min(1.0f, fStrength * fFlareAlpha));
    return static_cast<BYTE>(255.0f * f);
}
