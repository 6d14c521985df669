// The glow's settings: construction, the mapping from one "total blur"
// number to the blur's passes, taps and displacement, the glow rectangle and
// the tuning keys.
#include "Graphics/Glow.h"

#include <algorithm>
#include <cfloat>

#include "Graphics/GlowSource.h"
#include "Utils/TuningControl.h"

namespace
{

// The blur displacement when the total blur asks for little.
const float kMinimumDisplacement = 0.000001f;

} // namespace

// Every setting starts at zero or off except the texture-space optimisation. With zero adds Render
// puts no blurred picture on the frame, until SetNumAdds or BindTuning supplies a count.
Glow::Glow()
    : m_bReady(false),
      m_nTotalBlur(0),
      m_nNumAdds(0),
      m_bUseAdvancedSettings(false),
      m_fDisplacement(0.0f),
      m_nIterations(0),
      m_nSteps(0),
      m_bDrawSource(false),
      m_pBlurredTexture(nullptr),
      m_fExtentLeft(0.0f),
      m_fExtentTop(0.0f),
      m_fExtentRight(0.0f),
      m_fExtentBottom(0.0f),
      m_bUseTextureSpaceOptimization(true)
{
    // Gives GetTargetTransform a usable value before the first Render has computed a zoom.
    D3DXMatrixIdentity(&m_TargetTransform);
}

Glow::~Glow() = default;

void Glow::ReleaseDeviceObjects()
{
    // The blurred texture is only borrowed from the blur, so the pointer is dropped before the
    // blur is freed. The blur in turn was handed the target's texture as its source and goes
    // before the target. Settings, sources and callbacks stay.
    m_pBlurredTexture = nullptr;
    m_pBlur.reset();
    m_RenderTarget.ReleaseDevice();
    m_bReady = false;
}

// The values are stored as given and take effect only while the advanced flag is on;
// ComputeBlurSettings raises negative counts to 0.
void Glow::SetAdvancedSettings(float fDisplacement, int nIterations, int nSteps)
{
    m_fDisplacement = fDisplacement;
    m_nIterations = nIterations;
    m_nSteps = nSteps;
}

// Margins are fractions of the viewport: 0.1 on the left of an 800-pixel-wide one adds 80 pixels.
// ComputeRect ignores them while the optimisation is off.
void Glow::SetViewportExtents(float fLeft, float fTop, float fRight, float fBottom)
{
    m_fExtentLeft = fLeft;
    m_fExtentTop = fTop;
    m_fExtentRight = fRight;
    m_fExtentBottom = fBottom;
}

Glow::BlurSettings Glow::ComputeBlurSettings() const
{
    if (m_bUseAdvancedSettings)
        return BlurSettings{std::max(0, m_nIterations), std::max(0, m_nSteps), m_fDisplacement};

    const CRandomBlur::Presets& presets = CRandomBlur::GetPresets();
    const int nTotal = m_nTotalBlur;
    if (nTotal <= 0)
        return BlurSettings{0, 0, 0.0f};
    const float fTotal = static_cast<float>(nTotal);
    if (fTotal < presets.fThreshold)
    {
        // Below the threshold the passes and taps grow with the total; the
        // displacement stays at its least.
        const float fPerLevel = 1.0f / presets.fThreshold;
        // The casts round down. With a threshold of 8, 4 full passes and 8 full taps, a total of 3
        // gives 4 * 3 / 8 = 1.5, so 1 pass, and 3 taps.
        return BlurSettings{static_cast<int>(static_cast<float>(presets.nFullPasses) * fTotal * fPerLevel),
                            static_cast<int>(static_cast<float>(presets.nFullTaps) * fTotal * fPerLevel),
                            kMinimumDisplacement};
    }
    // From the threshold on, passes and taps are at their full counts and only the displacement
    // grows, starting from the same minimum, so it does not jump there.
    return BlurSettings{presets.nFullPasses, presets.nFullTaps,
                        (fTotal - presets.fThreshold) * presets.fDisplacementPerLevel + kMinimumDisplacement};
}

// Render divides by the rectangle's width and height, so it may use the result only when this
// returns true.
bool Glow::ComputeRect(float fViewportWidth, float fViewportHeight, Rect& rect)
{
    rect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
    if (m_bUseTextureSpaceOptimization && !m_GlowObjects.empty())
    {
        float fMinX = FLT_MAX, fMinY = FLT_MAX;
        float fMaxX = FLT_MIN, fMaxY = FLT_MIN;
        for (GlowSource* pObject : m_GlowObjects)
        {
            if (!pObject)
                continue;
            // Each source gets fresh bounds. One that is out of view leaves them as they are, and
            // merging those starting values changes neither the minima nor the maxima.
            float fObjectMinX = FLT_MAX, fObjectMinY = FLT_MAX;
            float fObjectMaxX = FLT_MIN, fObjectMaxY = FLT_MIN;
            pObject->ProjectToScreen(fObjectMinX, fObjectMinY, fObjectMaxX, fObjectMaxY);
            fMinX = std::min(fMinX, fObjectMinX);
            fMinY = std::min(fMinY, fObjectMinY);
            fMaxX = std::max(fMaxX, fObjectMaxX);
            fMaxY = std::max(fMaxY, fObjectMaxY);
        }
        // Nothing on screen leaves the bounds at their starting values: there
        // is nothing to glow, and those values would not fit a pixel rectangle.
        if (fMinX > fMaxX || fMinY > fMaxY)
            return false;
        // In an 800-pixel-wide viewport a source from 200 to 400 gives 0.25 to 0.5; margins of 0.1
        // then widen it to 0.15 to 0.6.
        rect = Rect{fMinX / fViewportWidth, fMinY / fViewportHeight, fMaxX / fViewportWidth, fMaxY / fViewportHeight};
    }
    // This also widens the whole viewport when there are no sources, so the rectangle may reach
    // below 0 or above 1.
    if (m_bUseTextureSpaceOptimization)
    {
        rect.fLeft -= m_fExtentLeft;
        rect.fTop -= m_fExtentTop;
        rect.fRight += m_fExtentRight;
        rect.fBottom += m_fExtentBottom;
    }
    // A rectangle without area cannot be stretched over the target.
    return rect.fRight > rect.fLeft && rect.fBottom > rect.fTop;
}

// The callbacks capture this glow, so it must still exist whenever the tuning runs one.
void Glow::BindTuning(TuningControl& tuning, const std::string& strPrefix)
{
    // The default comes before the binding, which runs at once and would otherwise create the key
    // as 0.
    tuning.DefineValue(strPrefix + ".TotalBlur", 10.0f);
    tuning.Bind1(strPrefix + ".TotalBlur", [this](float v) { SetTotalBlur(v); });

    tuning.DefineValue(strPrefix + ".NumAdds", 3.0f);
    tuning.Bind1(strPrefix + ".NumAdds", [this](float v) { SetNumAdds(v); });

    // Keys without a default are created as 0 by their binding.
    tuning.Bind1(strPrefix + ".UseAdvancedSettings", [this](float v) { SetUseAdvancedSettings(v != 0.0f); });
    // The three values share one callback because SetAdvancedSettings replaces them together; the
    // counts lose their fractions.
    tuning.Bind3(strPrefix + ".Disp", strPrefix + ".IterNum", strPrefix + ".StepNum",
                 [this](float fDisp, float fIterations, float fSteps) {
                     SetAdvancedSettings(fDisp, static_cast<int>(fIterations), static_cast<int>(fSteps));
                 });

    const char* const kExtentKeys[4] = {".ViewportExtents.Left", ".ViewportExtents.Top", ".ViewportExtents.Right",
                                        ".ViewportExtents.Bottom"};
    for (const char* pszKey : kExtentKeys)
        tuning.DefineValue(strPrefix + pszKey, 0.1f);
    tuning.Bind4(strPrefix + kExtentKeys[0], strPrefix + kExtentKeys[1], strPrefix + kExtentKeys[2],
                 strPrefix + kExtentKeys[3],
                 [this](float l, float t, float r, float b) { SetViewportExtents(l, t, r, b); });

    tuning.DefineValue(strPrefix + ".UseTextureSpaceOptimization", 1.0f);
    tuning.Bind1(strPrefix + ".UseTextureSpaceOptimization",
                 [this](float v) { SetUseTextureSpaceOptimization(v != 0.0f); });

    tuning.DefineValue(strPrefix + ".DrawSource", 0.0f);
    tuning.Bind1(strPrefix + ".DrawSource", [this](float v) { SetDrawSource(v > 0.5f); });

    tuning.DefineValue(strPrefix + ".ModulateFactor", 1.0f);
    tuning.Bind1(strPrefix + ".ModulateFactor", [this](float v) {
        // Without a blur the value is dropped, and a blur set later does not receive it until the
        // callback runs again.
        if (m_pBlur)
            m_pBlur->m_fModulateFactor = v;
    });
}
