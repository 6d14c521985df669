// What a Clear may name. Direct3D refuses the whole call (D3DERR_INVALIDCALL)
// when it names a depth or stencil buffer that the bound depth surface does
// not have, and then clears nothing, the colour included.
#pragma once

#include <d3d9.h>

// Whether a depth surface of this format holds stencil bits.
bool DepthFormatHasStencil(D3DFORMAT format);

// D3DCLEAR_TARGET, with D3DCLEAR_ZBUFFER when a depth surface is bound and
// D3DCLEAR_STENCIL when that surface has stencil bits.
DWORD ClearFlagsForBoundTargets(IDirect3DDevice9* pDevice);
