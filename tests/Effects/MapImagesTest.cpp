// Image work of the texture maps: refused names, skipped levels, DDS
// trimming (also of images shorter than their header), colour to alpha.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "Effects/MapImages.h"
#include "Graphics/FakeDeviceTest.h"

namespace
{

// Checks the image helpers of MapImages: which texture names pass, how many mip levels a smaller
// request skips, how DDS data is cut, which DDS headers are refused and how colour becomes alpha.
// Most DDS inputs are built in memory by DdsImage, which fills each level with its own number, so
// the byte at offset 128 of a cut image tells which level now comes first. HeaderField reads the
// header of the result back. Trimming needs no device, while texture creation and the alpha
// conversion run on the fake one.
TEST(MapImagesTest, NamesThatCouldLeaveTheTextureFoldersAreRefused)
{
    // A slash or backslash, a drive's colon or two dots in a row refuse a name, even "a..b.png",
    // which leads nowhere. Spaces and upper-case extensions pass.
    struct Case
    {
        const char* pszName;
        bool bSafe;
    } cases[] = {
        {"Grass.dds", true},   {"rock 2.JPG", true},      {"..\\..\\Windows\\win.ini", false},
        {"C:secret.png", false}, {"sub/Grass.dds", false}, {"sub\\Grass.dds", false},
        {"..", false},         {"a..b.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bSafe, MapImages::IsTextureNameSafe(c.pszName)) << c.pszName;
}

TEST(MapImagesTest, SmallerRequestsSkipTopLevels)
{
    // Levels are skipped while the halved size still covers the request: 1000 for 300 goes to 500,
    // but not to 250, so one is skipped. A zero on either side, or a request larger than the
    // entry, skips none.
    struct Case
    {
        uint32_t entry, requested;
        unsigned skip;
    } cases[] = {{1024, 512, 1}, {1024, 1024, 0}, {1024, 256, 2}, {1024, 0, 0}, {512, 1024, 0}, {0, 512, 0}, {1000, 300, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.skip, MapImages::SkipLevels(c.entry, c.requested)) << c.entry << " for " << c.requested;
}

// A DXT DDS file of the size with all its levels (level bytes are their level number).
std::vector<uint8_t> DdsImage(const char* pszFourCC, uint32_t size, uint32_t levels)
{
    // The four-byte magic and the 124-byte header; the pixel data starts at 128.
    std::vector<uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    // These land at offsets 4 to 28: height at 12, width at 16, pitch at 20, depth at 24 and level
    // count at 28. The tests below patch and read fields by these offsets.
    const uint32_t header[] = {124, 0, size, size, 0, 0, levels};
    std::memcpy(bytes.data() + 4, header, sizeof(header));
    const uint32_t pixelFormat[] = {32, 0x4}; // its size, a four-character code follows
    std::memcpy(bytes.data() + 76, pixelFormat, sizeof(pixelFormat));
    std::memcpy(bytes.data() + 84, pszFourCC, 4);
    // DXT1 packs 4 x 4 pixels into 8 bytes, DXT5 into 16; the code's last character tells them
    // apart.
    const uint32_t blockBytes = pszFourCC[3] == '1' ? 8 : 16;
    // The inner max keeps one block each way for small levels. DXT5 of size 8 with 4 levels takes
    // 64 + 16 + 16 + 16 bytes.
    for (uint32_t level = 0, s = size; level < levels; ++level, s = std::max<uint32_t>(1, s / 2))
        bytes.insert(bytes.end(), std::max<uint32_t>(1, s / 4) * std::max<uint32_t>(1, s / 4) * blockBytes,
                     static_cast<uint8_t>(level));
    return bytes;
}

uint32_t HeaderField(const void* pData, size_t offset)
{
    uint32_t value;
    // Copied rather than cast, since the bytes at an offset need not be aligned for a uint32_t.
    std::memcpy(&value, static_cast<const uint8_t*>(pData) + offset, sizeof(value));
    return value;
}

TEST(MapImagesTest, TrimmingCutsTopLevelsOfDxtImages)
{
    const std::vector<uint8_t> dxt5 = DdsImage("DXT5", 1024, 11);
    MapImages::TrimmedImage trimmed = MapImages::TrimDdsMipLevels(dxt5.data(), static_cast<uint32_t>(dxt5.size()), 1);
    // The header has to change while the source is const, so a trimmed image lies in other memory
    // than its source.
    ASSERT_NE(static_cast<const void*>(dxt5.data()), trimmed.pData);
    // The top level has 256 x 256 blocks of 16 bytes, which is one byte per pixel.
    EXPECT_EQ(dxt5.size() - 1024 * 1024, trimmed.nLength);
    EXPECT_EQ(512u, HeaderField(trimmed.pData, 12));
    EXPECT_EQ(512u, HeaderField(trimmed.pData, 16));
    EXPECT_EQ(10u, HeaderField(trimmed.pData, 28));
    EXPECT_EQ(1, static_cast<const uint8_t*>(trimmed.pData)[128]); // level 1 comes first

    const std::vector<uint8_t> dxt1 = DdsImage("DXT1", 1024, 11);
    trimmed = MapImages::TrimDdsMipLevels(dxt1.data(), static_cast<uint32_t>(dxt1.size()), 2);
    // DXT1 takes half a byte per pixel: the two levels cut are 524288 and 131072 bytes.
    EXPECT_EQ(dxt1.size() - 1024 * 1024 / 2 - 512 * 512 / 2, trimmed.nLength);
    EXPECT_EQ(9u, HeaderField(trimmed.pData, 28));

    // Levels under 4 x 4 pixels still take a whole block each.
    const std::vector<uint8_t> small = DdsImage("DXT5", 8, 4); // 8, 4, 2, 1 pixels
    trimmed = MapImages::TrimDdsMipLevels(small.data(), static_cast<uint32_t>(small.size()), 3);
    // The header and the single block of the one-pixel level.
    EXPECT_EQ(128u + 16u, trimmed.nLength);
    EXPECT_EQ(1u, HeaderField(trimmed.pData, 12));
    EXPECT_EQ(1u, HeaderField(trimmed.pData, 16));
    EXPECT_EQ(1u, HeaderField(trimmed.pData, 28));
    EXPECT_EQ(3, static_cast<const uint8_t*>(trimmed.pData)[128]);

    // Unchanged: no skip, another format, a lone level, data shorter than the header says.
    std::vector<uint8_t> otherFormat = dxt5;
    std::memcpy(otherFormat.data() + 84, "ATI2", 4);
    // A const view, so that all addresses in the loop's list below have one type; a mixed list
    // would not compile.
    const std::vector<uint8_t>& other = otherFormat;
    const std::vector<uint8_t> single = DdsImage("DXT5", 256, 1);
    // Its header still announces eleven levels, but half the data does not even hold the whole top
    // level.
    const std::vector<uint8_t> cut(dxt5.begin(), dxt5.begin() + dxt5.size() / 2);
    const std::vector<uint8_t> headerOnly(dxt5.begin(), dxt5.begin() + 100);
    const size_t nMark = g_Log.GetText().size();
    for (const std::vector<uint8_t>* pImage : {&dxt5, &other, &single, &cut, &headerOnly})
    {
        // dxt5 could be trimmed, so it is passed with no skip. The others ask for three levels, so
        // that it is their content that keeps them whole.
        const unsigned skip = pImage == &dxt5 ? 0 : 3;
        trimmed = MapImages::TrimDdsMipLevels(pImage->data(), static_cast<uint32_t>(pImage->size()), skip);
        // The same pointer comes back, so an image left alone is not copied.
        EXPECT_EQ(static_cast<const void*>(pImage->data()), trimmed.pData);
        EXPECT_EQ(pImage->size(), trimmed.nLength);
    }
    EXPECT_NE(std::string::npos, g_Log.GetText().find("Error: DDS image is shorter than its header says", nMark));
}

TEST(MapImagesTest, TrimmingCutsTopLevelsOfPixelImagesButNotOfCubes)
{
    // 32-bit pixels, 16 x 8 on 5 levels (level bytes are their level number).
    std::vector<uint8_t> pixels = DdsImage("DXT5", 16, 1);
    // Drops the DXT5 block and keeps the header, which is then patched to describe plain pixels.
    pixels.resize(128);
    // Pairs of header offset and value: height 8, row pitch 64 (16 pixels of 4 bytes), five
    // levels, no four-character code and 32 bits per pixel.
    const uint32_t fields[][2] = {{8, 0x1 | 0x8 | 0x20000}, {12, 8}, {20, 64}, {28, 5}, {80, 0x41}, {84, 0}, {88, 32}};
    for (const auto& field : fields)
        std::memcpy(pixels.data() + field[0], &field[1], 4);
    // The levels are 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1; the max keeps the height at 1 while
    // the width still halves.
    for (uint32_t level = 0, w = 16, h = 8; level < 5; ++level)
    {
        pixels.insert(pixels.end(), w * h * 4, static_cast<uint8_t>(level));
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
    }

    MapImages::TrimmedImage trimmed =
        MapImages::TrimDdsMipLevels(pixels.data(), static_cast<uint32_t>(pixels.size()), 2);
    // Levels 0 and 1 go: 128 + 32 pixels of 4 bytes, 640 bytes in all.
    EXPECT_EQ(pixels.size() - (16 * 8 + 8 * 4) * 4, trimmed.nLength);
    EXPECT_EQ(2u, HeaderField(trimmed.pData, 12));
    EXPECT_EQ(4u, HeaderField(trimmed.pData, 16));
    EXPECT_EQ(16u, HeaderField(trimmed.pData, 20)); // the row pitch of the new top level
    EXPECT_EQ(3u, HeaderField(trimmed.pData, 28));
    EXPECT_EQ(2, static_cast<const uint8_t*>(trimmed.pData)[128]);

    // A cube's levels lie face by face: cutting the first face's top would cut the wrong bytes.
    std::vector<uint8_t> cube = pixels;
    // The cube flag together with the flags of all six faces.
    const uint32_t cubeFaces = 0x200 | 0xFC00;
    std::memcpy(cube.data() + 112, &cubeFaces, 4);
    trimmed = MapImages::TrimDdsMipLevels(cube.data(), static_cast<uint32_t>(cube.size()), 2);
    EXPECT_EQ(static_cast<const void*>(cube.data()), trimmed.pData);
}

// A pack's picture whose header announced billions of mip levels held the
// texture library in a loop over them; one whose width was four billion
// pixels had the library decode it far past its surface (its size wraps round
// in 32 bits). Such headers are refused before the library sees them.
class DamagedDdsTest : public FakeDeviceTest
{
protected:
    // Reads a whole fixture file. One that cannot be opened gives an empty vector, so callers
    // should check the size before they use it.
    static std::vector<uint8_t> Fixture(const char* pszName)
    {
        std::ifstream file(std::string(VELLUMAR_EFFECTS_FIXTURES) + "/" + pszName, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};

TEST_F(DamagedDdsTest, HeadersAnnouncingEndlessLevelsOrSlicesAreRefused)
{
    const std::vector<uint8_t> good = DdsImage("DXT5", 64, 7);
    // Patches a copy and leaves base as it was, so calls can be nested to change several fields;
    // the innermost applies first.
    auto withField = [&](size_t nOffset, uint32_t nValue, const std::vector<uint8_t>& base) {
        std::vector<uint8_t> image = base;
        std::memcpy(image.data() + nOffset, &nValue, sizeof(nValue));
        return image;
    };
    // Uncompressed 32-bit pixels, 16 x 16 on one level.
    std::vector<uint8_t> rgb = withField(80, 0x41, withField(88, 32, DdsImage("DXT5", 16, 1)));
    rgb.resize(128 + 16 * 16 * 4);
    const std::vector<uint8_t> wide = Fixture("wide-dxt5-seed-9504.dds");
    ASSERT_EQ(768u, wide.size());
    // The data must hold the top level: good needs 16 x 16 blocks of 16 bytes, 4096 after the
    // header, and one byte less is refused. Lower levels may be absent, and a count of 32 passes
    // with only seven there. A width of 0x40000000 would need 2^36 bytes, which is 0 in 32 bits,
    // so the size must be worked out in a wider type.
    const struct
    {
        std::vector<uint8_t> image;
        bool bUsable;
    } cases[] = {
        {good, true},
        {withField(28, 32, good), true},
        {withField(28, 33, good), false},
        {withField(28, 0xFFFFFFFFu, good), false},
        {withField(24, 16384, good), true},
        {withField(24, 0x7FFFFFFFu, good), false},
        {std::vector<uint8_t>(good.begin(), good.begin() + 100), true}, // too short to be read as DDS
        {std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}, true},           // not DDS
        {wide, false},                                                  // 16 x 1073741856 pixels of DXT5
        {withField(16, 0x40000000u, good), false},                      // the width wraps round to 0
        {withField(16, 128, good), false},                              // twice as wide as its data
        {DdsImage("DXT5", 1, 1), true},                                 // one pixel in one whole block
        {std::vector<uint8_t>(good.begin(), good.begin() + 128 + 64 * 64), true}, // the top level only
        {std::vector<uint8_t>(good.begin(), good.begin() + 128 + 64 * 64 - 1), false},
        {rgb, true},
        {withField(12, 17, rgb), false},
        {withField(84, 0x12345678u, withField(80, 0x4, withField(16, 0x40000000u, good))), true}, // unknown format
    };
    // The index is printed on failure, as the cases carry no label.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_EQ(cases[i].bUsable,
                  MapImages::IsDdsHeaderUsable(cases[i].image.data(), static_cast<uint32_t>(cases[i].image.size())))
            << i;

    const std::vector<uint8_t> endless = withField(28, 0xFFFFFFFFu, good);
    // A refused header gives no texture, and the log line carries the name passed here.
    EXPECT_EQ(nullptr, MapImages::CreateTextureFromMemory(endless.data(), static_cast<uint32_t>(endless.size()),
                                                          "Endless.dds", 0, 0, 0, 1, D3DFMT_UNKNOWN));
    EXPECT_NE(std::string::npos,
              LogSinceStart().find("Error loading texture Endless.dds: its DDS header is damaged (4294967295 mip "
                                   "levels, depth 0)"));
    EXPECT_EQ(nullptr, MapImages::CreateTextureFromMemory(wide.data(), static_cast<uint32_t>(wide.size()),
                                                          "leaves.dds", 0, 0, 0, 0, D3DFMT_UNKNOWN));
    // The width gives 268435464 blocks, times 4 rows and 16 bytes, plus the 128 header bytes. In
    // 32 bits that would shrink to 640, which would seem to fit the 768 bytes there.
    EXPECT_NE(std::string::npos,
              LogSinceStart().find("Error loading texture leaves.dds: its DDS header is damaged (1073741856 x 16 "
                                   "pixels need 17179869824 bytes, the image has 768)"));
}

class ColorToAlphaTest : public FakeDeviceTest
{
protected:
    // Makes a texture one pixel high with a single level. The caller owns it and must release it.
    IDirect3DTexture9* Texture(D3DFORMAT format, std::initializer_list<uint32_t> pixels)
    {
        IDirect3DTexture9* pTexture = nullptr;
        m_pDevice->CreateTexture(static_cast<UINT>(pixels.size()), 1, 1, 0, format, D3DPOOL_MANAGED, &pTexture, nullptr);
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, 0);
        size_t i = 0;
        for (uint32_t pixel : pixels)
        {
            // Any other format is written as 16-bit pixels, so only the low half of each value
            // counts.
            if (format == D3DFMT_A8R8G8B8)
                static_cast<uint32_t*>(locked.pBits)[i++] = pixel;
            else
                static_cast<uint16_t*>(locked.pBits)[i++] = static_cast<uint16_t>(pixel);
        }
        pTexture->UnlockRect(0);
        return pTexture;
    }
    // b16 must match the texture's format, since it sets both the size read and the place of pixel
    // i.
    uint32_t Pixel(IDirect3DTexture9* pTexture, size_t i, bool b16 = false)
    {
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, 0);
        const uint32_t pixel = b16 ? static_cast<uint16_t*>(locked.pBits)[i] : static_cast<uint32_t*>(locked.pBits)[i];
        pTexture->UnlockRect(0);
        return pixel;
    }
};

TEST_F(ColorToAlphaTest, AlphaIsTheMeanOfTheColourFieldsOrAHardEdge)
{
    // The soft alpha is the mean of the three colours: 0x10, 0x20 and 0x30 give 0x20. The second
    // pixel's old alpha of 0xFF does not count and becomes 0x04.
    IDirect3DTexture9* pSoft = Texture(D3DFMT_A8R8G8B8, {0x00102030, 0xFF040404, 0x00050505});
    MapImages::ConvertColorToAlpha(pSoft, false);
    EXPECT_EQ(0x20102030u, Pixel(pSoft, 0));
    EXPECT_EQ(0x04040404u, Pixel(pSoft, 1));
    // The hard edge lies between means of 4 and 5: 0x04 becomes fully transparent and 0x05 fully
    // opaque.
    IDirect3DTexture9* pHard = Texture(D3DFMT_A8R8G8B8, {0x00102030, 0xFF040404, 0x00050505});
    MapImages::ConvertColorToAlpha(pHard, true);
    EXPECT_EQ(0xFF102030u, Pixel(pHard, 0));
    EXPECT_EQ(0x00040404u, Pixel(pHard, 1));
    EXPECT_EQ(0xFF050505u, Pixel(pHard, 2));
    // Four-bit fields work alike: 3, 6 and 9 have the mean 6, which goes into the top four bits.
    IDirect3DTexture9* p4444 = Texture(D3DFMT_A4R4G4B4, {0x0369});
    MapImages::ConvertColorToAlpha(p4444, false);
    EXPECT_EQ(0x6369u, Pixel(p4444, 0, true));

    IDirect3DTexture9* pDxt = nullptr;
    // DXT1 stores blocks, not separate pixels with colour fields to average, so the conversion
    // must log an error.
    m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &pDxt, nullptr);
    MapImages::ConvertColorToAlpha(pDxt, false);
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error in ")) << LogSinceStart();
    for (IDirect3DTexture9* pTexture : {pSoft, pHard, p4444, pDxt})
        pTexture->Release();
}

} // namespace
