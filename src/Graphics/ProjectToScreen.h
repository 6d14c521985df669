// World point to viewport pixels through the cached VIEW and PROJECTION.
#pragma once

#include <d3dx9math.h>

// x and y in pixels from the viewport's top-left corner; z is the clip-space
// z, not divided by w.
D3DXVECTOR3 ProjectToScreen(const D3DXVECTOR3& point);
