// The moon's halo set up on the glow post effect.
#include "Scenery/MoonGlow.h"

#include <memory>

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
