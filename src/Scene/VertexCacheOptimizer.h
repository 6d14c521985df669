// Our own stand-in for D3DX's face and vertex reordering for the
// post-transform vertex cache (D3DXOptimizeFaces, D3DXOptimizeVertices):
// Wine's face order comes back reversed and its vertex reordering ends the
// process, so static meshes are reordered here, with the same contract (remap
// arrays the caller applies).
#pragma once

#include <windows.h>

namespace VertexCache
{
// Face order for the vertex cache. pFaceRemap (nFaces entries) receives, for
// each new position i, the number of the original face placed there.
// Indices are 16-bit, or 32-bit with b32BitIndices. Fails (nothing written)
// with D3DERR_INVALIDCALL for a null array or an index at or past nVertices.
HRESULT OptimizeFaces(const void* pIndices, UINT nFaces, UINT nVertices, BOOL b32BitIndices, DWORD* pFaceRemap);

// Vertex order following first use by the (already reordered) faces;
// vertices no face names go last, in their old order. pVertexRemap (nVertices
// entries) receives, for each old vertex, its new position. Fails like
// OptimizeFaces.
HRESULT OptimizeVertices(const void* pIndices, UINT nFaces, UINT nVertices, BOOL b32BitIndices,
                         DWORD* pVertexRemap);

// Average vertex transforms per triangle of the 16-bit triangle list through
// a first-in first-out cache of nCacheSize entries (1.0 is no reuse at all,
// 0.5 the best a large regular grid can reach).
float MissRatio(const WORD* pIndices, UINT nFaces, UINT nCacheSize);
} // namespace VertexCache
