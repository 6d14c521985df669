// Pixel reads and writes on plain memory rows: the bit layout of every
// format, round trips of a table of colours, and a guard band after the last
// row that no write may touch.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Graphics/SurfacePixels.h"

namespace
{

// One row of the table that drives the two loop tests. Pixels sit in a DWORD with their first
// memory byte lowest, so R5G6B5 after the write is 31 << 11 | 31 << 5 | 7 = 0xFBE7.
struct FormatCase
{
    const char* name;
    D3DFORMAT format;
    UINT bytes;
    DWORD before;     // pixel before the write
    DWORD afterWrite; // after writing (1, 0.5, 0.25, 0.75)
    // False where the format has no such field: V8U8 holds only red and green, so its blue must
    // read back as 0.
    bool red, green, blue;
    // Unused X bits count as alpha too: 0x5 in the top four bits of X4R4G4B4 reads as 5 / 15. A
    // format without spare bits reads 0.
    float alphaOfBefore; // what reading `before` gives as alpha
};

// Hand-worked: 0.5 and 0.25 of a field's maximum, truncated; alpha bits kept.
const FormatCase kFormats[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, 0x12345678, 0x12FF7F3F, true, true, true, 0x12 / 255.0f},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, 0xFF000000, 0xFFFF7F3F, true, true, true, 1.0f},
    {"R8G8B8", D3DFMT_R8G8B8, 3, 0x00345678, 0x00FF7F3F, true, true, true, 0.0f},
    {"R5G6B5", D3DFMT_R5G6B5, 2, 0x0000, 0xFBE7, true, true, true, 0.0f},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, 2, 0x8000, 0xFDE7, true, true, true, 1.0f},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, 2, 0x0000, 0x7DE7, true, true, true, 0.0f},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 2, 0xA000, 0xAF73, true, true, true, 10 / 15.0f},
    {"X4R4G4B4", D3DFMT_X4R4G4B4, 2, 0x5000, 0x5F73, true, true, true, 5 / 15.0f},
    {"A8R3G3B2", D3DFMT_A8R3G3B2, 2, 0xC300, 0xC3EC, true, true, true, 0xC3 / 255.0f},
    {"V8U8", D3DFMT_V8U8, 2, 0x0000, 0x7FFF, true, true, false, 0.0f},
    {"L6V5U5", D3DFMT_L6V5U5, 2, 0x0000, 0x3DFF, true, true, true, 0.0f},
};

const BYTE kGuard = 0xCD;
// Room for four pixels of the widest format, so a write several pixels too far is still noticed.
const UINT kGuardBytes = 16;

// A tightly packed block of rows filled with one pixel value, followed by a
// guard band.
struct PixelBlock
{
    // For R8G8B8 at 3 x 2 the pitch is 9, the pixels take 18 bytes and the vector holds 34.
    PixelBlock(const FormatCase& c, UINT width, UINT height)
        : bytes(c.bytes), pitch(width * c.bytes), rows(height), memory(pitch * height + kGuardBytes, kGuard)
    {
        for (UINT i = 0; i < width * height; ++i)
            std::memcpy(&memory[i * bytes], &c.before, bytes);
    }
    BYTE* Row(UINT row) { return &memory[row * pitch]; }
    DWORD Pixel(UINT row, UINT column)
    {
        // Starting from zero leaves the high bytes clear for two- and three-byte pixels, so the
        // result compares directly with a DWORD from the table.
        DWORD pixel = 0;
        std::memcpy(&pixel, Row(row) + column * bytes, bytes);
        return pixel;
    }
    bool GuardUntouched() const
    {
        for (UINT i = pitch * rows; i < memory.size(); ++i)
            if (memory[i] != kGuard)
                return false;
        return true;
    }
    // Must stay declared before memory: members are initialised in declaration order, and the
    // vector's size is computed from pitch.
    UINT bytes, pitch, rows;
    std::vector<BYTE> memory;
};

TEST(SurfacePixels, WritesEachFormatsFieldsAndKeepsItsAlphaBits)
{
    for (const FormatCase& c : kFormats)
    {
        SCOPED_TRACE(c.name);
        PixelBlock block(c, 3, 2);
        // Targets the last pixel of the last row, so one byte too many lands in the guard band.
        // The 0.75 alpha must leave no trace, because writes keep the bits already there.
        WritePixel(block.Row(1), c.format, 2, D3DXCOLOR(1.0f, 0.5f, 0.25f, 0.75f));
        EXPECT_EQ(c.afterWrite, block.Pixel(1, 2));
        EXPECT_EQ(c.before, block.Pixel(1, 1)) << "the neighbour changed";
        EXPECT_TRUE(block.GuardUntouched());
    }
}

TEST(SurfacePixels, EveryFormatRoundTripsATableOfColoursInsideItsRows)
{
    // Components are only 0 or 1, which every field width stores exactly, so the floats can be
    // compared without a tolerance.
    const D3DXCOLOR kColours[] = {
        {0, 0, 0, 0}, {1, 1, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0},
    };
    const UINT kWidth = 7, kHeight = 3;
    for (const FormatCase& c : kFormats)
    {
        SCOPED_TRACE(c.name);
        PixelBlock block(c, kWidth, kHeight);
        // Every pixel of every row, the last pixel of the last row included.
        for (UINT row = 0; row < kHeight; ++row)
            for (UINT column = 0; column < kWidth; ++column)
                WritePixel(block.Row(row), c.format, column, kColours[(row + column) % 7]);
        EXPECT_TRUE(block.GuardUntouched()) << "a write ran past the last row";
        for (UINT row = 0; row < kHeight; ++row)
            for (UINT column = 0; column < kWidth; ++column)
            {
                const D3DXCOLOR& written = kColours[(row + column) % 7];
                // Starts at -1, which no format can return, so a channel that ReadPixel leaves
                // alone shows up.
                D3DXCOLOR read(-1, -1, -1, -1);
                ReadPixel(block.Row(row), c.format, column, read);
                EXPECT_EQ(c.red ? written.r : 0.0f, read.r) << row << "," << column;
                EXPECT_EQ(c.green ? written.g : 0.0f, read.g) << row << "," << column;
                EXPECT_EQ(c.blue ? written.b : 0.0f, read.b) << row << "," << column;
                EXPECT_EQ(c.alphaOfBefore, read.a) << row << "," << column;
            }
    }
}

TEST(SurfacePixels, ThreeBytePixelsSitThreeBytesApart)
{
    // Bytes run blue, green, red, so column 1 starts at byte 3 with blue 0x44. The guard byte
    // after it reveals a four-byte write.
    BYTE row[3 * 2 + 1] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, kGuard};
    D3DXCOLOR colour;
    ReadPixel(row, D3DFMT_R8G8B8, 1, colour);
    EXPECT_EQ(D3DXCOLOR(0x66 / 255.0f, 0x55 / 255.0f, 0x44 / 255.0f, 0.0f), colour);
    WritePixel(row, D3DFMT_R8G8B8, 1, D3DXCOLOR(1, 0, 1, 1));
    const BYTE expected[] = {0x11, 0x22, 0x33, 0xFF, 0x00, 0xFF, kGuard};
    EXPECT_EQ(0, std::memcmp(expected, row, sizeof(row)));
}

TEST(SurfacePixels, KnownSixteenBitValues)
{
    WORD pixel = 0xFFFF;
    D3DXCOLOR colour;
    ReadPixel(&pixel, D3DFMT_R5G6B5, 0, colour);
    EXPECT_EQ(D3DXCOLOR(1, 1, 1, 0), colour);

    pixel = 0x8000;
    ReadPixel(&pixel, D3DFMT_A1R5G5B5, 0, colour);
    EXPECT_EQ(D3DXCOLOR(0, 0, 0, 1), colour);
    // The alpha of 0 is ignored: bit 15 stays set and red adds 0x7C00, giving 0xFC00.
    WritePixel(&pixel, D3DFMT_A1R5G5B5, 0, D3DXCOLOR(1, 0, 0, 0));
    EXPECT_EQ(0xFC00, pixel);
}

TEST(SurfacePixels, ValuesOutsideZeroToOneStayInTheirField)
{
    WORD pixel = 0x8000;
    // Red must be clamped, not masked: 2.0 x 31 = 62 cut to five bits would leave 30 instead of
    // 31. Green at -1 must end as 0.
    WritePixel(&pixel, D3DFMT_A1R5G5B5, 0, D3DXCOLOR(2.0f, -1.0f, 1.0f, 0.0f));
    EXPECT_EQ(0x8000 | 0x7C00 | 0x001F, pixel);
}

TEST(SurfacePixels, OtherFormatsNeitherReadNorWrite)
{
    const D3DFORMAT kOthers[] = {D3DFMT_A16B16G16R16, D3DFMT_DXT1, D3DFMT_L8, D3DFMT_UNKNOWN};
    for (D3DFORMAT format : kOthers)
    {
        DWORD pixel = 0x12345678;
        // Four distinct values, so the comparison after ReadPixel shows whether an unsupported
        // format touched any channel of the caller's colour.
        D3DXCOLOR colour(0.1f, 0.2f, 0.3f, 0.4f);
        ReadPixel(&pixel, format, 0, colour);
        EXPECT_EQ(D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f), colour);
        WritePixel(&pixel, format, 0, D3DXCOLOR(1, 1, 1, 1));
        EXPECT_EQ(0x12345678u, pixel);
    }
}

} // namespace
