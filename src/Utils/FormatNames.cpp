// Enumerator names of every Direct3D 9 surface format, as one table. Codes
// are written as numbers so that the Direct3D 9Ex formats are named whatever
// the header switches.
#include "Utils/FormatNames.h"

#include <windows.h>

#include <d3d9types.h>

namespace
{

// One row of the lookup table. pszName points to a string literal, so the pointer that
// GetFormatName hands out stays valid for the life of the program.
struct FormatName
{
    DWORD dwCode;
    const char* pszName;
};

// Packs four characters with the first in the lowest byte: 'D', 'X', 'T', '1' gives 0x31545844.
// Each is widened to DWORD before its shift, so the shift by 24 stays in unsigned arithmetic.
#define FOURCC_CODE(a, b, c, d) \
    (static_cast<DWORD>(a) | (static_cast<DWORD>(b) << 8) | (static_cast<DWORD>(c) << 16) | (static_cast<DWORD>(d) << 24))
// The # operator makes text of the name as written: FORMAT_ROW(21, A8R8G8B8) becomes 21 with
// "D3DFMT_A8R8G8B8". The name is not checked against the header, so a misspelt one still compiles.
#define FORMAT_ROW(code, name) { static_cast<DWORD>(code), "D3DFMT_" #name }

// Grouped by kind, not sorted by code, as the FOURCC rows stand before code 70. A new row may go
// anywhere, but its code must be unique, because the first match wins.
const FormatName kFormatNames[] = {
    FORMAT_ROW(0, UNKNOWN),
    // colour formats
    FORMAT_ROW(20, R8G8B8),
    FORMAT_ROW(21, A8R8G8B8),
    FORMAT_ROW(22, X8R8G8B8),
    FORMAT_ROW(23, R5G6B5),
    FORMAT_ROW(24, X1R5G5B5),
    FORMAT_ROW(25, A1R5G5B5),
    FORMAT_ROW(26, A4R4G4B4),
    FORMAT_ROW(27, R3G3B2),
    FORMAT_ROW(28, A8),
    FORMAT_ROW(29, A8R3G3B2),
    FORMAT_ROW(30, X4R4G4B4),
    FORMAT_ROW(31, A2B10G10R10),
    FORMAT_ROW(32, A8B8G8R8),
    FORMAT_ROW(33, X8B8G8R8),
    FORMAT_ROW(34, G16R16),
    FORMAT_ROW(35, A2R10G10B10),
    FORMAT_ROW(36, A16B16G16R16),
    // palettised
    FORMAT_ROW(40, A8P8),
    FORMAT_ROW(41, P8),
    // luminance
    FORMAT_ROW(50, L8),
    FORMAT_ROW(51, A8L8),
    FORMAT_ROW(52, A4L4),
    // bump maps
    FORMAT_ROW(60, V8U8),
    FORMAT_ROW(61, L6V5U5),
    FORMAT_ROW(62, X8L8V8U8),
    FORMAT_ROW(63, Q8W8V8U8),
    FORMAT_ROW(64, V16U16),
    FORMAT_ROW(67, A2W10V10U10),
    // video and compressed (FOURCC codes)
    FORMAT_ROW(FOURCC_CODE('U', 'Y', 'V', 'Y'), UYVY),
    FORMAT_ROW(FOURCC_CODE('R', 'G', 'B', 'G'), R8G8_B8G8),
    FORMAT_ROW(FOURCC_CODE('Y', 'U', 'Y', '2'), YUY2),
    FORMAT_ROW(FOURCC_CODE('G', 'R', 'G', 'B'), G8R8_G8B8),
    FORMAT_ROW(FOURCC_CODE('D', 'X', 'T', '1'), DXT1),
    FORMAT_ROW(FOURCC_CODE('D', 'X', 'T', '2'), DXT2),
    FORMAT_ROW(FOURCC_CODE('D', 'X', 'T', '3'), DXT3),
    FORMAT_ROW(FOURCC_CODE('D', 'X', 'T', '4'), DXT4),
    FORMAT_ROW(FOURCC_CODE('D', 'X', 'T', '5'), DXT5),
    FORMAT_ROW(FOURCC_CODE('M', 'E', 'T', '1'), MULTI2_ARGB8),
    // depth and stencil
    FORMAT_ROW(70, D16_LOCKABLE),
    FORMAT_ROW(71, D32),
    FORMAT_ROW(73, D15S1),
    FORMAT_ROW(75, D24S8),
    FORMAT_ROW(77, D24X8),
    FORMAT_ROW(79, D24X4S4),
    FORMAT_ROW(80, D16),
    FORMAT_ROW(81, L16),
    FORMAT_ROW(82, D32F_LOCKABLE),
    FORMAT_ROW(83, D24FS8),
    FORMAT_ROW(84, D32_LOCKABLE),
    FORMAT_ROW(85, S8_LOCKABLE),
    // buffers
    FORMAT_ROW(100, VERTEXDATA),
    FORMAT_ROW(101, INDEX16),
    FORMAT_ROW(102, INDEX32),
    FORMAT_ROW(110, Q16W16V16U16),
    // floating point
    FORMAT_ROW(111, R16F),
    FORMAT_ROW(112, G16R16F),
    FORMAT_ROW(113, A16B16G16R16F),
    FORMAT_ROW(114, R32F),
    FORMAT_ROW(115, G32R32F),
    FORMAT_ROW(116, A32B32G32R32F),
    FORMAT_ROW(117, CxV8U8),
    // Direct3D 9Ex
    FORMAT_ROW(118, A1),
    FORMAT_ROW(119, A2B10G10R10_XR_BIAS),
    FORMAT_ROW(199, BINARYBUFFER),
};

} // namespace

// Scans the table from the top and never returns null, so the result can go straight to a %s. Code
// 0 has its own row and gives "D3DFMT_UNKNOWN", which differs from the fallback for a code that is
// not listed.
const char* GetFormatName(D3DFORMAT format)
{
    for (const FormatName& row : kFormatNames)
    {
        if (row.dwCode == static_cast<DWORD>(format))
            return row.pszName;
    }
    return "UNKNOWN FORMAT";
}
