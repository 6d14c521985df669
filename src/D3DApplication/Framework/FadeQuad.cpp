/*
 * Blends one colour over the whole target with a quad given directly in screen coordinates.
 * DrawFadeQuad pushes a level of cached states, sets up fixed-function drawing, packs the colour
 * into the four vertices and pops the level after the draw. The viewport, texture, vertex format
 * and shaders are set on the device itself, not through the cache.
 */
#include "D3DApplication/Framework/FadeQuad.h"

#include "Graphics/DeviceStateCache.h"

namespace
{
// Member order has to follow kFadeVertexFormat: position with rhw, then the diffuse colour.
struct FadeVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
};
const DWORD kFadeVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
// Two triangles sharing the diagonal from corner 0 (top left) to corner 2 (bottom right).
const WORD kFadeIndices[6] = {0, 1, 2, 0, 2, 3};

BYTE ToByte(float value)
{
    // Expects 0 to 1: 0.5 gives 127.5 and so 127, while 1.1 would give 280, which wraps to 24 in a
    // byte.
    return static_cast<BYTE>(static_cast<int>(value * 255.0f));
}
} // namespace

D3DCOLOR PackFadeColor(const float color[4])
{
    // Alpha is last in the array but first in the macro; {0, 0, 0, 0.5} packs to 0x7F000000.
    return D3DCOLOR_ARGB(ToByte(color[3]), ToByte(color[0]), ToByte(color[1]), ToByte(color[2]));
}

void DrawFadeQuad(IDirect3DDevice9* pDevice, const float color[4], UINT nWidth, UINT nHeight)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();

    // output merger: blend the colour by its alpha over whatever is drawn
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pCache->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // fixed-function pixel: the vertex colour, no fog
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_COLORVERTEX, TRUE);

    D3DVIEWPORT9 viewport = {0, 0, nWidth, nHeight, 0.0f, 1.0f};
    pDevice->SetViewport(&viewport);
    // The quad opens a scene of its own, so the caller must not be between BeginScene and
    // EndScene, which do not nest.
    pDevice->BeginScene();

    // texture stages: select the diffuse colour, nothing else
    pDevice->SetTexture(0, nullptr);
    pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // input: pre-transformed corners, a little outside the top-left edge so
    // that the first row and column are covered
    D3DCOLOR packed = PackFadeColor(color);
    const float w = static_cast<float>(nWidth);
    const float h = static_cast<float>(nHeight);
    FadeVertex vertices[4] = {
        {-1.0f, -1.0f, 0.0f, 1.0f, packed},
        {w, -1.0f, 0.0f, 1.0f, packed},
        {w, h, 0.0f, 1.0f, packed},
        {-1.0f, h, 0.0f, 1.0f, packed},
    };
    pDevice->SetFVF(kFadeVertexFormat);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kFadeIndices, D3DFMT_INDEX16, vertices,
                                    sizeof(FadeVertex));

    pDevice->EndScene();
    pCache->PopStates();
}
