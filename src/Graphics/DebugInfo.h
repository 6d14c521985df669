// The process-wide collector of the scene's debug drawing: coloured 3D line
// segments, triangles and arrows in world space, and screen texts drawn at
// once or queued. Scene objects feed it every frame while their debug
// display is on; the frame draws what was collected with Draw, which also
// empties the lists, so memory stays flat however long the player runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Graphics/CachedText.h"
#include "Graphics/Font.h"

class CDeviceStateCache;

// A position-and-colour vertex (D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct DebugVertex
{
    float x, y, z;
    D3DCOLOR colour;
};

// Vertices with indices counting 0, 1, 2, ... in the order of addition.
struct DebugPrimitiveList
{
    std::vector<DebugVertex> vertices;
    std::vector<int32_t> indices;

    void Add(const D3DXVECTOR3& position, D3DCOLOR colour)
    {
        const DebugVertex vertex = {position.x, position.y, position.z, colour};
        indices.push_back(static_cast<int32_t>(vertices.size()));
        vertices.push_back(vertex);
    }
    // Keeps the room, so a steady stream of primitives allocates nothing.
    void Clear()
    {
        vertices.clear();
        indices.clear();
    }
};

class CDebugInfo
{
public:
    // Vertices a list takes between two frames that draw it. Beyond this,
    // nothing draws the lists, and more would only eat memory.
    static constexpr size_t kMaxListVertices = 1u << 20;
    // Characters the queued text takes between two drawn frames.
    static constexpr uint32_t kMaxQueuedCharacters = 1u << 20;

    // Created on first use; lives until process exit.
    static CDebugInfo* Instance();

    // Loads the font (LoadFont).
    CDebugInfo();
    // Loads "SmallFont.fnt", else "NewFont.fnt", from the main storage unless
    // a font is loaded; logs when neither exists and goes on without text.
    void LoadFont();
    // Lets the font's texture go with the device it was made on; LoadFont
    // makes it again on the next one.
    void ReleaseFont();
    CDebugInfo(const CDebugInfo&) = delete;
    CDebugInfo& operator=(const CDebugInfo&) = delete;

    void AddLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour);
    void AddTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXCOLOR& colour);
    // Six triangles: a shaft and a head one unit long beyond "to".
    void AddArrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour);
    // Immediate text replaces the previous immediate text and is drawn at
    // once; other text is queued for Draw.
    void AddText(uint32_t x, uint32_t y, const std::string& text, const D3DXCOLOR& colour, bool bImmediate);
    // As AddText, aligned on the point ((0.5, 0.5) centres the text).
    void AddTextAt(float x, float y, float ax, float ay, const std::string& text, const D3DXCOLOR& colour,
                   bool bImmediate);
    int MeasureText(const std::string& text) const;
    // Where console lines start and how far apart they are.
    void SetConsole(int32_t x, int32_t y, int32_t lineHeight);
    // Queues a line below the previous console line of this frame.
    void AddConsoleLine(const std::string& text, const D3DXCOLOR& colour);

    // Draws the lines and triangles with the device's view and projection,
    // then the queued text, and empties all of them for the next frame.
    void Draw();
    // Empties the lists and the queued text without drawing (a frame that
    // skips drawing still starts the next one empty).
    void Clear();

    const DebugPrimitiveList& GetLines() const { return m_Lines; }
    const DebugPrimitiveList& GetTriangles() const { return m_Triangles; }
    const CachedText& GetQueuedText() const { return m_QueuedText; }
    const CachedText& GetImmediateText() const { return m_ImmediateText; }
    const Font& GetFont() const { return m_Font; }
    int32_t GetConsoleX() const { return m_nConsoleX; }
    int32_t GetConsoleY() const { return m_nConsoleY; }
    int32_t GetConsoleLineHeight() const { return m_nConsoleLineHeight; }

private:
    // False (logged once) when the list is full.
    bool HasRoom(const DebugPrimitiveList& list, size_t nVertices);
    void ReportOverflow();
    void AddToText(float x, float y, float ax, float ay, const std::string& text, const D3DXCOLOR& colour,
                   bool bImmediate);
    void DrawPrimitives(IDirect3DDevice9* pDevice);

    CDeviceStateCache* m_pStateCache;
    DebugPrimitiveList m_Lines;
    DebugPrimitiveList m_Triangles;
    Font m_Font;
    CachedText m_QueuedText;
    CachedText m_ImmediateText;
    int32_t m_nConsoleX;
    int32_t m_nConsoleY;
    int32_t m_nConsoleLineHeight;
    int32_t m_nConsoleLineY;
    bool m_bOverflowReported;
};
