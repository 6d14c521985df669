// The projection the sky is drawn with: the camera's own, changed so that
// nothing is cut off by the far plane. With _33 = 0 and _43 = d every point in
// front of the eye gets the depth d / (its view distance): a point nearer than
// d is clipped, and everything farther, however far, is drawn.
#pragma once

#include <d3dx9math.h>

// The sky layers' depth numerator and the skybox's (drawn after them, so a
// hair farther away).
const float kSkyLayersDepth = 0.999f;
const float kSkyboxDepth = 0.999999f;

// The camera's projection with the far plane taken out; in the glow pass the
// glow's screen-area matrix is multiplied in on the right.
D3DXMATRIX MakeSkyProjection(const D3DXMATRIX& cameraProjection, float fDepth,
                             const D3DXMATRIX* pGlowScreenArea = nullptr);
