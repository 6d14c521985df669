// The moon's halo set up on the glow post effect.
#include "Scenery/MoonGlow.h"

#include <memory>

#include "Scene/GeomObject.h"

#include "Graphics/Glow.h"
#include "Graphics/RandomBlur.h"
#include "Utils/TuningControl.h"

bool SetUpMoonGlow(Glow& glow, IDirect3DDevice9* pDevice, TuningControl& tuning, GlowSource* pMoon,
                   std::function<void()> fnDrawSkyLayersForGlow)
{
    const int nBlurSize = static_cast<int>(*tuning.DefineValue("Glow.BlurSize", 1024.0f));
    const int nWidth = static_cast<int>(*tuning.DefineValue("Glow.Width", 1024.0f));
    const int nHeight = static_cast<int>(*tuning.DefineValue("Glow.Height", 1024.0f));
    glow.SetReady(false);
    if (nWidth <= 0 || nHeight <= 0 || !pDevice)
        return false;

    CRenderToTexture& target = glow.GetRenderTarget();
    if (FAILED(target.Init(pDevice, true, (UINT)nWidth, (UINT)nHeight)))
        return false;
    if (!target.GetTexture())
        target.CreateTexture();
    glow.SetBlur(std::unique_ptr<CRandomBlur>(new CRandomBlur(pDevice, target.GetTexture(), nBlurSize, nBlurSize)));
    if (!target.GetTexture() || !glow.GetBlur()->IsValid())
        return false;
    glow.SetReady(true);

    glow.AddGlowObject(pMoon);
    if (fnDrawSkyLayersForGlow)
        glow.AddCallback(std::move(fnDrawSkyLayersForGlow));
    glow.BindTuning(tuning, "Glow");
    return true;
}

namespace
{
// A hair beyond the margins, for the rounding of the glow rectangle's pixels.
const float kMarginSlack = 0.01f;
} // namespace

bool GlowBoxCanShow(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, const D3DXMATRIX& viewProjection,
                    const Glow::Rect& margins)
{
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
        return true;
    // Clip space: the view widened by the margins is -(1 + 2 left) w <= x <=
    // (1 + 2 right) w, -(1 + 2 bottom) w <= y <= (1 + 2 top) w (y runs up);
    // the eye's side is w > 0. Each is a half-space of the world: a box with
    // all its corners outside one of them is outside all of the view.
    const float fLeft = 1.0f + 2.0f * (margins.fLeft + kMarginSlack);
    const float fRight = 1.0f + 2.0f * (margins.fRight + kMarginSlack);
    const float fTop = 1.0f + 2.0f * (margins.fTop + kMarginSlack);
    const float fBottom = 1.0f + 2.0f * (margins.fBottom + kMarginSlack);
    enum
    {
        kLeft = 1,
        kRight = 2,
        kBelow = 4,
        kAbove = 8,
        kBehind = 16
    };
    unsigned nOutsideAll = kLeft | kRight | kBelow | kAbove | kBehind;
    for (int i = 0; i < 8; ++i)
    {
        const D3DXVECTOR3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        D3DXVECTOR4 h;
        D3DXVec3Transform(&h, &corner, &viewProjection);
        unsigned nOutside = 0;
        if (h.x < -fLeft * h.w)
            nOutside |= kLeft;
        if (h.x > fRight * h.w)
            nOutside |= kRight;
        if (h.y < -fBottom * h.w)
            nOutside |= kBelow;
        if (h.y > fTop * h.w)
            nOutside |= kAbove;
        if (h.w <= 0.0f)
            nOutside |= kBehind;
        nOutsideAll &= nOutside;
    }
    return nOutsideAll == 0;
}

bool MoonGlowCanShow(const Glow& glow, const GeomObject& moon, const D3DXMATRIX& viewProjection)
{
    float lo[3], hi[3];
    moon.GetBoundingBoxMin(lo, true);
    moon.GetBoundingBoxMax(hi, true);
    const Glow::Rect margins =
        glow.GetUseTextureSpaceOptimization() ? glow.GetViewportExtents() : Glow::Rect{0.0f, 0.0f, 0.0f, 0.0f};
    return GlowBoxCanShow(D3DXVECTOR3(lo), D3DXVECTOR3(hi), viewProjection, margins);
}
