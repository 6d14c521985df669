// Screen-space helpers shared by the overlays, post effects and the loading
// screen: the application stopwatch, textured rectangles in screen pixels,
// the display gamma ramp. Every state goes through the device-state cache.
#pragma once

#include <d3d9.h>

namespace DXUtil
{

enum TimerCommand
{
    TIMER_START = 1,
    TIMER_STOP = 2,
    TIMER_GETAPPTIME = 5,
};

// Start and stop return 0, the application time its seconds; any other
// command returns -1 and changes nothing.
float Timer(int command);

// A textured rectangle in pixels with a fixed state set, restored afterwards.
void DrawQuad(IDirect3DDevice9* pDevice, const RECT& rect, IDirect3DBaseTexture9* pTexture, BYTE alpha,
              DWORD dwSrcBlend, DWORD dwDestBlend, bool bAlphaBlend, D3DCOLOR vertexColor);
// DrawQuad blending by alpha, or adding when bAdditive.
void DrawSprite(IDirect3DDevice9* pDevice, const RECT& rect, IDirect3DBaseTexture9* pTexture, BYTE alpha,
                bool bAdditive, bool bAlphaBlend);
// The texture over (0, 0)-(width, height) from pooled buffers; leaves its
// states set (the desktop renderer draws nothing else).
void DrwaRect(IDirect3DDevice9* pDevice, UINT nWidth, UINT nHeight, IDirect3DBaseTexture9* pTexture);

// Gamma transfer curve: (saved ramp entry, factor) -> new entry.
typedef WORD (*GammaCurve)(WORD value, float factor);
// value x factor, truncated to 16 bits.
WORD LinearGammaCurve(WORD value, float factor);
// 65535 x (value / 65535) ^ (1 / factor).
WORD PowerGammaCurve(WORD value, float factor);

// Applies the curve to the ramp the device had on the first call, so that
// calls never build on each other. Entries 0 and 1 keep their saved values.
void SetGammaRamp(IDirect3DDevice9* pDevice, GammaCurve curve, float factor);
// The saved ramp, if one was taken (for restoring the display).
const D3DGAMMARAMP* GetSavedGammaRamp();

} // namespace DXUtil
