/*
 * Turns font data from memory, disk, a program resource or the main storage into a glyph table
 * indexed by character byte, a list of kerning pairs and a texture. The other loaders only fetch
 * bytes and hand them to LoadFromMemory, which parses into a local struct before it touches a
 * member. Glyphs are filled before kerning, because the kerning amounts are written into the glyph
 * entries. The texture comes last, while the source bytes its image lies in are still held by the
 * caller.
 */
#include "Graphics/Font.h"

#include <cstdio>

#include <d3dx9tex.h>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/TextureMemory.h"
#include "Utils/Storage.h"

namespace
{

// UTF-16 code units reach the glyph table as bytes of the ANSI code page. A
// unit that page cannot show is dropped rather than folded onto the default
// character, which would give "?" the glyph or the kerning of another letter.
bool ToAnsiByte(uint32_t codeUnit, unsigned char& byte)
{
    const wchar_t wide = static_cast<wchar_t>(codeUnit & 0xFFFF);
    char ansi[2] = {};
    BOOL bUsedDefault = FALSE;
    // A character that needs two bytes on a double-byte code page returns 2 and is refused too,
    // since the table is indexed by a single byte.
    if (WideCharToMultiByte(CP_ACP, 0, &wide, 1, ansi, sizeof(ansi), nullptr, &bUsedDefault) != 1 || bUsedDefault)
        return false;
    byte = static_cast<unsigned char>(ansi[0]);
    return true;
}

bool ReadWholeStream(FILE* pStream, std::vector<unsigned char>& data)
{
    unsigned char chunk[65536];
    size_t nRead;
    while ((nRead = fread(chunk, 1, sizeof(chunk), pStream)) > 0)
        data.insert(data.end(), chunk, chunk + nRead);
    // fread returns 0 both at the end and on an error; ferror tells them apart, so a partly read
    // file is not taken for a whole one.
    return !ferror(pStream);
}

} // namespace

Font::Font() : m_pTexture(nullptr), m_nLineHeight(0)
{
}

Font::~Font()
{
    Release();
}

bool Font::LoadFromMemory(const void* pData, uint32_t nLength)
{
    FontFileContents contents;
    if (!ReadFontFile(pData, nLength, contents))
        return false;

    // The old texture goes only after the new data has parsed. The pointer is cleared because
    // CreateTexture can return early without setting it.
    if (m_pTexture)
    {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
    m_nLineHeight = contents.lineHeight;
    FillGlyphTable(contents);
    FillKerning(contents);
    return CreateTexture(contents);
}

void Font::FillGlyphTable(const FontFileContents& contents)
{
    // A reload starts from an empty table, so no glyph of the old font stays.
    m_Glyphs.assign(kGlyphTableSize, FontGlyph());
    const float textureWidth = static_cast<float>(contents.textureWidth);
    const float textureHeight = static_cast<float>(contents.textureHeight);
    for (const FontFileGlyph& record : contents.glyphs)
    {
        // Version 1 records hold UTF-16 units, other versions use the low byte as it is. On code
        // page 1252 a version 1 record 0x20AC lands in entry 0x80; in another version it would
        // land in 0xAC. When two records reach the same entry, the later one wins.
        unsigned char character = static_cast<unsigned char>(record.character & 0xFF);
        if (contents.version == 1 && !ToAnsiByte(record.character, character))
            continue;
        FontGlyph& glyph = m_Glyphs[character];
        // Pixels become fractions of the texture: x 64 and width 16 in a 256 wide texture give tu
        // 0.25, du 0.0625 and a right edge of 0.3125.
        const float tu = record.textureX / textureWidth;
        const float tv = record.textureY / textureHeight;
        glyph.width = static_cast<float>(record.width);
        glyph.height = static_cast<float>(record.height);
        glyph.du = record.width / textureWidth;
        glyph.dv = record.height / textureHeight;
        // Clockwise from the top left corner.
        const float corners[4][2] = {
            {tu, tv}, {tu + glyph.du, tv}, {tu + glyph.du, tv + glyph.dv}, {tu, tv + glyph.dv}};
        for (int corner = 0; corner < 4; ++corner)
        {
            glyph.texCoords[corner][0] = corners[corner][0];
            glyph.texCoords[corner][1] = corners[corner][1];
        }
        glyph.xOffset = static_cast<float>(record.xOffset);
        glyph.yOffset = static_cast<float>(record.yOffset);
        glyph.advance = static_cast<float>(record.advance);
        glyph.bValid = true;
    }
}

void Font::FillKerning(const FontFileContents& contents)
{
    m_KerningPairs = contents.kerningPairs;
    for (const FontFileKerningPair& pair : m_KerningPairs)
    {
        unsigned char first, second;
        // A pair with a unit the code page cannot show stays in m_KerningPairs but gets no table
        // entry. A repeated pair takes the last amount.
        if (ToAnsiByte(pair.first, first) && ToAnsiByte(pair.second, second))
            m_Glyphs[first].kerning[second] = pair.amount;
    }
}

bool Font::CreateTexture(const FontFileContents& contents)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    if (!pCache->GetDevice())
        return false;
    // One mip level, with D3DX choosing the size. The managed pool lets the texture survive a
    // device reset without being loaded again.
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        pCache->GetDevice(), contents.pImage, contents.imageBytes, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, D3DX_FILTER_BOX, 0, nullptr, nullptr, &m_pTexture);
    if (FAILED(hr))
    {
        m_pTexture = nullptr;
        return false;
    }
    pCache->AddLoadedTextureMemory(GetTextureMemorySize(m_pTexture));
    return true;
}

bool Font::LoadFromFile(const char* pszPath)
{
    FILE* pStream = pszPath ? fopen(pszPath, "rb") : nullptr;
    if (!pStream)
        return false;
    std::vector<unsigned char> data;
    const bool bRead = ReadWholeStream(pStream, data);
    fclose(pStream);
    // The length is passed on in 32 bits, so a larger file is refused rather than cut short.
    if (!bRead || data.size() > UINT32_MAX)
        return false;
    return LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()));
}

bool Font::LoadFromResource(const char* pszName)
{
    HMODULE hModule = GetModuleHandleA(nullptr);
    HRSRC hInfo = pszName ? FindResourceA(hModule, pszName, MAKEINTRESOURCEA(10) /* RT_RCDATA */) : nullptr;
    if (!hInfo)
        return false;
    HGLOBAL hResource = LoadResource(hModule, hInfo);
    const void* pData = hResource ? LockResource(hResource) : nullptr;
    if (!pData)
        return false;
    return LoadFromMemory(pData, SizeofResource(hModule, hInfo));
}

bool Font::LoadFromStorage(const char* pszName)
{
    Storage::CMainStorage* pStorage = Storage::GetMainStorage();
    Storage::IStorageFile* pFile = pStorage->OpenFile(pszName);
    if (!pFile)
        return false;
    const uint32_t nSize = pFile->GetSize();
    pFile->Seek(0);
    const void* pData = pFile->GetData(nSize);
    const bool bLoaded = pData && LoadFromMemory(pData, nSize);
    // Freed only after the load has finished, because the parsed contents point into this data.
    // The file is closed whether or not the load worked.
    pFile->FreeData();
    pStorage->CloseFile(pFile);
    return bLoaded;
}

// The cleared pointer and tables let the destructor run this again after an explicit call. The
// line height keeps its last value.
void Font::Release()
{
    if (m_pTexture)
    {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
    m_KerningPairs.clear();
    m_Glyphs.clear();
}
