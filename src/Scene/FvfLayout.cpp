/*
 * Turns a flexible-vertex-format code into byte offsets, starting each one right after the
 * position and moving the later ones back for elements in front of them.
 */
#include "Scene/FvfLayout.h"

#include <d3d9types.h>

namespace
{
const BYTE kPositionSize = 12;
const BYTE kNormalSize = 12;
const BYTE kColorSize = 4;
} // namespace

FvfLayout::FvfLayout(DWORD dwFVF)
    : bHasNormal(false)
    , nNormalOffset(kPositionSize)
    , bHasDiffuse(false)
    , nDiffuseOffset(kPositionSize)
    , nTexCoordCount(0)
    , nTexCoordOffset(kPositionSize)
{
    if (dwFVF & D3DFVF_NORMAL)
    {
        bHasNormal = true;
        nDiffuseOffset = kPositionSize + kNormalSize;
        nTexCoordOffset = kPositionSize + kNormalSize;
    }
    nTexCoordCount = static_cast<BYTE>((dwFVF >> D3DFVF_TEXCOUNT_SHIFT) & 0xF);
    if (nTexCoordCount == 0)
        return;
    if (dwFVF & D3DFVF_DIFFUSE)
    {
        bHasDiffuse = true;
        nTexCoordOffset += kColorSize;
    }
    // Specular is not recorded but takes up space: with normal and diffuse, texture coordinates
    // start at 12 + 12 + 4 + 4 = 32.
    if (dwFVF & D3DFVF_SPECULAR)
        nTexCoordOffset += kColorSize;
}
