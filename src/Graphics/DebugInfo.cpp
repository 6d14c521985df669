/*
 * Turns lines, triangles and arrows into flat vertex lists and texts into a queued batch, which
 * Draw sends out and then empties. Triangles and lines go through DrawPrimitives, which sets its
 * states through the device-state cache so that they can be undone. Both lists and the queue have
 * a limit; what goes beyond it is dropped and logged once. Immediate text has its own batch and
 * takes no part in the queue.
 */
#include "Graphics/DebugInfo.h"

#include <algorithm>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/FontColor.h"
#include "Utils/Log.h"

namespace
{

const DWORD kDebugFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// Primitives per draw call, well inside every device's MaxPrimitiveCount.
const UINT kPrimitivesPerDraw = 65535;
// The single-precision float one step below 0.1: the shaft's half width.
const float kShaftHalfWidth = 0.099999994f;

// A zero vector stays zero (an arrow of no length collapses quietly).
D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    const float length = D3DXVec3Length(&v);
    return length > 0.0f ? v / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void DrawList(IDirect3DDevice9* pDevice, D3DPRIMITIVETYPE type, UINT verticesPerPrimitive,
              const std::vector<DebugVertex>& vertices)
{
    // Whole primitives only: 7 vertices of a triangle list make 2 triangles.
    const UINT primitives = static_cast<UINT>(vertices.size() / verticesPerPrimitive);
    // 70000 triangles go out as 65535 and then 4465, the second call starting at vertex 196605.
    for (UINT first = 0; first < primitives; first += kPrimitivesPerDraw)
    {
        const UINT count = std::min(primitives - first, kPrimitivesPerDraw);
        pDevice->DrawPrimitiveUP(type, count, &vertices[first * verticesPerPrimitive], sizeof(DebugVertex));
    }
}

} // namespace

CDebugInfo* CDebugInfo::Instance()
{
    static CDebugInfo s_DebugInfo;
    return &s_DebugInfo;
}

CDebugInfo::CDebugInfo()
    : m_pStateCache(CDeviceStateCache::Instance()), m_nConsoleX(0), m_nConsoleY(0), m_nConsoleLineHeight(0),
      m_nConsoleLineY(0), m_bOverflowReported(false)
{
    LoadFont();
    m_QueuedText.SetFont(&m_Font);
    m_ImmediateText.SetFont(&m_Font);
    m_QueuedText.SetLinearFilter(false);
    m_ImmediateText.SetLinearFilter(false);
}

void CDebugInfo::LoadFont()
{
    // The glyph table tells whether a font is loaded, so calling this again on a loaded font costs
    // nothing.
    if (m_Font.GetGlyphTable() != nullptr)
        return;
    if (!m_Font.LoadFromStorage("SmallFont.fnt") && !m_Font.LoadFromStorage("NewFont.fnt"))
        LogPrintf(&g_Log, "CDebugInfo: FAILED to find any fonts\n");
}

void CDebugInfo::ReleaseFont()
{
    // Both batches are emptied before the font they are bound to is released.
    m_QueuedText.Clear();
    m_ImmediateText.Clear();
    m_Font.Release();
}

bool CDebugInfo::HasRoom(const DebugPrimitiveList& list, size_t nVertices)
{
    // Asked before the first vertex goes in, so a primitive is added whole or not at all and the
    // lists stay multiples of 2 and 3.
    if (list.vertices.size() + nVertices <= kMaxListVertices)
        return true;
    ReportOverflow();
    return false;
}

void CDebugInfo::ReportOverflow()
{
    // Nothing sets the flag back, not even Clear, so the message appears once per run.
    if (m_bOverflowReported)
        return;
    LogPrintf(&g_Log, "CDebugInfo: debug drawing is not drawn each frame, further primitives are dropped\n");
    m_bOverflowReported = true;
}

void CDebugInfo::AddLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour)
{
    if (!HasRoom(m_Lines, 2))
        return;
    const D3DCOLOR diffuse = FontColorToD3D(colour);
    m_Lines.Add(from, diffuse);
    m_Lines.Add(to, diffuse);
}

void CDebugInfo::AddTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                             const D3DXCOLOR& colour)
{
    if (!HasRoom(m_Triangles, 3))
        return;
    const D3DCOLOR diffuse = FontColorToD3D(colour);
    m_Triangles.Add(a, diffuse);
    m_Triangles.Add(b, diffuse);
    m_Triangles.Add(c, diffuse);
}

void CDebugInfo::AddArrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour)
{
    const D3DXVECTOR3 d = Normalized(to - from);
    // Any axis across d will do, as long as it is not parallel to d.
    const D3DXVECTOR3 across = d.z < 0.99f ? D3DXVECTOR3(d.y, -d.x, 0.0f) : D3DXVECTOR3(-d.z, 0.0f, d.x);
    const D3DXVECTOR3 u = Normalized(across);
    D3DXVECTOR3 dxu;
    // u and w are unit vectors at right angles to the arrow and to each other. For d = (1, 0, 0),
    // across is (0, -1, 0) and w comes out as (0, 0, -1).
    D3DXVec3Cross(&dxu, &d, &u);
    const D3DXVECTOR3 w = Normalized(dxu);

    const D3DXVECTOR3 tip = to + d;
    // The head is two crossed triangles, each with a base one unit wide, so it does not vanish
    // when one of them is seen edge-on.
    const D3DXVECTOR3 hu = 0.5f * u, hw = 0.5f * w;
    AddTriangle(to - hu, to + hu, tip, colour);
    AddTriangle(to - hw, to + hw, tip, colour);

    // The shaft is two crossed strips of two triangles each, about 0.2 wide. Each triangle asks
    // for room by itself, so a nearly full list may take only part of an arrow.
    const D3DXVECTOR3 su = kShaftHalfWidth * u, sw = kShaftHalfWidth * w;
    AddTriangle(from - su, from + su, to + su, colour);
    AddTriangle(to + su, to - su, from - su, colour);
    AddTriangle(from - sw, from + sw, to + sw, colour);
    AddTriangle(to + sw, to - sw, from - sw, colour);
}

void CDebugInfo::AddToText(float x, float y, float ax, float ay, const std::string& text,
                           const D3DXCOLOR& colour, bool bImmediate)
{
    if (bImmediate)
    {
        // A batch of its own keeps this draw from sending out or emptying the queued text.
        m_ImmediateText.Clear();
        m_ImmediateText.AddTextAligned(text, x, y, ax, ay, colour, 1.0f);
        m_ImmediateText.Draw();
        return;
    }
    // A text that would pass the limit is dropped whole, not cut short.
    if (m_QueuedText.GetCharacterCount() + text.size() > kMaxQueuedCharacters)
    {
        ReportOverflow();
        return;
    }
    m_QueuedText.AddTextAligned(text, x, y, ax, ay, colour, 1.0f);
}

void CDebugInfo::AddText(uint32_t x, uint32_t y, const std::string& text, const D3DXCOLOR& colour, bool bImmediate)
{
    AddToText(static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f, text, colour, bImmediate);
}

void CDebugInfo::AddTextAt(float x, float y, float ax, float ay, const std::string& text, const D3DXCOLOR& colour,
                           bool bImmediate)
{
    AddToText(x, y, ax, ay, text, colour, bImmediate);
}

int CDebugInfo::MeasureText(const std::string& text) const
{
    // Measured at the same scale of 1 the texts are added with; the fraction is cut off, so 12.9
    // gives 12.
    return static_cast<int>(m_QueuedText.MeasureWidth(text, 1.0f));
}

void CDebugInfo::SetConsole(int32_t x, int32_t y, int32_t lineHeight)
{
    m_nConsoleX = x;
    m_nConsoleY = y;
    m_nConsoleLineHeight = lineHeight;
    // The next console line starts at the new position even in the middle of a frame.
    m_nConsoleLineY = y;
}

void CDebugInfo::AddConsoleLine(const std::string& text, const D3DXCOLOR& colour)
{
    AddToText(static_cast<float>(m_nConsoleX), static_cast<float>(m_nConsoleLineY), 0.0f, 0.0f, text, colour, false);
    // With a start of 10 and a height of 12 the lines fall at 10, 22 and 34. The step is taken
    // even when the queue was full and the text was dropped.
    m_nConsoleLineY += m_nConsoleLineHeight;
}

void CDebugInfo::DrawPrimitives(IDirect3DDevice9* pDevice)
{
    // PopStates brings back render and stage states but no transforms, so the world matrix is
    // saved by hand. It must be a copy: GetTransform returns a reference to the very matrix
    // SetTransform overwrites. The vertex format, shaders and texture go straight to the device
    // and stay as set here.
    CDeviceStateCache* pCache = m_pStateCache;
    pCache->PushStates();
    // The points are in world space; the camera's view and projection stay.
    const D3DXMATRIX savedWorld = pCache->GetTransform(D3DTS_WORLD);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    pCache->SetTransform(D3DTS_WORLD, &identity);
    // input
    pDevice->SetFVF(kDebugFvf);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    pDevice->SetTexture(0, nullptr);
    // rasteriser: both faces, lit by nothing but the vertex colour
    pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pCache->SetRenderState(D3DRS_LIGHTING, FALSE);
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    // pixel stage 0: the vertex colour
    pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // A disabled stage ends the cascade, so the stages above it need no setting.
    pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // output merger: blended, depth as the scene left it
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    // Blending depends on order: lines come second and so blend over the triangles.
    DrawList(pDevice, D3DPT_TRIANGLELIST, 3, m_Triangles.vertices);
    DrawList(pDevice, D3DPT_LINELIST, 2, m_Lines.vertices);

    pCache->SetTransform(D3DTS_WORLD, &savedWorld);
    pCache->PopStates();
}

void CDebugInfo::Draw()
{
    // Without a device the primitives are skipped, yet the lists are still emptied below and
    // cannot pile up.
    IDirect3DDevice9* pDevice = m_pStateCache->GetDevice();
    if (pDevice && (!m_Lines.vertices.empty() || !m_Triangles.vertices.empty()))
        DrawPrimitives(pDevice);
    m_QueuedText.Draw();
    Clear();
}

void CDebugInfo::Clear()
{
    m_Lines.Clear();
    m_Triangles.Clear();
    m_QueuedText.Clear();
    // The first console line of the next frame starts at the top again.
    m_nConsoleLineY = m_nConsoleY;
}
