/*
 * Parses font data into a FontFileContents: a header, the glyph records, the kerning pairs and the
 * image bytes, in that order. The mark, the counts and the sizes are checked before anything is
 * written to the result, so a refusal leaves the caller's struct as it was. The image is not
 * copied: pImage points into the caller's data, which has to stay alive until the image has been
 * used.
 */
#include "Graphics/FontFile.h"

#include <cstdlib>
#include <cstring>

#include "Utils/Log.h"

namespace
{

const char kFontMark[4] = {'f', 'n', 't', '0'};

int32_t ReadInt32(const unsigned char* p)
{
    // Little-endian, byte by byte, so the data needs no alignment: 2C 01 00 00 gives 300 and FF FF
    // FF FF gives -1. The casts to unsigned keep a high top byte from being shifted into the sign
    // of an int.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

uint16_t ReadUInt16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Returns false in every case, so that a caller can log and refuse in one statement.
bool RefuseCount(const char* pszWhat, int32_t nValue, uint32_t nLength)
{
    LogPrintf(&g_Log, "Font: FAILED to read font data: %s %d does not fit %u bytes\n", pszWhat, nValue, nLength);
    return false;
}

} // namespace

bool ReadFontFile(const void* pData, uint32_t nLength, FontFileContents& contents)
{
    if (!pData || nLength < kFontFileHeaderBytes)
    {
        LogPrintf(&g_Log, "Font: FAILED to read font data: %u bytes are shorter than a font header\n",
                  pData ? nLength : 0u);
        return false;
    }
    const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
    if (std::memcmp(pBytes, kFontMark, sizeof(kFontMark)) != 0)
    {
        LogPrintf(&g_Log, "Font: FAILED to read font data: no \"fnt0\" mark\n");
        return false;
    }

    // The version is one decimal digit.
    const char versionText[2] = {static_cast<char>(pBytes[4]), '\0'};
    // A character that is no digit gives 0 and is not refused; the version is only passed on to
    // the caller.
    const int version = std::atoi(versionText);
    const int32_t lineHeight = ReadInt32(pBytes + 8);
    const int32_t textureWidth = ReadInt32(pBytes + 12);
    const int32_t textureHeight = ReadInt32(pBytes + 16);
    const int32_t imageBytes = ReadInt32(pBytes + 20);
    const int32_t glyphCount = ReadInt32(pBytes + 24);
    const int32_t pairCount = ReadInt32(pBytes + 28);

    // Sizes are summed in 64 bits so that no count can wrap them around.
    const uint64_t available = nLength - kFontFileHeaderBytes;
    // The sign is tested first, since a negative count would turn into a huge one in the unsigned
    // product. Each later check adds its own bytes to those already found to fit.
    if (glyphCount < 0 || uint64_t(glyphCount) * kFontFileGlyphBytes > available)
        return RefuseCount("glyph count", glyphCount, nLength);
    const uint64_t glyphBytes = uint64_t(glyphCount) * kFontFileGlyphBytes;
    if (pairCount < 0 || glyphBytes + uint64_t(pairCount) * kFontFileKerningPairBytes > available)
        return RefuseCount("kerning pair count", pairCount, nLength);
    const uint64_t tableBytes = glyphBytes + uint64_t(pairCount) * kFontFileKerningPairBytes;
    // An image of no bytes is refused, while spare bytes after the image are accepted.
    if (imageBytes <= 0 || tableBytes + uint64_t(imageBytes) > available)
        return RefuseCount("image byte count", imageBytes, nLength);
    // The texture size divides every texture coordinate.
    if (textureWidth <= 0)
        return RefuseCount("texture width", textureWidth, nLength);
    if (textureHeight <= 0)
        return RefuseCount("texture height", textureHeight, nLength);

    contents.version = version;
    contents.lineHeight = lineHeight;
    contents.textureWidth = textureWidth;
    contents.textureHeight = textureHeight;

    // The reads below have no bounds checks of their own; they rely on the sums above.
    const unsigned char* p = pBytes + kFontFileHeaderBytes;
    contents.glyphs.resize(glyphCount);
    for (FontFileGlyph& glyph : contents.glyphs)
    {
        glyph.character = static_cast<uint32_t>(ReadInt32(p));
        glyph.xOffset = ReadInt32(p + 4);
        glyph.yOffset = ReadInt32(p + 8);
        glyph.textureX = ReadInt32(p + 12);
        glyph.textureY = ReadInt32(p + 16);
        glyph.width = ReadInt32(p + 20);
        glyph.height = ReadInt32(p + 24);
        glyph.advance = ReadInt32(p + 28);
        p += kFontFileGlyphBytes;
    }
    contents.kerningPairs.resize(pairCount);
    for (FontFileKerningPair& pair : contents.kerningPairs)
    {
        // Two 16-bit characters, then a signed 32-bit amount, so kerning can pull letters together
        // as well as push them apart.
        pair.first = ReadUInt16(p);
        pair.second = ReadUInt16(p + 2);
        pair.amount = ReadInt32(p + 4);
        p += kFontFileKerningPairBytes;
    }
    // Both tables have been stepped over, so p now stands on the first image byte.
    contents.pImage = p;
    contents.imageBytes = static_cast<uint32_t>(imageBytes);
    return true;
}
