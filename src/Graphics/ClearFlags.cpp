/*
 * Builds the flags for a Clear by asking the device for its bound depth surface and looking that
 * surface's format up in a fixed list of stencil formats.
 */
#include "Graphics/ClearFlags.h"

namespace
{
const D3DFORMAT kStencilDepthFormats[] = {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D24FS8};
} // namespace

bool DepthFormatHasStencil(D3DFORMAT format)
{
    for (D3DFORMAT stencilFormat : kStencilDepthFormats)
        if (stencilFormat == format)
            return true;
    return false;
}

DWORD ClearFlagsForBoundTargets(IDirect3DDevice9* pDevice)
{
    DWORD dwFlags = D3DCLEAR_TARGET;
    IDirect3DSurface9* pDepth = nullptr;
    if (FAILED(pDevice->GetDepthStencilSurface(&pDepth)) || pDepth == nullptr)
        return dwFlags;
    dwFlags |= D3DCLEAR_ZBUFFER;
    D3DSURFACE_DESC desc = {};
    if (SUCCEEDED(pDepth->GetDesc(&desc)) && DepthFormatHasStencil(desc.Format))
        dwFlags |= D3DCLEAR_STENCIL;
    // GetDepthStencilSurface added a reference, which would otherwise keep the surface alive.
    pDepth->Release();
    return dwFlags;
}
