// Stands in for IDirect3DDevice9::GetFrontBufferData where the driver hands
// back a black picture although the screen shows the frame (Wine on a
// software OpenGL keeps nothing in the front buffer after a swap): reads the
// monitor's pixels from the screen through GDI instead.
#pragma once

#include <d3d9.h>

// True when every pixel of the A8R8G8B8 surface has zero colour, or when it
// cannot be read.
bool IsSurfaceBlack(IDirect3DSurface9* pSurface);

// Copies the screen rectangle of the adapter's monitor into the A8R8G8B8
// surface (same size as the monitor's display mode), alpha opaque.
HRESULT CaptureAdapterScreenWithGdi(IDirect3D9* pD3D, UINT nAdapter, IDirect3DSurface9* pSurface);
