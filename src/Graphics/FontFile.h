// The ".fnt" font file of the player: a 32-byte header, glyph records,
// kerning pairs and the glyph picture, all integers little-endian. The
// reader checks every count and size against the data's length before it
// hands anything out, so a cut or inflated file is refused, never read past.
#pragma once

#include <cstdint>
#include <vector>

struct FontFileGlyph
{
    // Version 0: the ANSI character in the low byte; version 1: one UTF-16
    // code unit in the low 16 bits.
    uint32_t character;
    int32_t xOffset; // pen position to the quad's left edge
    int32_t yOffset; // line top to the quad's top edge
    int32_t textureX;
    int32_t textureY;
    int32_t width;
    int32_t height;
    int32_t advance;
};

struct FontFileKerningPair
{
    uint16_t first; // UTF-16 in every version
    uint16_t second;
    int32_t amount;
};

struct FontFileContents
{
    int version; // 1: UTF-16 glyph characters; anything else: ANSI bytes
    int32_t lineHeight;
    int32_t textureWidth;
    int32_t textureHeight;
    std::vector<FontFileGlyph> glyphs;
    std::vector<FontFileKerningPair> kerningPairs;
    // The picture inside the caller's data, any format D3DX reads from memory.
    const void* pImage;
    uint32_t imageBytes;
};

enum
{
    kFontFileHeaderBytes = 32,
    kFontFileGlyphBytes = 32,
    kFontFileKerningPairBytes = 8,
};

// False, with a log line that says what is wrong, when the data is not a
// whole font: too short, another mark, a count or size that is negative or
// runs past the end, or a picture of no pixels.
bool ReadFontFile(const void* pData, uint32_t nLength, FontFileContents& contents);
