// The moon's halo: the glow post effect set up over the moon. The moon is
// drawn into the glow's own small target, blurred and added onto the frame;
// the sky-layer pass in glow mode draws it a second time into that target
// with the sky's far-plane-free projection, so a moon beyond the camera's far
// plane still glows.
#pragma once

#include <functional>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Graphics/Glow.h"

class GeomObject;
class GlowSource;
class TuningControl;

// Target size and blur size from "Glow.Width", "Glow.Height" and
// "Glow.BlurSize" (1024 when missing, truncated), the blur over the target,
// the moon as the source (it may be none), the sky layers' glow pass as the
// callback and the glow's own "Glow" keys. True when the glow is ready; a
// target or blur that cannot be made leaves it off, silently.
bool SetUpMoonGlow(Glow& glow, IDirect3DDevice9* pDevice, TuningControl& tuning, GlowSource* pMoon,
                   std::function<void()> fnDrawSkyLayersForGlow);

// Whether a box (world corners lo, hi) can add anything to the glow of this
// frame: the glow's target covers at most the viewport widened by the margins
// (fractions of the viewport: the glow rectangle's widening), and the blur
// spreads nothing beyond the target. So a box wholly beyond one side of the
// view widened so, or wholly behind the eye, leaves the target black and the
// glow adds nothing. Conservative: true when in doubt (an empty box too).
bool GlowBoxCanShow(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, const D3DXMATRIX& viewProjection,
                    const Glow::Rect& margins);

// The same for the moon with its geometry children, seen through view x
// projection, with the glow's margins (none when the glow covers the whole
// viewport). The glow's render-to-texture work, its blur passes (each makes a
// software renderer finish the frame so far) and its adds are worth skipping
// while this is false; the frame the moon comes back the glow is drawn whole
// again, as it is drawn fresh every frame.
bool MoonGlowCanShow(const Glow& glow, const GeomObject& moon, const D3DXMATRIX& viewProjection);
