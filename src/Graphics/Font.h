// A bitmap font: the glyph picture as a texture and the table that says where
// each glyph lies in it, how it is placed and how far the pen advances, plus
// kerning pairs. Fonts come from ".fnt" data in memory, on disk, in the
// program's resources or in the main storage.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Graphics/FontFile.h"
#include "Graphics/FontGlyph.h"

class Font
{
public:
    enum
    {
        kGlyphTableSize = 256,
    };

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Parses the font and creates its texture through the state cache's
    // device. Bad data is refused (logged) and leaves the font as it was; a
    // texture that cannot be created gives false but keeps the tables, so
    // measuring still works. Loading again replaces the earlier font.
    bool LoadFromMemory(const void* pData, uint32_t nLength);
    // A file on disk, relative to the current folder.
    bool LoadFromFile(const char* pszPath);
    // An RT_RCDATA resource of the program.
    bool LoadFromResource(const char* pszName);
    // A file of the main storage: the program's resources and the folders
    // mounted in it, never whatever the current folder happens to be.
    bool LoadFromStorage(const char* pszName);
    // Releases the texture and empties the glyph table and the kerning pairs.
    void Release();

    // A filled, alpha-blended rectangle in pixels, drawn at once; nothing
    // without a device.
    static void DrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const D3DXCOLOR& colour);

    IDirect3DTexture9* GetTexture() const { return m_pTexture; }
    // Null when the font holds no glyph table (never loaded or released).
    const FontGlyph* GetGlyphTable() const { return m_Glyphs.empty() ? nullptr : m_Glyphs.data(); }
    const std::vector<FontFileKerningPair>& GetKerningPairs() const { return m_KerningPairs; }
    int32_t GetLineHeight() const { return m_nLineHeight; }

private:
    void FillGlyphTable(const FontFileContents& contents);
    void FillKerning(const FontFileContents& contents);
    bool CreateTexture(const FontFileContents& contents);

    IDirect3DTexture9* m_pTexture;
    std::vector<FontGlyph> m_Glyphs;
    std::vector<FontFileKerningPair> m_KerningPairs;
    int32_t m_nLineHeight;
};
