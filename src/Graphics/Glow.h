// The glow post effect: chosen objects (the glow sources) are drawn into a
// render target of the glow's own, that target is blurred, and the blurred
// picture is added onto the frame over the screen area the sources cover, so
// bright objects get a halo. Only that area is rendered: the projection is
// zoomed so that the sources' screen rectangle, widened by tunable margins,
// fills the whole target.
//
// The owner initialises the render target, gives the glow its blur, sets the
// ready flag, adds sources and callbacks, binds the tuning values and calls
// Render once per frame after the scene.
//
// Files:
//   Glow.cpp        construction, settings, the blur-settings mapping, tuning keys
//   GlowRender.cpp  the per-frame rendering
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Graphics/RandomBlur.h"
#include "Graphics/RenderToTexture.h"

class GlowSource;
class TuningControl;

class Glow
{
public:
    // What one frame's blur is asked to do.
    struct BlurSettings
    {
        int nPasses;
        int nTaps;
        float fDisplacement;
    };

    // The screen rectangle in fractions of the viewport.
    struct Rect
    {
        float fLeft, fTop, fRight, fBottom;
    };

    Glow();
    ~Glow();

    Glow(const Glow&) = delete;
    Glow& operator=(const Glow&) = delete;

    // One frame: leaves the device states, the projection and the viewport
    // as it found them. Runs inside the device's BeginScene/EndScene.
    void Render();

    // Defines the missing keys under the prefix with their defaults and binds
    // them; each binding runs once at once. ".ModulateFactor" writes into the
    // blur, so the blur should be set first.
    void BindTuning(TuningControl& tuning, const std::string& strPrefix);

    void SetTotalBlur(float fValue) { m_nTotalBlur = static_cast<int>(fValue); }
    void SetNumAdds(float fValue) { m_nNumAdds = static_cast<int>(fValue); }
    void SetUseAdvancedSettings(bool bUse) { m_bUseAdvancedSettings = bUse; }
    void SetAdvancedSettings(float fDisplacement, int nIterations, int nSteps);
    void SetViewportExtents(float fLeft, float fTop, float fRight, float fBottom);
    void SetUseTextureSpaceOptimization(bool bUse) { m_bUseTextureSpaceOptimization = bUse; }
    void SetDrawSource(bool bDraw) { m_bDrawSource = bDraw; }

    // The blur of one frame from the current settings and the blur presets.
    BlurSettings ComputeBlurSettings() const;

    // The glow rectangle for a viewport of that size: the sources' screen
    // extent (or the whole viewport), widened by the extents when the
    // texture-space optimisation is on. False when it is empty: no source is
    // on screen, or the widened rectangle has no area.
    bool ComputeRect(float fViewportWidth, float fViewportHeight, Rect& rect);

    // Sources (not owned; null entries are skipped) and callbacks, run in
    // order while the target is bound.
    void AddGlowObject(GlowSource* pObject) { m_GlowObjects.push_back(pObject); }
    std::vector<GlowSource*>& GetGlowObjects() { return m_GlowObjects; }
    void AddCallback(std::function<void()> fnCallback) { m_Callbacks.push_back(std::move(fnCallback)); }

    CRenderToTexture& GetRenderTarget() { return m_RenderTarget; }
    // Lets the target, the blur and their hold on the device go while the
    // device still exists; the glow is then not ready until set up again.
    void ReleaseDeviceObjects();
    // The glow takes the blur, freeing any earlier one.
    void SetBlur(std::unique_ptr<CRandomBlur> pBlur) { m_pBlur = std::move(pBlur); }
    CRandomBlur* GetBlur() const { return m_pBlur.get(); }
    void SetReady(bool bReady) { m_bReady = bReady; }
    bool IsReady() const { return m_bReady; }

    // Maps the glow rectangle onto the whole target; the callbacks multiply
    // it into their own projections.
    const D3DXMATRIX& GetTargetTransform() const { return m_TargetTransform; }
    IDirect3DTexture9* GetBlurredTexture() const { return m_pBlurredTexture; }

    int GetTotalBlur() const { return m_nTotalBlur; }
    int GetNumAdds() const { return m_nNumAdds; }
    bool GetUseAdvancedSettings() const { return m_bUseAdvancedSettings; }
    float GetDisplacement() const { return m_fDisplacement; }
    int GetIterations() const { return m_nIterations; }
    int GetSteps() const { return m_nSteps; }
    Rect GetViewportExtents() const { return Rect{m_fExtentLeft, m_fExtentTop, m_fExtentRight, m_fExtentBottom}; }
    bool GetUseTextureSpaceOptimization() const { return m_bUseTextureSpaceOptimization; }
    bool GetDrawSource() const { return m_bDrawSource; }

private:
    void DrawSources(IDirect3DDevice9* pDevice);

    std::vector<GlowSource*> m_GlowObjects;
    CRenderToTexture m_RenderTarget;
    std::unique_ptr<CRandomBlur> m_pBlur;
    bool m_bReady;
    int m_nTotalBlur;
    int m_nNumAdds;
    bool m_bUseAdvancedSettings;
    float m_fDisplacement;
    int m_nIterations;
    int m_nSteps;
    bool m_bDrawSource;
    IDirect3DTexture9* m_pBlurredTexture; // not owned
    std::vector<std::function<void()>> m_Callbacks;
    float m_fExtentLeft;
    float m_fExtentTop;
    float m_fExtentRight;
    float m_fExtentBottom;
    bool m_bUseTextureSpaceOptimization;
    D3DXMATRIX m_TargetTransform;
};
