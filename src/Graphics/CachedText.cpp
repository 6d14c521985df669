/*
 * Collects text entries and draws them as textured quads, one per character that has a glyph.
 * AddText only stores entries and counts characters; the first Draw after a Clear sizes the
 * buffers from that count, and BuildQuads turns the entries into vertices. Later draws reuse the
 * result until Clear resets the built flag. The index buffer holds a fixed pattern, written once
 * when the buffers are made, so only the vertices change from one cycle to the next. The font must
 * be set before text is measured or built, since both read its glyph table.
 */
#include "Graphics/CachedText.h"

#include <algorithm>
#include <cmath>

#include "Graphics/BufferManager.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/Font.h"
#include "Graphics/FontColor.h"

namespace
{

// The field order must match kTextFvf: position with rhw, colour, texture coordinates, 28 bytes in
// all. The struct size is also the stream stride.
struct TextVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// XYZRHW marks the positions as already transformed, so they are plain screen pixels and no matrix
// applies.
const DWORD kTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
const uint32_t kVerticesPerQuad = 4;
const uint32_t kIndicesPerQuad = 6;

} // namespace

CachedText::CachedText()
    : m_pStateCache(nullptr), m_nVertexCount(0), m_nIndexCount(0), m_nCapacity(0), m_pFont(nullptr),
      m_nCharacterCount(0), m_bBuilt(false), m_nQuadCount(0), m_bLinearFilter(true)
{
}

CachedText::~CachedText() = default;

int CachedText::AddText(const std::string& text, float x, float y, const D3DXCOLOR& colour, float scale)
{
    TextEntry entry;
    entry.text = text;
    // Snapping goes down to the whole pixel and then to its centre: 10.7 becomes 10.5, and -0.2
    // becomes -0.5.
    entry.x = std::floor(x) + 0.5f;
    entry.y = std::floor(y) + 0.5f;
    entry.colour = colour;
    entry.scale = scale;
    m_Entries.push_back(entry);
    // Characters without a glyph are counted too, so this is an upper limit for the quads and can
    // be used to size the buffers.
    m_nCharacterCount += static_cast<uint32_t>(text.size());
    return static_cast<int>(MeasureWidth(text, scale));
}

int CachedText::AddTextAligned(const std::string& text, float x, float y, float ax, float ay,
                               const D3DXCOLOR& colour, float scale)
{
    // With a width of 80, a line height of 20, scale 1 and (0.5, 0.5) at (100, 100), the corner is
    // (60, 90), which AddText snaps to (60.5, 90.5). Without a font both sizes are 0 and the text
    // starts at the given point.
    const float width = MeasureWidth(text, scale);
    const float lineHeight = m_pFont ? static_cast<float>(m_pFont->GetLineHeight()) : 0.0f;
    return AddText(text, x - width * ax, y - lineHeight * scale * ay, colour, scale);
}

float CachedText::MeasureWidth(const std::string& text, float scale) const
{
    const FontGlyph* pGlyphs = m_pFont ? m_pFont->GetGlyphTable() : nullptr;
    if (!pGlyphs)
        return 0.0f;
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The cast keeps characters above 127 from becoming negative indices where char is signed.
        const FontGlyph& glyph = pGlyphs[static_cast<unsigned char>(text[i])];
        if (!glyph.bValid)
            continue;
        const int32_t kerning = i + 1 < text.size() ? glyph.KerningBefore(static_cast<unsigned char>(text[i + 1])) : 0;
        width += (kerning + glyph.advance) * scale;
    }
    return width;
}

// The capacity is left alone, so the next cycle makes new buffers only if its text no longer fits.
void CachedText::Clear()
{
    m_Entries.clear();
    m_nCharacterCount = 0;
    m_bBuilt = false;
}

// Five characters plus the margin give a capacity of 1005 quads: 4020 vertices and 6030 indices.
void CachedText::CreateBuffers(uint32_t nCapacity)
{
    m_pVertexBuffer.reset();
    m_pIndexBuffer.reset();
    m_pStateCache = CDeviceStateCache::Instance();
    m_nCapacity = nCapacity;
    m_nVertexCount = kVerticesPerQuad * nCapacity;
    // The index pattern repeats for every draw, so it never needs more quads
    // than one draw takes.
    const uint32_t nIndexedQuads = std::min(nCapacity, kMaxQuadsPerDraw);
    m_nIndexCount = kIndicesPerQuad * nIndexedQuads;

    // Both buffers ask for a pool of their own. In a shared dynamic pool, each text change would
    // copy the other members again as well.
    m_pVertexBuffer = CVertexBufferManager::Instance()->CreateBuffer(
        m_nVertexCount * sizeof(TextVertex), kTextFvf, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, true,
        "CachedText");
    m_pIndexBuffer = CIndexBufferManager::Instance()->CreateBuffer(
        m_nIndexCount * sizeof(WORD), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, true, "CachedText");

    WORD* pIndex = reinterpret_cast<WORD*>(m_pIndexBuffer->Lock(true));
    for (uint32_t quad = 0; quad < nIndexedQuads; ++quad)
    {
        // The cast loses nothing: the last quad of a full draw, number 16383, ends at index 4 x
        // 16383 + 3 = 65535.
        const WORD first = static_cast<WORD>(kVerticesPerQuad * quad);
        // Two triangles share the diagonal from corner 0 to corner 2; quad 1 gives 4, 5, 6, 6, 7,
        // 4. This relies on BuildQuads writing the corners in order around the quad.
        const WORD pattern[kIndicesPerQuad] = {first, WORD(first + 1), WORD(first + 2), WORD(first + 2),
                                               WORD(first + 3), first};
        std::copy(pattern, pattern + kIndicesPerQuad, pIndex);
        pIndex += kIndicesPerQuad;
    }
}

void CachedText::BuildQuads()
{
    // Reset first, so that the early return below leaves nothing to draw.
    m_nQuadCount = 0;
    TextVertex* pVertex = reinterpret_cast<TextVertex*>(m_pVertexBuffer->Lock(true));
    const FontGlyph* pGlyphs = m_pFont ? m_pFont->GetGlyphTable() : nullptr;
    if (!pVertex || !pGlyphs)
        return;

    uint32_t quad = 0;
    for (const TextEntry& entry : m_Entries)
    {
        const D3DCOLOR colour = FontColorToD3D(entry.colour);
        float pen = 0.0f;
        const FontGlyph* pPrevious = nullptr;
        for (char character : entry.text)
        {
            const unsigned char code = static_cast<unsigned char>(character);
            const FontGlyph& glyph = pGlyphs[code];
            // A character without a glyph neither moves the pen nor breaks the kerning pair around
            // it. The capacity test keeps writes inside the vertex buffer.
            if (!glyph.bValid || quad >= m_nCapacity)
                continue;
            const int32_t kerning = pPrevious ? pPrevious->KerningBefore(code) : 0;
            // Pen, offset and kerning are in unscaled font units, and the scale is applied once
            // here. With entry.x 10.5, pen 12, offset 1, kerning -1 and scale 2, x is 10.5 + 12 x
            // 2 = 34.5.
            const float x = entry.x + (pen + glyph.xOffset + kerning) * entry.scale;
            const float y = entry.y + glyph.yOffset * entry.scale;
            const float w = glyph.width * entry.scale;
            const float h = glyph.height * entry.scale;
            // Clockwise from the top left; the glyph's texture coordinates are read with the same
            // corner number.
            const float corners[kVerticesPerQuad][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
            for (uint32_t corner = 0; corner < kVerticesPerQuad; ++corner)
            {
                TextVertex& vertex = pVertex[kVerticesPerQuad * quad + corner];
                vertex.x = corners[corner][0];
                vertex.y = corners[corner][1];
                vertex.z = 0.0f;
                vertex.rhw = 1.0f;
                vertex.colour = colour;
                vertex.u = glyph.texCoords[corner][0];
                vertex.v = glyph.texCoords[corner][1];
            }
            pen += glyph.advance + kerning;
            pPrevious = &glyph;
            ++quad;
        }
    }
    m_nQuadCount = quad;
}

// Relies on Draw having pushed the states first, so that these changes can be undone by its
// PopStates.
void CachedText::SetDrawStates()
{
    CDeviceStateCache* pCache = m_pStateCache;
    const DWORD filter = m_bLinearFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    // pixel stage 0: glyph coverage times the vertex colour
    pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    pCache->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pCache->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    pCache->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    pCache->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    pCache->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    pCache->SetSamplerState(0, D3DSAMP_MIPFILTER, filter);
    for (DWORD stage = 1; stage < 3; ++stage)
    {
        pCache->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pCache->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // output merger: blended over the scene; depth and culling as the caller left them
    pCache->SetRenderState(D3DRS_LIGHTING, FALSE);
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Only the switch is set here; the reference value and the comparison stay as the caller left
    // them.
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void CachedText::Draw()
{
    if (m_nCharacterCount == 0)
        return;
    if (!m_bBuilt)
    {
        // CreateBuffers also sets m_pStateCache, which the device lookup below depends on, so it
        // must have run once before anything can be drawn.
        if (!m_pVertexBuffer || m_nCharacterCount > m_nCapacity)
            CreateBuffers(m_nCharacterCount + kCapacityMargin);
        BuildQuads();
        m_bBuilt = true;
    }
    // Leaving here comes before PushStates, so pushes and pops stay balanced. The quads remain
    // built for the next call.
    IDirect3DDevice9* pDevice = m_pStateCache ? m_pStateCache->GetDevice() : nullptr;
    if (!pDevice)
        return;

    m_pStateCache->PushStates();
    SetDrawStates();
    // input
    pDevice->SetTexture(0, m_pFont ? m_pFont->GetTexture() : nullptr);
    pDevice->SetTexture(1, nullptr);
    pDevice->SetTexture(2, nullptr);
    // The updates must come before the buffers and offsets are read, because an update can create
    // the device buffer or move the data.
    m_pVertexBuffer->Update();
    m_pIndexBuffer->Update();
    if (m_pVertexBuffer->GetBuffer() && m_pIndexBuffer->GetBuffer())
    {
        pDevice->SetStreamSource(0, m_pVertexBuffer->GetBuffer(), m_pVertexBuffer->GetOffset(), sizeof(TextVertex));
        pDevice->SetIndices(m_pIndexBuffer->GetBuffer());
        pDevice->SetFVF(kTextFvf);
        pDevice->SetVertexShader(nullptr);
        pDevice->SetPixelShader(nullptr);
        // Every draw restarts the index pattern at its own first vertex.
        for (uint32_t first = 0; first < m_nQuadCount; first += kMaxQuadsPerDraw)
        {
            // The base vertex moves on while the indices start over: 40000 quads are drawn as
            // 16384, 16384 and 7232, from vertices 0, 65536 and 131072.
            const uint32_t quads = std::min(m_nQuadCount - first, kMaxQuadsPerDraw);
            pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(kVerticesPerQuad * first), 0,
                                          kVerticesPerQuad * quads, m_pIndexBuffer->GetStartIndex(), 2 * quads);
        }
    }
    // Also reached when a device buffer is missing, so the pushed states are restored in that case
    // too.
    m_pStateCache->PopStates();
}
