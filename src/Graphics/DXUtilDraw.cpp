/*
 * Draws textured rectangles given in screen pixels through the fixed-function pipeline, in two
 * ways. DrawQuad, which DrawSprite calls with a chosen blend pair, passes its vertices straight
 * from the stack and wraps its state changes in a push and a pop. DrwaRect keeps one vertex and
 * one index buffer for all its calls, rewrites the vertices each time and leaves its states set.
 * Render, sampler and stage states go through the state cache, while textures, shaders and streams
 * are set on the device directly.
 */
#include "Graphics/DXUtil.h"

#include <memory>

#include "Graphics/BufferManager.h"
#include "Graphics/DeviceStateCache.h"

namespace
{

// The field order must match kQuadFvf, and the struct size of 28 bytes is the stride given to the
// draw.
struct QuadVertex // XYZRHW | DIFFUSE | TEX1
{
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
const DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Has no colour field, so it is 24 bytes; the texture alone supplies colour and alpha.
struct RectVertex // XYZRHW | TEX1
{
    float x, y, z, rhw;
    float u, v;
};
const DWORD kRectFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;
const char kRectBufferName[] = "DXUtil::DrwaRect";

// Made on first use, kept for the rest of the process.
std::shared_ptr<CManagedVertexBuffer> s_pRectVertices;
// Created together with the vertex buffer, whose pointer is the only one tested.
std::shared_ptr<CManagedIndexBuffer> s_pRectIndices;

} // namespace

void DXUtil::DrawQuad(IDirect3DDevice9* pDevice, const RECT& rect, IDirect3DBaseTexture9* pTexture, BYTE alpha,
                      DWORD dwSrcBlend, DWORD dwDestBlend, bool bAlphaBlend, D3DCOLOR vertexColor)
{
    if (!pDevice)
        return;
    // Half-pixel shift: texel centres on pixel centres.
    const float left = rect.left - 0.5f;
    // A rectangle from 0 to 100 becomes -0.5 to 99.5, which covers pixels 0 to 99 with one texel
    // each when the texture is 100 wide.
    const float top = rect.top - 0.5f;
    const float right = rect.right - 0.5f;
    const float bottom = rect.bottom - 0.5f;
    // Two clockwise triangles, with the top-left and bottom-right corners repeated because no
    // index buffer is used.
    const QuadVertex vertices[6] = {
        {left, top, 0.0f, 1.0f, vertexColor, 0.0f, 0.0f},     {right, top, 0.0f, 1.0f, vertexColor, 1.0f, 0.0f},
        {right, bottom, 0.0f, 1.0f, vertexColor, 1.0f, 1.0f}, {left, top, 0.0f, 1.0f, vertexColor, 0.0f, 0.0f},
        {right, bottom, 0.0f, 1.0f, vertexColor, 1.0f, 1.0f}, {left, bottom, 0.0f, 1.0f, vertexColor, 0.0f, 1.0f},
    };

    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // Must come before the first state change, or PopStates would not bring back the caller's
    // values.
    pCache->PushStates();

    // sampler
    pCache->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    pCache->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // depth, fog, alpha test, output merger
    pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pCache->SetRenderState(D3DRS_DEPTHBIAS, 0);
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, bAlphaBlend ? TRUE : FALSE);
    pCache->SetRenderState(D3DRS_SRCBLEND, dwSrcBlend);
    pCache->SetRenderState(D3DRS_DESTBLEND, dwDestBlend);
    pCache->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);

    // texture stages
    const DWORD alphaFactor = static_cast<DWORD>(alpha) << 24;
    // This pair yields source x target + target x source, twice the product, so a source of one
    // half leaves the target as it was.
    if (dwSrcBlend == D3DBLEND_DESTCOLOR && dwDestBlend == D3DBLEND_SRCCOLOR)
    {
        // Multiplying blend: fade towards the neutral grey as alpha drops.
        pCache->SetRenderState(D3DRS_TEXTUREFACTOR, alphaFactor | 0x7F7F7F);
        pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        pCache->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        // The product of texel alpha and the alpha argument becomes the current alpha, which stage
        // 1 uses as its blend weight.
        pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        pCache->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        pCache->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        pCache->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        // Computes colour x alpha + grey x (1 - alpha). At alpha 0 the result is 0x7F7F7F, about
        // one half, and the target stays practically unchanged.
        pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
        pCache->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pCache->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    else
    {
        pCache->SetRenderState(D3DRS_TEXTUREFACTOR, alphaFactor);
        pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // The texture colour passes through unmodified, so vertexColor has an effect only in the
        // multiplying branch.
        pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        // An opaque texel with alpha 128 comes out at 128/255, about half; transparent texels stay
        // transparent.
        pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        pCache->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }

    // input and shaders
    pDevice->SetTexture(0, pTexture);
    pDevice->SetFVF(kQuadFvf);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    // The vertices are read during the call, so the stack array is enough. Direct3D clears stream
    // 0 afterwards, so a later draw from a buffer must set its stream again.
    pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, sizeof(QuadVertex));

    pCache->PopStates();
}

void DXUtil::DrawSprite(IDirect3DDevice9* pDevice, const RECT& rect, IDirect3DBaseTexture9* pTexture, BYTE alpha,
                        bool bAdditive, bool bAlphaBlend)
{
    // With SRCALPHA as the source factor DrawQuad takes its plain branch, where the white vertex
    // colour plays no part.
    DrawQuad(pDevice, rect, pTexture, alpha, D3DBLEND_SRCALPHA, bAdditive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA,
             bAlphaBlend, 0xFFFFFFFF);
}

void DXUtil::DrwaRect(IDirect3DDevice9* pDevice, UINT nWidth, UINT nHeight, IDirect3DBaseTexture9* pTexture)
{
    if (!pDevice)
        return;
    if (!s_pRectVertices)
    {
        s_pRectVertices = CVertexBufferManager::Instance()->CreateBuffer(
            4 * sizeof(RectVertex), kRectFvf, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, true,
            kRectBufferName);
        s_pRectIndices = CIndexBufferManager::Instance()->CreateBuffer(6 * sizeof(WORD), D3DFMT_INDEX16,
                                                                       D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, true,
                                                                       kRectBufferName);
        // The vertices run left to right, then top to bottom, so the triangles 0, 1, 2 and 1, 3, 2
        // share the diagonal between vertices 1 and 2.
        static const WORD kIndices[6] = {0, 1, 2, 1, 3, 2};
        WORD* pIndices = reinterpret_cast<WORD*>(s_pRectIndices->Lock(true));
        for (int i = 0; i < 6; ++i)
            pIndices[i] = kIndices[i];
    }

    // A width of 800 ends at 799.5, the same half-pixel shift as in DrawQuad.
    const float right = nWidth - 0.5f;
    const float bottom = nHeight - 0.5f;
    const RectVertex vertices[4] = {
        {-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
        {right, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
        {-0.5f, bottom, 0.0f, 1.0f, 0.0f, 1.0f},
        {right, bottom, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    // Written on each call because the size may differ from the last one; the indices do not
    // depend on it and are filled only once.
    RectVertex* pVertices = reinterpret_cast<RectVertex*>(s_pRectVertices->Lock(true));
    for (int i = 0; i < 4; ++i)
        pVertices[i] = vertices[i];
    // Both updates come before the buffers are tested and bound, since the device buffers may not
    // exist until then.
    s_pRectVertices->Update();
    s_pRectIndices->Update();
    if (!s_pRectVertices->GetBuffer() || !s_pRectIndices->GetBuffer())
        return; // the device could not make them (logged); try next frame

    // input
    pDevice->SetStreamSource(0, s_pRectVertices->GetBuffer(), s_pRectVertices->GetOffset(), sizeof(RectVertex));
    pDevice->SetIndices(s_pRectIndices->GetBuffer());
    pDevice->SetFVF(kRectFvf);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetTexture(0, pTexture);
    pDevice->SetTexture(1, nullptr);
    pDevice->SetTexture(2, nullptr);

    // texture stages
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Alpha comes straight from the texture, so its transparent parts let the target show through
    // the blend set below.
    pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // rasteriser, depth, output merger
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Without culling, the winding of the two triangles does not matter.
    pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    pCache->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);

    // The base vertex is 0 because the vertex buffer's place is already given as the stream
    // offset; the index buffer's place goes in as the start index.
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, s_pRectIndices->GetStartIndex(), 2);
}
