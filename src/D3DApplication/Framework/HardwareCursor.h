// The Windows cursor as the device's own cursor, for full-screen runs that
// show it.
#pragma once

#include <windows.h>
#include <d3d9.h>

// Converts the cursor's mask and colour bitmaps into an A8R8G8B8 surface
// (masked pixels transparent) and sets it with the cursor's hot spot.
HRESULT SetHardwareCursor(IDirect3DDevice9* pDevice, HCURSOR hCursor);

// The surface pixels of a cursor given as bottom-up 32-bit rows: the AND mask
// and the colour image, each width x height. A set mask bit gives 0
// (transparent), every other pixel the image colour with alpha 255. The
// result is top-down.
void ConvertCursorPixels(const DWORD* pMaskRows, const DWORD* pColorRows, UINT width, UINT height,
                         DWORD* pSurfaceTopDown);
