// The screen geometry of the lens flares: where the sun lands on the screen,
// the flare line through the centre, the flares' turn and strength.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

#include "Scenery/ScreenVertex.h"

// The sun's place (the matrix's translation row) through the state cache's
// VIEW x PROJECTION and the device's viewport, into the vertex's x, y, z and
// rhw (z limited to the viewport's maximum). False when the point is not in
// front of the eye (rhw is then not above 0, and 0 for a point in the eye's
// plane): its screen place means nothing. False too when the viewport cannot
// be read (the vertex is kept).
bool ProjectMatrixToScreen(IDirect3DDevice9* pDevice, const D3DXMATRIX& sunMatrix, ScreenVertex& out);

// The matrix's translation row (_41, _42, _43).
D3DXVECTOR3 GetMatrixTranslation(const D3DXMATRIX& m);

// The turn of the flares (radians): the direction from the screen centre to
// the sun, measured from the negative x axis, in (-pi, pi].
float ComputeFlareAngle(float fSunX, float fSunY, float fCentreX, float fCentreY);

// A flare's centre on the line from the sun (position 0) to the mirror point
// (position 1).
D3DXVECTOR2 ComputeFlareCentre(const D3DXVECTOR2& sun, const D3DXVECTOR2& mirror, float fPosition);

// How strong the flares are for the angle between the view and the sun:
// 0 at the minimum angle, 1 from the maximum on. With both angles equal it
// is 1 above them and 0 at or below them.
float ComputeHideWeight(float fAngle, float fMinAngle, float fMaxAngle);

// The square's alpha byte for the strength A and the flare's alpha.
BYTE ComputeFlareAlpha(float fStrength, float fFlareAlpha);
