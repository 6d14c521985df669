// The scene's backdrop: the two cloud layers and the skybox turning slowly
// about the vertical axis, and the two passes drawn before the landscape:
// the sky layers of the main scene (stars, falling star, sky gradient, moon)
// and the separate skybox scene. Both passes draw with a projection without a
// far limit and with fog off. The glow calls the sky-layer pass in glow mode,
// which draws the moon alone into the glow's target.
//
// The sky objects are drawn here, not by the scene's own pass: the gradient
// and the moon are shown only for their draw, the falling star's parts leave
// the render queue, the skybox lives in a scene of its own.
#pragma once

#include <memory>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Scenery/Sky/SkyGradientCover.h"

class CRotationModifier;
class GeomObject;
class Scene;
class StarrySky;
class TuningControl;

// The render-state overrides a sky object gets; 0 / -1 leave what was loaded.
struct SkyObjectOverrides
{
    bool bNoZWrite;
    bool bNoFog;
    int nAlphaBlend; // -1 as loaded, else off / on
    DWORD dwSrcBlend;  // 0: as loaded
    DWORD dwDestBlend; // 0: as loaded
};

// The overrides of "Skybox01", "Skygradient01" and "FallingStar01".
extern const SkyObjectOverrides kSkyboxOverrides;
extern const SkyObjectOverrides kSkyGradientOverrides;
extern const SkyObjectOverrides kFallingStarOverrides;

void ApplySkyObjectOverrides(GeomObject* pObject, const SkyObjectOverrides& overrides);

class SkyLayers
{
public:
    SkyLayers();
    ~SkyLayers();
    SkyLayers(const SkyLayers&) = delete;
    SkyLayers& operator=(const SkyLayers&) = delete;

    // The two cloud layers' rotations, bound to "Clouds.RotationSpeed01/02";
    // both are made and kept even when the layers are missing.
    void InitClouds(Scene& mainScene, TuningControl& tuning);
    // The skybox's rotation ("Skybox.RotationSpeed.Skybox01") and overrides;
    // a missing skybox is logged and then never drawn.
    void InitSkybox(Scene& skyboxScene, TuningControl& tuning);

    // Activates the main scene's camera and sets its projection without the
    // far plane; in glow mode with the glow's screen-area matrix on the right.
    void SetSkyProjection(Scene& mainScene, const D3DXMATRIX* pGlowScreenArea);
    // Ordinary mode (no glow matrix): stars, the falling star while it flies,
    // the sky gradient, the moon. Glow mode: the moon alone. The space box
    // behind the stars is left out of the screen rows the gradient's opaque
    // lower band hides, where the gradient is drawn without a blend (unless
    // the starry sky's switches say otherwise).
    void DrawSkyLayers(Scene& mainScene, StarrySky* pStarrySky, bool bGlowMode,
                       const D3DXMATRIX* pGlowScreenArea = nullptr);
    // Turns the skybox scene and draws the skybox behind the sky layers.
    void DrawSkybox(Scene& mainScene, Scene& skyboxScene);

    const std::vector<std::shared_ptr<CRotationModifier>>& GetModifiers() const { return m_Modifiers; }
    GeomObject* GetSkyGradient() const { return m_pSkyGradient; }
    GeomObject* GetFallingStar() const { return m_pFallingStar; }
    GeomObject* GetMoon() const { return m_pMoon; }
    GeomObject* GetSkybox() const { return m_pSkybox; }

private:
    std::shared_ptr<CRotationModifier> MakeRotation(TuningControl& tuning, const std::string& strKey);
    void LookUpSkyObjects(Scene& mainScene);
    // Where the space box can show this frame (see SkyGradientCover); false
    // when that is not known (no gradient, camera or readable gradient).
    // hidden gets the blocks the gradient's opaque band hides.
    bool SpaceAreas(Scene& mainScene, int nHiddenBlocks, std::vector<RECT>& areas, std::vector<RECT>& hidden);
    // The gradient blended in the areas and without a blend in the hidden
    // blocks (opaque there in every pixel), each a scissored draw.
    void DrawGradientIn(const std::vector<RECT>& areas, const std::vector<RECT>& hidden);

    // Every modifier made here, attached or not; they outlive the objects'
    // use of them.
    std::vector<std::shared_ptr<CRotationModifier>> m_Modifiers;
    bool m_bMoonLookedUp;
    bool m_bSkyboxLookedUp;
    bool m_bMissingSkyObjectsReported; // a missing gradient or falling star is logged once
    GeomObject* m_pMoon;        // not owned
    GeomObject* m_pSkyGradient; // not owned
    GeomObject* m_pFallingStar; // not owned
    GeomObject* m_pSkybox;      // not owned
    SkyGradientCover m_GradientCover;
    bool m_bGradientCoverTried = false;    // read from the gradient once
    bool m_bGradientCoverReported = false; // the first frame it hides rows is logged
};
