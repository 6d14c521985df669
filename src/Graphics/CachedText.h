// A batch of text entries in one font, turned into one vertex buffer of
// screen-space quads when first drawn after a Clear and drawn with one
// indexed draw until the next Clear. Owners that change their text every
// frame clear and refill it every frame; owners of fixed text fill it once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Graphics/ManagedBuffer.h"

class CDeviceStateCache;
class Font;

struct TextEntry
{
    std::string text; // 8-bit characters of the ANSI code page
    float x; // top-left corner, on a pixel centre
    float y;
    D3DXCOLOR colour;
    float scale;
};

class CachedText
{
public:
    // 16-bit indices reach 65535, so one draw takes at most 16384 quads;
    // longer text is drawn in several draws of the same buffers.
    static constexpr uint32_t kMaxQuadsPerDraw = 16384;
    // The buffers grow with this margin so that slowly growing text does not
    // make them again every cycle.
    static constexpr uint32_t kCapacityMargin = 1000;

    CachedText();
    ~CachedText();
    CachedText(const CachedText&) = delete;
    CachedText& operator=(const CachedText&) = delete;

    // Not owned; set before the first Draw.
    void SetFont(Font* pFont) { m_pFont = pFont; }
    Font* GetFont() const { return m_pFont; }
    void SetLinearFilter(bool bLinear) { m_bLinearFilter = bLinear; }

    // Adds the text with its top-left corner at (x, y), snapped to a pixel
    // centre; returns its width in whole pixels. Text added after a Draw
    // shows only after the next Clear and refill.
    int AddText(const std::string& text, float x, float y, const D3DXCOLOR& colour, float scale);
    // (ax, ay) = (0, 0) puts the top-left corner at (x, y), (0.5, 0.5) the
    // centre, (1, 1) the bottom-right corner.
    int AddTextAligned(const std::string& text, float x, float y, float ax, float ay, const D3DXCOLOR& colour,
                       float scale);
    // Pen advance plus kerning of the characters that have glyphs.
    float MeasureWidth(const std::string& text, float scale) const;
    // Drops the entries; the buffers stay for the next cycle.
    void Clear();
    // Builds the quads on the first call of a cycle, then draws them all.
    void Draw();

    const std::vector<TextEntry>& GetEntries() const { return m_Entries; }
    uint32_t GetCharacterCount() const { return m_nCharacterCount; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetQuadCount() const { return m_nQuadCount; }
    bool IsBuilt() const { return m_bBuilt; }
    const std::shared_ptr<CManagedVertexBuffer>& GetVertexBuffer() const { return m_pVertexBuffer; }
    const std::shared_ptr<CManagedIndexBuffer>& GetIndexBuffer() const { return m_pIndexBuffer; }

private:
    void CreateBuffers(uint32_t nCapacity);
    void BuildQuads();
    void SetDrawStates();

    std::vector<TextEntry> m_Entries;
    std::shared_ptr<CManagedVertexBuffer> m_pVertexBuffer;
    std::shared_ptr<CManagedIndexBuffer> m_pIndexBuffer;
    CDeviceStateCache* m_pStateCache;
    uint32_t m_nVertexCount;
    uint32_t m_nIndexCount;
    uint32_t m_nCapacity; // characters
    Font* m_pFont;
    uint32_t m_nCharacterCount;
    bool m_bBuilt;
    uint32_t m_nQuadCount;
    bool m_bLinearFilter;
};
