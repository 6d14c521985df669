// Image work of the texture maps: safe names, skipped mip levels, DDS
// trimming and colour-to-alpha conversion.
#include "Effects/MapImages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <d3dx9.h>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/ResourceManager.h"
#include "Graphics/TextureMemory.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

namespace
{

// Pixel layouts of the formats an alpha conversion can meet; a mask of 0 is
// a field the format lacks.
struct PixelLayout
{
    D3DFORMAT format;
    unsigned nBits;
    uint32_t alphaMask, alphaShift, redMask, redShift, greenMask, greenShift, blueMask, blueShift;
};

const PixelLayout kLayouts[] = {
    {D3DFMT_A8R8G8B8, 32, 0xFF000000, 24, 0xFF0000, 16, 0xFF00, 8, 0xFF, 0},
    {D3DFMT_X8R8G8B8, 32, 0xFF000000, 24, 0xFF0000, 16, 0xFF00, 8, 0xFF, 0},
    {D3DFMT_R5G6B5, 16, 0, 0, 0xF800, 11, 0x7E0, 5, 0x1F, 0},
    {D3DFMT_X1R5G5B5, 16, 0, 0, 0x7C00, 10, 0x3E0, 5, 0x1F, 0},
    {D3DFMT_A4R4G4B4, 16, 0xF000, 12, 0xF00, 8, 0xF0, 4, 0xF, 0},
    {D3DFMT_A8, 8, 0xFF, 0, 0, 0, 0, 0, 0, 0},
    {D3DFMT_A8R3G3B2, 16, 0xFF00, 8, 0xE0, 5, 0x1C, 2, 0x3, 0},
};

const uint32_t kDdsHeaderBytes = 128; // magic and header

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

void WriteU32(uint8_t* p, uint32_t value)
{
    std::memcpy(p, &value, sizeof(value));
}

// How a DDS image's levels are laid out: blocks of nBlockSide x nBlockSide
// pixels of nBlockBytes each (single pixels for uncompressed formats);
// nBlockBytes is 0 for a format this code does not size.
struct DdsLayout
{
    uint32_t nBlockSide;
    uint32_t nBlockBytes;
};

DdsLayout DdsLayoutOf(const uint8_t* pHeader)
{
    const uint32_t kFourCC = 0x4, kUncompressed = 0x1 | 0x2 | 0x40 | 0x200 | 0x20000 | 0x80000;
    const uint32_t flags = ReadU32(pHeader + 80);
    if (flags & kFourCC)
    {
        static const struct
        {
            char code[5];
            DdsLayout layout;
        } kBlockFormats[] = {{"DXT1", {4, 8}},  {"DXT2", {4, 16}}, {"DXT3", {4, 16}}, {"DXT4", {4, 16}},
                             {"DXT5", {4, 16}}, {"ATI1", {4, 8}},  {"ATI2", {4, 16}}};
        for (const auto& format : kBlockFormats)
            if (std::memcmp(pHeader + 84, format.code, 4) == 0)
                return format.layout;
        // Formats written as their Direct3D number: bytes a pixel.
        static const uint32_t kNumbered[][2] = {{36, 8},  {110, 8}, {111, 2}, {112, 4},
                                                {113, 8}, {114, 4}, {115, 8}, {116, 16}};
        for (const auto& format : kNumbered)
            if (ReadU32(pHeader + 84) == format[0])
                return {1, format[1]};
        return {1, 0};
    }
    const uint32_t bits = ReadU32(pHeader + 88);
    if ((flags & kUncompressed) && bits % 8 == 0 && bits <= 128)
        return {1, bits / 8};
    return {1, 0};
}

// The bytes of one level of one face and slice, as the texture library
// counts them (a block-compressed level has at least one block).
uint64_t DdsLevelBytes(const DdsLayout& layout, uint32_t width, uint32_t height)
{
    const uint64_t side = layout.nBlockSide;
    return std::max<uint64_t>(1, (width + side - 1) / side) * std::max<uint64_t>(1, (height + side - 1) / side) *
           layout.nBlockBytes;
}

uint32_t Convert(uint32_t pixel, const PixelLayout& layout, bool bHardEdges)
{
    const uint32_t red = (pixel & layout.redMask) >> layout.redShift;
    const uint32_t green = (pixel & layout.greenMask) >> layout.greenShift;
    const uint32_t blue = (pixel & layout.blueMask) >> layout.blueShift;
    const uint32_t mean = (red + green + blue) / 3;
    const uint32_t fullAlpha = layout.alphaMask >> layout.alphaShift;
    const uint32_t alpha = bHardEdges ? (mean < 5 ? 0 : fullAlpha) : mean;
    return (pixel & ~layout.alphaMask) | ((alpha << layout.alphaShift) & layout.alphaMask);
}

// Candidate formats per choice: on a 16-bit (R5G6B5) display, and on others.
struct FormatCandidates
{
    std::vector<D3DFORMAT> on16Bit;
    std::vector<D3DFORMAT> onOther;
};

const FormatCandidates& Candidates(MapImages::FormatChoice choice)
{
    static const FormatCandidates kChoices[] = {
        // alpha
        {{D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8}, {D3DFMT_A8R8G8B8, D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4}},
        // diffuse-alpha
        {{D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2}, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2}},
        // opaque
        {{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R3G3B2},
         {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R3G3B2}},
        // light map
        {{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R3G3B2},
         {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}},
    };
    return kChoices[choice];
}

void CountLoadedTexture(const std::string& strName, IDirect3DTexture9* pTexture)
{
    // Counts towards the total video memory and the loaded textures.
    CDeviceStateCache::Instance()->AddLoadedTextureMemory(GetTextureMemorySize(pTexture));
    CResourceManager::Instance()->AddTexture(strName.c_str(), pTexture);
}

} // namespace

namespace MapImages
{

D3DFORMAT ChooseFormat(FormatChoice choice)
{
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->m_pDevice;
    IDirect3D9* pD3D = nullptr;
    if (!pDevice || FAILED(pDevice->GetDirect3D(&pD3D)) || !pD3D)
        return D3DFMT_UNKNOWN;
    D3DDISPLAYMODE mode = {};
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    if (SUCCEEDED(pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
    {
        const FormatCandidates& candidates = Candidates(choice);
        for (D3DFORMAT format : mode.Format == D3DFMT_R5G6B5 ? candidates.on16Bit : candidates.onOther)
        {
            if (SUCCEEDED(pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, 0,
                                                  D3DRTYPE_TEXTURE, format)))
            {
                chosen = format;
                break;
            }
        }
    }
    pD3D->Release();
    return chosen;
}

IDirect3DTexture9* CreateTextureFromMemory(const void* pData, uint32_t nLength, const std::string& strName,
                                           uint32_t nWidth, uint32_t nHeight, unsigned nSkipLevels,
                                           unsigned nMipLevels, D3DFORMAT format)
{
    const std::string strDamage = DdsHeaderDamage(pData, nLength);
    if (!strDamage.empty())
    {
        LogPrintf(&g_Log, "Error loading texture %s: its DDS header is damaged (%s)\n", strName.c_str(),
                  strDamage.c_str());
        return nullptr;
    }
    const TrimmedImage image = TrimDdsMipLevels(pData, nLength, nSkipLevels);
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->m_pDevice;
    IDirect3DTexture9* pTexture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(pDevice, image.pData, image.nLength, nWidth, nHeight, nMipLevels,
                                                     0, format, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0,
                                                     nullptr, nullptr, &pTexture);
    if (SUCCEEDED(hr))
    {
        CountLoadedTexture(strName, pTexture);
        return pTexture;
    }
    LogPrintf(&g_Log, "Error loading texture %s: %s\n", strName.c_str(), GetErrorName(hr));
    if (nWidth < 2048 && nHeight < 2048)
        return nullptr;
    hr = D3DXCreateTextureFromFileInMemoryEx(pDevice, image.pData, image.nLength, nWidth / 2, nHeight / 2, nMipLevels,
                                             0, format, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, &pTexture);
    if (SUCCEEDED(hr))
    {
        CountLoadedTexture(strName, pTexture);
        LogPrintf(&g_Log, "Trying to load half sized texture: %s\n", "SUCCEEDED");
        return pTexture;
    }
    LogPrintf(&g_Log, "Trying to load half sized texture: %s\n", "FAILED");
    LogPrintf(&g_Log, "Error: %s\n", GetErrorName(hr));
    return nullptr;
}

bool IsTextureNameSafe(const std::string& strName)
{
    if (strName.find_first_of("\\/:") == std::string::npos && strName.find("..") == std::string::npos)
        return true;
    LogPrintf(&g_Log, "Error: texture name %s is refused: it may not name another folder or a drive\n",
              strName.c_str());
    return false;
}

std::string Extension(const std::string& strName)
{
    const size_t nDot = strName.rfind('.');
    return nDot == std::string::npos ? std::string() : strName.substr(nDot);
}

bool IsDdsName(const std::string& strName)
{
    if (strName.size() < 4)
        return false;
    std::string strEnd = strName.substr(strName.size() - 4);
    for (char& c : strEnd)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strEnd == ".dds";
}

unsigned SkipLevels(uint32_t nEntryWidth, uint32_t nRequestedWidth)
{
    // Without a requested width there is nothing to compare with.
    if (nRequestedWidth == 0 || nEntryWidth / nRequestedWidth < 1)
        return 0;
    const float fRatio = static_cast<float>(nEntryWidth / nRequestedWidth);
    return static_cast<unsigned>(std::log10(fRatio) * 3.321928f);
}

std::string DdsHeaderDamage(const void* pData, uint32_t nLength)
{
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    if (!pBytes || nLength < kDdsHeaderBytes || std::memcmp(pBytes, "DDS ", 4) != 0)
        return std::string();
    const uint32_t height = ReadU32(pBytes + 12), width = ReadU32(pBytes + 16);
    const uint32_t depth = ReadU32(pBytes + 24), mipCount = ReadU32(pBytes + 28);
    char szText[160];
    if (mipCount > 32 || depth > 16384)
    {
        std::snprintf(szText, sizeof(szText), "%u mip levels, depth %u", mipCount, depth);
        return szText;
    }
    // Only the top level of one face and slice is counted: whatever else the
    // header announces needs more, never less.
    const DdsLayout layout = DdsLayoutOf(pBytes);
    if (layout.nBlockBytes == 0)
        return std::string();
    const uint64_t nTopLevel = DdsLevelBytes(layout, width, height);
    if (kDdsHeaderBytes + nTopLevel <= nLength)
        return std::string();
    std::snprintf(szText, sizeof(szText), "%u x %u pixels need %llu bytes, the image has %u", width, height,
                  static_cast<unsigned long long>(kDdsHeaderBytes + nTopLevel), nLength);
    return szText;
}

bool IsDdsHeaderUsable(const void* pData, uint32_t nLength)
{
    return DdsHeaderDamage(pData, nLength).empty();
}

TrimmedImage TrimDdsMipLevels(const void* pData, uint32_t nLength, unsigned nSkip)
{
    TrimmedImage image = {pData, nLength, {}};
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    if (nSkip == 0 || nLength < kDdsHeaderBytes || std::memcmp(pBytes, "DDS ", 4) != 0)
        return image;
    // DXT blocks, or whole pixels of a size in bytes (the pack's images are
    // stored uncompressed: left whole, a smaller request had the texture
    // library make each level by scaling down the stored level a size
    // larger, rather than take the level the image holds for it). A cube's
    // or a volume's levels lie face by face or slice by slice: kept.
    const uint32_t kFourCC = 0x4, kCubeOrVolume = 0x200 | 0x200000;
    DdsLayout layout = {1, 0};
    if (std::memcmp(pBytes + 84, "DXT", 3) == 0)
        layout = {4, pBytes[87] == '1' ? 8u : 16u};
    else if ((ReadU32(pBytes + 80) & kFourCC) == 0)
        layout = DdsLayoutOf(pBytes);
    if (layout.nBlockBytes == 0 || (ReadU32(pBytes + 112) & kCubeOrVolume) != 0)
        return image;
    uint32_t height = ReadU32(pBytes + 12), width = ReadU32(pBytes + 16), mipCount = ReadU32(pBytes + 28);

    // Every level the header announces must be in the data before any is cut.
    uint64_t nAllLevels = 0;
    for (uint32_t level = 0, w = width, h = height; level < std::max<uint32_t>(mipCount, 1) && level < 32; ++level)
    {
        nAllLevels += DdsLevelBytes(layout, w, h);
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
    }
    if (ReadU32(pBytes + 4) != 124 || mipCount > 32 || kDdsHeaderBytes + nAllLevels > nLength)
    {
        LogPrintf(&g_Log, "Error: DDS image is shorter than its header says (%u bytes); its mip levels are kept\n",
                  nLength);
        return image;
    }

    // Levels under 4 x 4 pixels still take a whole block.
    uint64_t nSum = 0;
    for (unsigned i = 0; i < nSkip && mipCount > 1; ++i)
    {
        nSum += DdsLevelBytes(layout, width, height);
        height = std::max<uint32_t>(1, height / 2);
        width = std::max<uint32_t>(1, width / 2);
        --mipCount;
    }
    if (nSum == 0 || nLength - nSum <= kDdsHeaderBytes)
        return image;
    // One allocation for header and kept levels (it also keeps GCC 12 from
    // seeing the insert below as a copy past the 128-byte header).
    image.copy.reserve(static_cast<size_t>(nLength - nSum));
    image.copy.assign(pBytes, pBytes + kDdsHeaderBytes);
    WriteU32(image.copy.data() + 12, height);
    WriteU32(image.copy.data() + 16, width);
    WriteU32(image.copy.data() + 28, mipCount);
    // The row pitch or the top level's size, where the header gives either.
    const uint32_t kPitchGiven = 0x8, kLinearSizeGiven = 0x80000, flags = ReadU32(pBytes + 8);
    if (flags & kLinearSizeGiven)
        WriteU32(image.copy.data() + 20, static_cast<uint32_t>(DdsLevelBytes(layout, width, height)));
    else if (flags & kPitchGiven)
        WriteU32(image.copy.data() + 20, static_cast<uint32_t>(DdsLevelBytes(layout, width, layout.nBlockSide)));
    image.copy.insert(image.copy.end(), pBytes + kDdsHeaderBytes + nSum, pBytes + nLength);
    image.pData = image.copy.data();
    image.nLength = static_cast<uint32_t>(image.copy.size());
    return image;
}

void ConvertColorToAlpha(IDirect3DTexture9* pTexture, bool bHardEdges)
{
    for (DWORD level = 0; level < pTexture->GetLevelCount(); ++level)
    {
        D3DSURFACE_DESC desc;
        pTexture->GetLevelDesc(level, &desc);
        const PixelLayout* pLayout = nullptr;
        for (const PixelLayout& layout : kLayouts)
            if (layout.format == desc.Format)
                pLayout = &layout;
        if (!pLayout)
        {
            LogPrintf(&g_Log, "Error in %s, line %u\n", __FILE__, static_cast<unsigned>(__LINE__));
            return;
        }
        D3DLOCKED_RECT locked;
        if (FAILED(pTexture->LockRect(level, &locked, nullptr, 0)))
        {
            LogPrintf(&g_Log, "Error in %s, line %u\n", __FILE__, static_cast<unsigned>(__LINE__));
            continue;
        }
        for (UINT y = 0; y < desc.Height && pLayout->nBits != 8; ++y)
        {
            uint8_t* pRow = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < desc.Width; ++x)
            {
                if (pLayout->nBits == 32)
                {
                    uint32_t* pPixel = reinterpret_cast<uint32_t*>(pRow) + x;
                    *pPixel = Convert(*pPixel, *pLayout, bHardEdges);
                }
                else
                {
                    uint16_t* pPixel = reinterpret_cast<uint16_t*>(pRow) + x;
                    *pPixel = static_cast<uint16_t>(Convert(*pPixel, *pLayout, bHardEdges));
                }
            }
        }
        pTexture->UnlockRect(level);
    }
}

} // namespace MapImages
