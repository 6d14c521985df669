// Pixel layouts as a table of bit fields over the pixel read as a
// little-endian integer of 2, 3 or 4 bytes. D3DFMT_R8G8B8 has its own
// three-byte row: handing it to the four-byte rules would run one byte into
// the next pixel and, on the last pixel of the last row, past the locked
// buffer.
#include "Graphics/SurfacePixels.h"

#include <cstdint>

#include "Utils/Log.h"

namespace
{

// A run of bits in the pixel integer, with shift counted from the lowest bit: R5G6B5 red {11, 5}
// is bits 11 to 15, maximum 31.
struct Field
{
    unsigned shift;
    unsigned bits; // 0: the format has no such field
};

// The byte count is both what LoadPixel and StorePixel touch and the step from one column to the
// next, so it must equal the format's real pixel size.
struct PixelLayout
{
    D3DFORMAT format;
    UINT bytes;
    Field red, green, blue, alpha;
};

// An X format's unused bits read as alpha and are the field alpha setting
// writes; R5G6B5, R8G8B8, V8U8 and L6V5U5 have no alpha field.
const PixelLayout kLayouts[] = {
    {D3DFMT_A8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}},
    {D3DFMT_X8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}},
    {D3DFMT_R8G8B8, 3, {16, 8}, {8, 8}, {0, 8}, {0, 0}},
    {D3DFMT_R5G6B5, 2, {11, 5}, {5, 6}, {0, 5}, {0, 0}},
    {D3DFMT_X1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}},
    {D3DFMT_A1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}},
    {D3DFMT_A4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}},
    {D3DFMT_X4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}},
    {D3DFMT_A8R3G3B2, 2, {5, 3}, {2, 3}, {0, 2}, {8, 8}},
    // Bump formats: U in red, V in green (and the luminance in blue), all
    // read as unsigned fields.
    {D3DFMT_V8U8, 2, {0, 8}, {8, 8}, {0, 0}, {0, 0}},
    {D3DFMT_L6V5U5, 2, {0, 5}, {5, 5}, {10, 6}, {0, 0}},
};

const char kDxtRefused[] = "FAILED to read info from DXT texture!\n";
const char kDestinationLockFailed[] = "FAILED to lock destination texture!\n";
const char kSourceLockFailed[] = "FAILED to lock source texture!\n";

// One third as the alpha mean has always weighted it.
const float kOneThird = 0.33333334f;

// The result points into the constant table and stays valid; null means the format has no row,
// which callers test before using it.
const PixelLayout* FindLayout(D3DFORMAT format)
{
    for (const PixelLayout& layout : kLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// A width of 0 gives 0, so code that divides by the result has to rule out an absent field first.
uint32_t FieldMax(const Field& field)
{
    return (1u << field.bits) - 1u;
}

uint32_t FieldValue(uint32_t pixel, const Field& field)
{
    return (pixel >> field.shift) & FieldMax(field);
}

float FieldFraction(uint32_t pixel, const Field& field)
{
    // An absent field would otherwise be 0 divided by 0, which is NaN rather than a usable colour.
    if (!field.bits)
        return 0.0f;
    // Dividing by the maximum, not by the number of values, makes a full field exactly 1: R5G6B5
    // green 63 gives 63/63.
    return static_cast<float>(FieldValue(pixel, field)) / static_cast<float>(FieldMax(field));
}

// Integer part of value x maximum. Values outside 0 to 1 stay inside their
// field instead of spilling into the neighbouring ones.
uint32_t PutField(uint32_t pixel, const Field& field, float value)
{
    if (!field.bits)
        return pixel;
    const uint32_t maximum = FieldMax(field);
    const float scaled = value * static_cast<float>(maximum);
    uint32_t raw = 0;
    // The limits are tested before the cast because converting a negative or too large float to an
    // unsigned integer is undefined. A NaN fails both tests and stores 0. In a 5-bit field 0.5
    // scales to 15.5 and is stored as 15.
    if (scaled >= static_cast<float>(maximum))
        raw = maximum;
    else if (scaled > 0.0f)
        raw = static_cast<uint32_t>(scaled);
    return (pixel & ~(maximum << field.shift)) | (raw << field.shift);
}

// Going byte by byte needs no alignment and reads nothing beyond the pixel, which matters for
// three-byte pixels at the end of a buffer.
uint32_t LoadPixel(const BYTE* pPixel, UINT bytes)
{
    uint32_t pixel = 0;
    for (UINT i = 0; i < bytes; ++i)
        pixel |= static_cast<uint32_t>(pPixel[i]) << (8 * i);
    return pixel;
}

void StorePixel(BYTE* pPixel, UINT bytes, uint32_t pixel)
{
    for (UINT i = 0; i < bytes; ++i)
        pPixel[i] = static_cast<BYTE>(pixel >> (8 * i));
}

// Holds one level's surface and its lock; both are given back however the
// work on the level ends.
class LockedLevel
{
public:
    // A failed surface leaves a null pointer, which Lock later reports as failure. A failed
    // description leaves width and height 0, so loops over the level do nothing.
    LockedLevel(IDirect3DTexture9* pTexture, UINT level) : m_pSurface(nullptr), m_bLocked(false)
    {
        m_Desc = {};
        m_Rect = {};
        if (FAILED(pTexture->GetSurfaceLevel(level, &m_pSurface)) || !m_pSurface)
            m_pSurface = nullptr;
        else if (FAILED(m_pSurface->GetDesc(&m_Desc)))
            m_Desc = {};
    }
    // The unlock has to come first, since it needs the surface that the release may destroy.
    ~LockedLevel()
    {
        if (m_bLocked)
            m_pSurface->UnlockRect();
        if (m_pSurface)
            m_pSurface->Release();
    }
    // A copy would unlock and release the same surface a second time.
    LockedLevel(const LockedLevel&) = delete;
    LockedLevel& operator=(const LockedLevel&) = delete;

    bool Lock(DWORD flags)
    {
        m_bLocked = m_pSurface && SUCCEEDED(m_pSurface->LockRect(&m_Rect, nullptr, flags)) && m_Rect.pBits;
        return m_bLocked;
    }
    bool HasSurface() const { return m_pSurface != nullptr; }
    const D3DSURFACE_DESC& Desc() const { return m_Desc; }
    // Valid only after Lock has returned true. Rows are stepped by the pitch because it can be
    // larger than width x pixel size.
    BYTE* Row(UINT row) const { return static_cast<BYTE*>(m_Rect.pBits) + static_cast<INT_PTR>(row) * m_Rect.Pitch; }

private:
    IDirect3DSurface9* m_pSurface;
    bool m_bLocked;
    D3DSURFACE_DESC m_Desc;
    D3DLOCKED_RECT m_Rect;
};

bool IsDxtFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// Copies the overlapping pixels of one level; false when a lock failed.
bool CopyLevel(IDirect3DTexture9* pDestination, IDirect3DTexture9* pSource, UINT level, bool& bSameSize)
{
    LockedLevel destination(pDestination, level);
    LockedLevel source(pSource, level);
    const D3DSURFACE_DESC& destinationDesc = destination.Desc();
    const D3DSURFACE_DESC& sourceDesc = source.Desc();
    // Set before either lock, so the caller gets the size comparison even when the copy fails.
    bSameSize = destinationDesc.Width == sourceDesc.Width && destinationDesc.Height == sourceDesc.Height;
    if (!destination.Lock(0))
    {
        LogPrintf(&g_Log, "%s", kDestinationLockFailed);
        return false;
    }
    if (!source.Lock(D3DLOCK_READONLY))
    {
        LogPrintf(&g_Log, "%s", kSourceLockFailed);
        return false;
    }
    // Nothing is scaled: a 256x256 level copied into a 128x64 one gives its top left 128x64
    // pixels.
    const UINT rows = destinationDesc.Height < sourceDesc.Height ? destinationDesc.Height : sourceDesc.Height;
    const UINT columns = destinationDesc.Width < sourceDesc.Width ? destinationDesc.Width : sourceDesc.Width;
    for (UINT row = 0; row < rows; ++row)
    {
        const BYTE* pSourceRow = source.Row(row);
        BYTE* pDestinationRow = destination.Row(row);
        for (UINT column = 0; column < columns; ++column)
        {
            // Starts at zero for each pixel because ReadPixel leaves the colour alone when the
            // format has no row in the table.
            D3DXCOLOR colour(0.0f, 0.0f, 0.0f, 0.0f);
            ReadPixel(pSourceRow, sourceDesc.Format, column, colour);
            WritePixel(pDestinationRow, destinationDesc.Format, column, colour);
        }
    }
    return true;
}

} // namespace

// The column is not checked against the row's width, so the caller must keep it in range.
void ReadPixel(const void* pRow, D3DFORMAT format, UINT column, D3DXCOLOR& colour)
{
    const PixelLayout* pLayout = FindLayout(format);
    if (!pLayout || !pRow)
        return;
    const uint32_t pixel = LoadPixel(static_cast<const BYTE*>(pRow) + column * pLayout->bytes, pLayout->bytes);
    colour.r = FieldFraction(pixel, pLayout->red);
    colour.g = FieldFraction(pixel, pLayout->green);
    colour.b = FieldFraction(pixel, pLayout->blue);
    colour.a = FieldFraction(pixel, pLayout->alpha);
}

void WritePixel(void* pRow, D3DFORMAT format, UINT column, const D3DXCOLOR& colour)
{
    const PixelLayout* pLayout = FindLayout(format);
    if (!pLayout || !pRow)
        return;
    BYTE* pPixel = static_cast<BYTE*>(pRow) + column * pLayout->bytes;
    // The old pixel is loaded first so that bits outside the colour fields survive. White written
    // over X1R5G5B5 0x8000 gives 0xFFFF, but over 0x0000 it gives 0x7FFF.
    uint32_t pixel = LoadPixel(pPixel, pLayout->bytes);
    pixel = PutField(pixel, pLayout->red, colour.r);
    pixel = PutField(pixel, pLayout->green, colour.g);
    pixel = PutField(pixel, pLayout->blue, colour.b);
    StorePixel(pPixel, pLayout->bytes, pixel);
}

bool CopyTexturePixels(IDirect3DTexture9* pDestination, IDirect3DTexture9* pSource)
{
    if (!pDestination || !pSource)
        return false;
    D3DSURFACE_DESC sourceTop = {};
    // The top level's format stands for the whole texture, as all levels of a texture share one
    // format.
    if (FAILED(pSource->GetLevelDesc(0, &sourceTop)))
        return false;
    if (IsDxtFormat(sourceTop.Format))
    {
        LogPrintf(&g_Log, "%s", kDxtRefused);
        return false;
    }
    const DWORD destinationLevels = pDestination->GetLevelCount();
    const DWORD sourceLevels = pSource->GetLevelCount();
    const DWORD levels = destinationLevels < sourceLevels ? destinationLevels : sourceLevels;
    // Differing level counts still copy what they share: with 9 and 8 levels, 8 are tried and the
    // result is false.
    bool bEqual = destinationLevels == sourceLevels;
    for (DWORD level = 0; level < levels; ++level)
    {
        bool bSameSize = false;
        // CopyLevel has to be called before bSameSize is tested, because it fills it in. A failed
        // or mismatched level only clears the result, and the loop goes on to the smaller levels.
        if (!CopyLevel(pDestination, pSource, level, bSameSize) || !bSameSize)
            bEqual = false;
    }
    return bEqual;
}

void SetAlphaFromColour(IDirect3DTexture9* pTexture)
{
    if (!pTexture)
        return;
    D3DSURFACE_DESC top = {};
    if (FAILED(pTexture->GetLevelDesc(0, &top)))
        return;
    const PixelLayout* pLayout = FindLayout(top.Format);
    if (!pLayout || !pLayout->alpha.bits)
        return;
    // Each table row with an alpha field also has red, green and blue fields, so none of the
    // divisors below is 0. A new row with alpha but lacking a colour would break that.
    const float redMax = static_cast<float>(FieldMax(pLayout->red));
    const float greenMax = static_cast<float>(FieldMax(pLayout->green));
    const float blueMax = static_cast<float>(FieldMax(pLayout->blue));
    const float alphaMax = static_cast<float>(FieldMax(pLayout->alpha));
    const DWORD levels = pTexture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level)
    {
        LockedLevel surface(pTexture, level);
        // LockedLevel gives back the surface here as well, so skipping a level leaks nothing.
        if (!surface.Lock(0))
            continue;
        const D3DSURFACE_DESC& desc = surface.Desc();
        for (UINT row = 0; row < desc.Height; ++row)
        {
            // The pointer is taken afresh for each row, since stepping on from the last pixel
            // would land in any padding at the row's end.
            BYTE* pPixel = surface.Row(row);
            for (UINT column = 0; column < desc.Width; ++column, pPixel += pLayout->bytes)
            {
                uint32_t pixel = LoadPixel(pPixel, pLayout->bytes);
                const float mean = (static_cast<float>(FieldValue(pixel, pLayout->red)) / redMax +
                                    static_cast<float>(FieldValue(pixel, pLayout->green)) / greenMax +
                                    static_cast<float>(FieldValue(pixel, pLayout->blue)) / blueMax) *
                                   kOneThird;
                // The cast drops the fraction. In A8R8G8B8 pure red has mean 1/3 and gets alpha
                // 85, while white gets 255. With a 1-bit alpha field only full white reaches 1,
                // and any darker pixel gets 0.
                const uint32_t alpha = static_cast<uint32_t>(mean * alphaMax);
                const uint32_t alphaFieldMax = FieldMax(pLayout->alpha);
                // Only the alpha bits are cleared and replaced, so the colour the mean came from
                // is stored back unchanged.
                pixel = (pixel & ~(alphaFieldMax << pLayout->alpha.shift)) |
                        ((alpha & alphaFieldMax) << pLayout->alpha.shift);
                StorePixel(pPixel, pLayout->bytes, pixel);
            }
        }
    }
}
