// Font::DrawRect: panel backgrounds and cursor bars. One four-vertex buffer
// serves the whole process and is rewritten on every call.
#include <cstring>
#include <memory>

#include "Graphics/BufferManager.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/Font.h"
#include "Graphics/FontColor.h"

namespace
{

// The field order has to match kRectFvf: position with rhw first, then the diffuse colour, since
// Direct3D reads the vertex by that layout.
struct RectVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};

const DWORD kRectFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
// Two triangles sharing the edge between vertices 1 (top right) and 2 (bottom left); both wind
// clockwise when left < right and top < bottom.
const WORD kRectIndices[6] = {0, 1, 2, 1, 3, 2};

struct RectBuffers
{
    std::shared_ptr<CManagedVertexBuffer> pVertices;
    std::shared_ptr<CManagedIndexBuffer> pIndices;
};

RectBuffers MakeRectBuffers()
{
    RectBuffers buffers;
    buffers.pVertices = CVertexBufferManager::Instance()->CreateBuffer(
        4 * sizeof(RectVertex), kRectFvf, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false,
        "Font::DrawRect");
    buffers.pIndices = CIndexBufferManager::Instance()->CreateBuffer(
        sizeof(kRectIndices), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "Font::DrawRect");
    // The indices are the same for every rectangle, so they are written once here; DrawRect
    // rewrites only the vertices.
    memcpy(buffers.pIndices->Lock(true), kRectIndices, sizeof(kRectIndices));
    return buffers;
}

// Made on the first call, released at process exit. The managers are made
// first so that they outlive the buffers.
RectBuffers& GetRectBuffers()
{
    CVertexBufferManager::Instance();
    CIndexBufferManager::Instance();
    static RectBuffers s_Buffers = MakeRectBuffers();
    return s_Buffers;
}

} // namespace

// Coordinates are screen pixels, with right and bottom exclusive: Direct3D 9 puts pixel centres on
// whole numbers, so left 10 and right 30 fill columns 10 to 29. The device check comes before
// GetRectBuffers, so the buffers are not made until there is a device.
void Font::DrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const D3DXCOLOR& colour)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    if (!pDevice)
        return;
    RectBuffers& buffers = GetRectBuffers();

    const D3DCOLOR diffuse = FontColorToD3D(colour);
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = static_cast<float>(right), b = static_cast<float>(bottom);
    const RectVertex vertices[4] = {
        {l, t, 0.0f, 1.0f, diffuse}, {r, t, 0.0f, 1.0f, diffuse}, {l, b, 0.0f, 1.0f, diffuse}, {r, b, 0.0f, 1.0f, diffuse}};
    memcpy(buffers.pVertices->Lock(true), vertices, sizeof(vertices));

    // The matching PopStates stands outside the buffer check, so the push is undone even when
    // nothing is drawn.
    pCache->PushStates();
    buffers.pVertices->Update();
    buffers.pIndices->Update();
    if (buffers.pVertices->GetBuffer() && buffers.pIndices->GetBuffer())
    {
        // input
        pDevice->SetStreamSource(0, buffers.pVertices->GetBuffer(), buffers.pVertices->GetOffset(), sizeof(RectVertex));
        pDevice->SetIndices(buffers.pIndices->GetBuffer());
        // Without a vertex shader the FVF selects the fixed-function path, and the rhw in it marks
        // the positions as already transformed, so no matrix or lighting applies.
        pDevice->SetVertexShader(nullptr);
        pDevice->SetFVF(kRectFvf);
        // pixel stages: the vertex colour alone
        for (DWORD stage = 0; stage < 3; ++stage)
            pDevice->SetTexture(stage, nullptr);
        // Stage 0 passes the vertex colour and alpha through unchanged, and the later stages are
        // disabled so that they cannot alter them.
        pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        for (DWORD stage = 1; stage < 3; ++stage)
        {
            pCache->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            pCache->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        // output merger: blended over the scene, no depth
        pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // An alpha of 0.25 gives a quarter of the rectangle's colour plus three quarters of what
        // is already there.
        pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Swapped edges, such as left 30 and right 10, reverse the winding; without culling the
        // rectangle is still drawn.
        pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The rectangle covers the scene whatever its depth and leaves the depth buffer as it was
        // for later draws.
        pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
        pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
        pCache->SetRenderState(D3DRS_COLORVERTEX, TRUE);

        // Four vertices and two triangles, which use all six indices. The start index is asked for
        // on each draw, as the vertex offset is above.
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, buffers.pIndices->GetStartIndex(), 2);
    }
    pCache->PopStates();
}
