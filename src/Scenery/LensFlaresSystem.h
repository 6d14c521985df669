// The lens flares: when the sun is on screen and not hidden behind scenery, a
// row of flares is added onto the frame along the line from the sun through
// the screen centre. Whether the sun is hidden is counted every frame with an
// occlusion query on the sun's screen point, and the flares fade in and out
// (LensFlareFade). A device without occlusion queries draws the flares at the
// sun's depth with the depth test on instead, so scenery in front still hides
// them.
//
// Files of the class:
//   LensFlaresSystem.cpp        construction, flares, tuning, the frame
//   LensFlaresVisibility.cpp    the occlusion query (read a frame late by
//                               LensFlareSunQuery) and the fade
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Scenery/LensFlare.h"
#include "Scenery/LensFlareFade.h"
#include "Scenery/LensFlareSunQuery.h"
#include "Scenery/ScreenVertex.h"

class Camera;
class CTimer;
class TuningControl;

class LensFlaresSystem
{
public:
    enum
    {
        kShippedFlareCount = 9,
        kShippedFlareEdge = 256,
    };

    // The sun's place is the translation row of the matrix, taken once. No
    // global timer means the frame timer.
    LensFlaresSystem(IDirect3DDevice9* pDevice, const D3DXMATRIX& sunMatrix, CTimer* pGlobalTimer = nullptr);
    ~LensFlaresSystem();

    LensFlaresSystem(const LensFlaresSystem&) = delete;
    LensFlaresSystem& operator=(const LensFlaresSystem&) = delete;

    // The player's set-up for the sun's world matrix: the nine "Flare01.jpg"
    // to "Flare09.jpg" at 0.1 steps, sizes scaled by back-buffer height /
    // 1440, every key under "LensFlares.". None without a sun.
    static std::unique_ptr<LensFlaresSystem> CreateForSun(IDirect3DDevice9* pDevice, const D3DXMATRIX* pSunMatrix,
                                                          unsigned nBackBufferHeight, TuningControl& tuning);

    // The index of the new flare (size 0 until the tuning sets it).
    int AddFlare(const std::string& strTextureFile, int nEdge, float fPosition);
    void BindTuning(float fSizeScale, const std::string& strPrefix, TuningControl& tuning);
    // Per frame, after the scene, with its current camera.
    void Render(Camera* pCamera);
    // Counts the sun's point against what the frame has drawn and steps the
    // fade; 0 when the query cannot be made.
    float GetSunVisibility(const ScreenVertex& sun);

    void SetFadeTimes(float fHideTime, float fShowTime) { m_Fade.SetTimes(fHideTime, fShowTime); }
    // Degrees in, radians kept.
    void SetHideAngles(float fMinDegrees, float fMaxDegrees);
    void SetShowDebugInfo(bool bShow) { m_bShowDebugInfo = bShow; }

    // Reads a query's pixel count, asking again until it answers or the wait
    // is over. False when it did not answer in time; a read error counts as
    // an answer of 0 pixels.
    static bool ReadQueryResult(IDirect3DQuery9* pQuery, DWORD dwWaitMs, DWORD& dwPixels);

    D3DXMATRIX m_SunMatrix;
    unsigned m_nCentreX;
    unsigned m_nCentreY;
    std::vector<std::unique_ptr<LensFlare>> m_Flares;
    LensFlareFade m_Fade;
    bool m_bAlphaFromColour;
    IDirect3DDevice9* m_pDevice;
    float m_fHideAngleMin; // radians
    float m_fHideAngleMax;
    bool m_bShowDebugInfo;
    // The device has no occlusion queries: the depth test alone hides the flares.
    bool m_bDepthTestOnly;
    // The sun's pixel count, answered a frame late.
    LensFlareSunQuery m_SunQuery;
    ScreenVertex m_SunVertex;

private:
    // The point the query counts: it leaves the picture as it is.
    void DrawSunPoint(const ScreenVertex& sun);
};
