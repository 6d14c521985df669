// The moon's halo: the glow post effect set up over the moon. The moon is
// drawn into the glow's own small target, blurred and added onto the frame;
// the sky-layer pass in glow mode draws it a second time into that target
// with the sky's far-plane-free projection, so a moon beyond the camera's far
// plane still glows.
#pragma once

#include <functional>

#include <d3d9.h>

class Glow;
class GlowSource;
class TuningControl;

// Target size and blur size from "Glow.Width", "Glow.Height" and
// "Glow.BlurSize" (1024 when missing, truncated), the blur over the target,
// the moon as the source (it may be none), the sky layers' glow pass as the
// callback and the glow's own "Glow" keys. True when the glow is ready; a
// target or blur that cannot be made leaves it off, silently.
bool SetUpMoonGlow(Glow& glow, IDirect3DDevice9* pDevice, TuningControl& tuning, GlowSource* pMoon,
                   std::function<void()> fnDrawSkyLayersForGlow);
