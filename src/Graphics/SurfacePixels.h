// Texture processing on the CPU: single pixels of a locked surface read and
// written as floating-point colour for the uncompressed formats the player's
// textures use, a texture copied into another of a possibly different format
// level by level, and every pixel's alpha set from its colour. Texture
// merging, the lens-flare sprites and texture lookups use these.
//
// Formats: A8R8G8B8, X8R8G8B8, R8G8B8 (three bytes a pixel), R5G6B5,
// X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4, A8R3G3B2, V8U8 and L6V5U5. Reading
// a format without an alpha field gives alpha 0; the X formats read their
// unused bits as alpha. Writing converts each colour channel to the integer
// part of value x field maximum (callers pass 0 to 1) and never touches the
// alpha field, so copying into a format with alpha keeps the destination's.
#pragma once

#include <d3d9.h>
#include <d3dx9math.h>

// Pixel `column` of the row that starts at pRow (locked bits + row x pitch).
// Other formats leave the colour as it was.
void ReadPixel(const void* pRow, D3DFORMAT format, UINT column, D3DXCOLOR& colour);
// Other formats write nothing.
void WritePixel(void* pRow, D3DFORMAT format, UINT column, const D3DXCOLOR& colour);

// Copies the colour channels of pSource into pDestination level by level,
// over the smaller level count and, per level, the smaller width and height,
// converting between formats. A DXT source is refused ("FAILED to read info
// from DXT texture!"); a level that cannot be locked is logged and skipped.
// True only when both have the same level count and every level has the same
// size in both and was copied; on false the destination may be partly copied.
bool CopyTexturePixels(IDirect3DTexture9* pDestination, IDirect3DTexture9* pSource);

// The same copy under the name the texture maps use.
inline bool CopyTextureConvert(IDirect3DTexture9* pDestination, IDirect3DTexture9* pSource)
{
    return CopyTexturePixels(pDestination, pSource);
}

// Sets the alpha of every pixel of every level to the mean of its red, green
// and blue (each as a fraction of its field's maximum). Formats without an
// alpha field and levels that cannot be locked are left as they are.
void SetAlphaFromColour(IDirect3DTexture9* pTexture);
