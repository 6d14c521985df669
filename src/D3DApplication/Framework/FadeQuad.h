// Covering the whole screen with one colour: the fade to and from black
// around camera changes and at the start of a run.
#pragma once

#include <windows.h>
#include <d3d9.h>

// Colour as r, g, b, a floats; the quad's alpha blends it over the frame.
// All states go through the device-state cache under a pushed level.
void DrawFadeQuad(IDirect3DDevice9* pDevice, const float color[4], UINT nWidth, UINT nHeight);

// The colour as ARGB bytes, each float x 255 truncated.
D3DCOLOR PackFadeColor(const float color[4]);
