// Image work of the texture maps that needs no map object: which texture
// names may be opened, how many top mip levels a smaller request skips,
// cutting those levels off a DDS image before Direct3D decodes them, and
// turning colour into alpha for alpha masks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>

namespace MapImages
{

// Names come from scene packs and are opened through the storage: a name
// that could reach another folder or drive ("\", "/", "..", ":") is refused
// with a log line.
bool IsTextureNameSafe(const std::string& strName);

// A name's extension from its last "." on, as written ("" without one).
std::string Extension(const std::string& strName);
// Whether a name ends in ".dds" in any letter case.
bool IsDdsName(const std::string& strName);

// Top levels to skip when an image of the entry's width is requested at a
// smaller width; 0 when either width is 0 or the request is not smaller.
unsigned SkipLevels(uint32_t nEntryWidth, uint32_t nRequestedWidth);

// A DDS image of DXT blocks or of whole pixels without its top nSkip levels:
// the data to use and its length (the image unchanged when it is no such DDS,
// a cube or a volume, when nothing would be left, or when the data is shorter
// than its header's levels need).
struct TrimmedImage
{
    const void* pData;
    uint32_t nLength;
    std::vector<uint8_t> copy; // holds a trimmed image
};
TrimmedImage TrimDdsMipLevels(const void* pData, uint32_t nLength, unsigned nSkip);

// What is wrong with a DDS image's header ("" when nothing is): more than 32
// mip levels or a depth past 16384 slices (the texture library walks every
// level and slice the header announces before it compares the sizes with the
// data, for billions of them on a damaged header), or a top level of a known
// format bigger than the data (the library sizes images in 32 bits, so a huge
// width or height wraps round to a size the data seems to hold, and the
// picture is then decoded far past its surface). Any other data passes.
std::string DdsHeaderDamage(const void* pData, uint32_t nLength);
bool IsDdsHeaderUsable(const void* pData, uint32_t nLength);

// Alpha := mean of the colour fields on every level of a 16- or 32-bit
// texture; with hard edges 0 below 5 and full above.
void ConvertColorToAlpha(IDirect3DTexture9* pTexture, bool bHardEdges);

// The candidate formats of each kind of map texture, by the display format.
enum FormatChoice
{
    FC_Alpha,
    FC_DiffuseAlpha,
    FC_Opaque,
    FC_LightMap,
};
// The first candidate the device accepts for a texture; D3DFMT_UNKNOWN when none.
D3DFORMAT ChooseFormat(FormatChoice choice);

// A managed texture from an image file in memory (top levels trimmed first),
// counted as loaded texture memory. A failed request of 2048 or more is tried
// once more at half the size. Null (logged) when Direct3D refuses the image.
IDirect3DTexture9* CreateTextureFromMemory(const void* pData, uint32_t nLength, const std::string& strName,
                                           uint32_t nWidth, uint32_t nHeight, unsigned nSkipLevels,
                                           unsigned nMipLevels, D3DFORMAT format);

} // namespace MapImages
