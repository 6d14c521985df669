// Where the sky gradient hides the space box behind it. The gradient is a
// dome whose picture is opaque from its bottom edge up to some height (a
// height that changes round the compass); the space box is drawn before it,
// and whatever of the space box lies under an opaque texel is painted over
// whole. A software renderer pays for every one of those pixels, so the
// screen blocks that lie wholly under the opaque part are found each frame
// and the space box is drawn only round them (scissor rectangles).
//
// The rows are found from the gradient's own data: the dome's vertices
// (checked to be the dome this reads: a sphere band round the Z axis, u once
// round from +X toward +Y, v from the top edge to the bottom edge, linear in
// the height) and its picture's alpha. The test keeps a margin of more than a
// texel and of the dome's flat facets, so a row it calls hidden is hidden in
// every pixel: the picture stays the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <d3dx9math.h>

class GeomObject;

class SkyGradientCover
{
public:
    // From the gradient object: its first mesh and that mesh's diffuse
    // picture (32-bit with alpha, level 0). False, with the reason, when the
    // object is not a dome of that kind or its picture cannot be read: the
    // space box is then drawn everywhere.
    bool Init(const GeomObject& gradient, std::string* pProblem);

    // The same from plain data: dome vertices (local positions with their
    // u, v) and the picture's alpha, row by row from the top.
    struct DomeVertex
    {
        D3DXVECTOR3 position;
        float u, v;
    };
    bool Init(const std::vector<DomeVertex>& vertices, const std::vector<uint8_t>& alpha, int nWidth, int nHeight,
              std::string* pProblem);

    bool IsReady() const { return m_bReady; }

    // The rectangles of the viewport that may show the space box for a camera
    // (view x projection, the projection a plain perspective one) and the
    // dome's world matrix: the whole viewport, or the viewport less up to
    // nMaxRuns blocks of rows that lie wholly under the gradient's opaque
    // part, each over the columns all its rows hide there (whole rows where
    // the opaque part spans the view, the middle of them where it rises
    // toward the sun), the blocks that hide the most pixels. Each block costs
    // the space box's draws up to twice more (the rows above it and its two
    // sides). An empty list when everything is hidden; the whole viewport
    // when not ready. pHidden, when given, gets the rest: the blocks called
    // hidden, where the gradient is opaque in every pixel (so it may be drawn
    // there without a blend), at most nMaxRuns of them; with the visible
    // areas they tile the viewport once.
    std::vector<RECT> VisibleAreas(const D3DXMATRIX& viewProjection, const D3DXMATRIX& domeWorld, const RECT& viewport,
                                   int nMaxRuns, std::vector<RECT>* pHidden = nullptr) const;

private:
    // Whether the gradient is opaque, with the margins, where a ray from the
    // eye (dome space) in that direction meets the dome.
    bool Hidden(const D3DXVECTOR3& vEye, const D3DXVECTOR3& vDirection) const;

    bool m_bReady = false;
    float m_fRadius = 0.0f;
    float m_fLowElevation = 0.0f;  // radians, the dome's bottom edge (v = 1)
    float m_fHighElevation = 0.0f; // radians, its top edge (v = 0)
    // Per column of the picture: the highest elevation (radians) under which
    // the dome is opaque down to its bottom edge, the margins taken off and
    // the lowest of the neighbouring columns the filtering and the sampling
    // of the rows can reach.
    std::vector<float> m_OpaqueBelow;
};
