// Texture copies, alpha from colour and the device-state dump on Wine's real
// Direct3D 9 device. Nothing is drawn: the device sits on a hidden window.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/DeviceStateDump.h"
#include "Graphics/SurfacePixels.h"
#include "Support/SharedDeviceTest.h"
#include "Utils/Log.h"

namespace
{

// Fixture for every test that needs a device. Textures made by a test are collected in m_Textures
// and released in TearDown, so a fatal assertion halfway through a test leaks none of them.
class TextureProcessingTest : public SharedDeviceTest
{
protected:
    // Googletest runs this once, before the first test of the suite, not before each test.
    // Whatever a test leaves bound on the device can therefore reach the next one unless it is
    // undone.
    static void SetUpTestSuite()
    {
        TestDevice::Options options = TestDevice::Options::Window(64, 64);
        options.bDepthBuffer = false;
        options.bImmediate = false;
        OpenDevice(options, CacheStart::EachTest);
    }

    // A bound texture is also referenced by the device, so releasing the test's reference first is
    // fine. Clearing the stages then drops the device's reference and keeps the texture out of the
    // next test's dump.
    void TearDown() override
    {
        for (IDirect3DBaseTexture9* pTexture : m_Textures)
            pTexture->Release();
        for (DWORD stage = 0; stage < 8; ++stage)
            m_pDevice->SetTexture(stage, nullptr);
    }

    // Asks about plain textures only: usage is 0, so a yes says nothing about render targets.
    // X8R8G8B8 is the display format the question is asked for.
    bool FormatAvailable(D3DFORMAT format)
    {
        return SUCCEEDED(Direct3D()->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0,
                                                    D3DRTYPE_TEXTURE, format));
    }

    // A managed texture released at the end of the test.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, UINT levels, D3DFORMAT format)
    {
        IDirect3DTexture9* pTexture = nullptr;
        // Passing 0 for levels requests the full chain down to 1 x 1, which is five levels for 16
        // x 16. On failure nothing is recorded and the caller gets null, so tests assert on the
        // result before using it.
        if (FAILED(m_pDevice->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &pTexture, nullptr)))
            return nullptr;
        m_Textures.push_back(pTexture);
        return pTexture;
    }

    // Fills every level with pixel(level, x, y), written as raw bytes.
    template <class Pixel, class Fill>
    void FillTexture(IDirect3DTexture9* pTexture, Fill fill)
    {
        // Pixel must be as wide as one pixel of the texture's format; nothing here checks it.
        // Sizes are fetched again for each level because they halve on the way down.
        for (DWORD level = 0; level < pTexture->GetLevelCount(); ++level)
        {
            D3DSURFACE_DESC desc;
            pTexture->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT locked;
            // A fatal assertion returns only from this helper. The calling test carries on with
            // the texture partly filled, but is marked as failed.
            ASSERT_EQ(S_OK, pTexture->LockRect(level, &locked, nullptr, 0));
            // Rows are Pitch bytes apart, which can be more than width times pixel size. The row
            // offset is therefore added to a BYTE pointer, and only then is the row indexed in
            // pixels.
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    reinterpret_cast<Pixel*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                        fill(level, x, y);
            pTexture->UnlockRect(level);
        }
    }

    // Reads one pixel back through a lock of its own, so the level must not be locked by the
    // caller. If the lock fails the result is Pixel(), which is 0 for the integer types used here.
    template <class Pixel>
    Pixel PixelAt(IDirect3DTexture9* pTexture, UINT level, UINT x, UINT y)
    {
        D3DLOCKED_RECT locked;
        if (FAILED(pTexture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            return Pixel();
        const Pixel pixel = reinterpret_cast<const Pixel*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        pTexture->UnlockRect(level);
        return pixel;
    }

    // Holds one owned reference per entry. The base type lets cube textures join the 2D ones. A
    // test that adds a texture here must not release it itself.
    std::vector<IDirect3DBaseTexture9*> m_Textures;
};


// ---- copies ----

TEST_F(TextureProcessingTest, CopyIntoXFormatKeepsTheDestinationsFourthByte)
{
    IDirect3DTexture9* pSource = MakeTexture(16, 16, 0, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* pDestination = MakeTexture(16, 16, 0, D3DFMT_X8R8G8B8);
    ASSERT_TRUE(pSource && pDestination);
    ASSERT_EQ(pSource->GetLevelCount(), pDestination->GetLevelCount());
    // Each pixel encodes its own place: level in red, x in green, y in blue. A copy from the wrong
    // level, row or column therefore gives a different value. The 0x40 on top is what must not
    // arrive in the destination.
    FillTexture<DWORD>(pSource, [](DWORD level, UINT x, UINT y) { return 0x40000000u | level << 16 | x << 8 | y; });
    FillTexture<DWORD>(pDestination, [](DWORD, UINT, UINT) { return 0xAB000000u; });

    EXPECT_TRUE(CopyTexturePixels(pDestination, pSource));
    EXPECT_EQ(0xAB000000u | 0 << 16 | 5 << 8 | 7, PixelAt<DWORD>(pDestination, 0, 5, 7));
    // Level 2 of a 16 x 16 texture is 4 x 4, so (3, 1) lies in its last column. The expected value
    // is 0xAB020301: the destination's 0xAB over the source's colour.
    EXPECT_EQ(0xAB000000u | 2 << 16 | 3 << 8 | 1, PixelAt<DWORD>(pDestination, 2, 3, 1));
    // The same copy under the texture maps' name.
    EXPECT_TRUE(CopyTextureConvert(pDestination, pSource));
}

TEST_F(TextureProcessingTest, CopyConvertsBetweenFormats)
{
    IDirect3DTexture9* pSource = MakeTexture(8, 8, 1, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* pDestination = MakeTexture(8, 8, 1, D3DFMT_R5G6B5);
    ASSERT_TRUE(pSource && pDestination);
    // The left half is red, the right half cyan. In R5G6B5 these become 31 << 11 = 0xF800 and 63
    // << 5 | 31 = 0x07FF, so together the two colours fill every field.
    FillTexture<DWORD>(pSource, [](DWORD, UINT x, UINT) { return x < 4 ? 0xFFFF0000u : 0xFF00FFFFu; });
    // Cleared first, so the values checked below can only come from the copy.
    FillTexture<WORD>(pDestination, [](DWORD, UINT, UINT) { return WORD(0); });
    EXPECT_TRUE(CopyTexturePixels(pDestination, pSource));
    EXPECT_EQ(0xF800, PixelAt<WORD>(pDestination, 0, 1, 1));
    EXPECT_EQ(0x07FF, PixelAt<WORD>(pDestination, 0, 6, 6));
}

// False here does not mean that nothing was written: the part both textures share is copied all
// the same. Callers must not take the destination as unchanged.
TEST_F(TextureProcessingTest, CopyOfDifferentShapesCopiesTheOverlapAndReturnsFalse)
{
    // Three levels into two: two are copied.
    IDirect3DTexture9* pThree = MakeTexture(64, 64, 3, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* pTwo = MakeTexture(64, 64, 2, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(pThree && pTwo);
    // Blue names the level: 0x10, 0x20 and 0x30. Finding 0x20 in the destination's second level
    // shows that levels are paired by index.
    FillTexture<DWORD>(pThree, [](DWORD level, UINT, UINT) { return 0xFF000000u | (level + 1) * 0x10; });
    FillTexture<DWORD>(pTwo, [](DWORD, UINT, UINT) { return 0xFF000000u; });
    EXPECT_FALSE(CopyTexturePixels(pTwo, pThree));
    // The last pixel of each level is checked, (63, 63) and then (31, 31), because a copy that
    // stops short would miss it first.
    EXPECT_EQ(0xFF000010u, PixelAt<DWORD>(pTwo, 0, 63, 63));
    EXPECT_EQ(0xFF000020u, PixelAt<DWORD>(pTwo, 1, 31, 31));

    // A 32 x 32 source fills the top-left corner of a 64 x 64 destination.
    IDirect3DTexture9* pSmall = MakeTexture(32, 32, 1, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* pLarge = MakeTexture(64, 64, 1, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(pSmall && pLarge);
    FillTexture<DWORD>(pSmall, [](DWORD, UINT, UINT) { return 0xFFFFFFFFu; });
    FillTexture<DWORD>(pLarge, [](DWORD, UINT, UINT) { return 0xFF000000u; });
    EXPECT_FALSE(CopyTexturePixels(pLarge, pSmall));
    // Column and row 31 are the last ones covered by the small source. The next two checks step
    // just outside it, once to the right and once down, and must still find the black fill.
    EXPECT_EQ(0xFFFFFFFFu, PixelAt<DWORD>(pLarge, 0, 31, 31));
    EXPECT_EQ(0xFF000000u, PixelAt<DWORD>(pLarge, 0, 32, 31));
    EXPECT_EQ(0xFF000000u, PixelAt<DWORD>(pLarge, 0, 31, 32));
}

TEST_F(TextureProcessingTest, CopyRefusesDxtSourcesAndLogsLockFailures)
{
    IDirect3DTexture9* pDestination = MakeTexture(16, 16, 1, D3DFMT_A8R8G8B8);
    ASSERT_NE(nullptr, pDestination);
    if (IDirect3DTexture9* pDxt = FormatAvailable(D3DFMT_DXT1) ? MakeTexture(16, 16, 1, D3DFMT_DXT1) : nullptr)
    {
        // The log is shared and keeps earlier text. Searching from its present length makes sure
        // that the message found was written by the call under test.
        const size_t logBefore = g_Log.GetText().size();
        EXPECT_FALSE(CopyTexturePixels(pDestination, pDxt));
        EXPECT_NE(std::string::npos,
                  g_Log.GetText().find("FAILED to read info from DXT texture!\n", logBefore));
    }
    else
        ADD_FAILURE() << "the device offers no DXT1 textures";

    // A render target in the default pool cannot be locked.
    IDirect3DTexture9* pTarget = nullptr;
    // Created directly because MakeTexture uses the managed pool, whose textures can be locked. It
    // still goes into m_Textures for release.
    ASSERT_EQ(S_OK, m_pDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                             &pTarget, nullptr));
    m_Textures.push_back(pTarget);
    size_t logBefore = g_Log.GetText().size();
    // The target is the destination here and the source in the next copy, so each of the two lock
    // failures is reached on its own, with its own message.
    EXPECT_FALSE(CopyTexturePixels(pTarget, pDestination));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("FAILED to lock destination texture!\n", logBefore));
    logBefore = g_Log.GetText().size();
    EXPECT_FALSE(CopyTexturePixels(pDestination, pTarget));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("FAILED to lock source texture!\n", logBefore));
    // The destination was unlocked again after the source failed.
    D3DLOCKED_RECT locked;
    // Direct3D refuses to lock a level that is already locked, so S_OK here proves that the failed
    // copy gave its lock back.
    EXPECT_EQ(S_OK, pDestination->LockRect(0, &locked, nullptr, 0));
    pDestination->UnlockRect(0);
}

// ---- alpha from colour ----

TEST_F(TextureProcessingTest, AlphaFromColourOnEveryLevel)
{
    // Full chain of 4 x 4, 2 x 2 and 1 x 1, which is where the three levels come from.
    IDirect3DTexture9* pTexture = MakeTexture(4, 4, 0, D3DFMT_A8R8G8B8);
    ASSERT_NE(nullptr, pTexture);
    ASSERT_EQ(3u, pTexture->GetLevelCount());
    // The starting alpha is wrong on purpose in every column: white begins with 0x12 and black
    // with 0xFF. Alpha must be replaced by the mean of the three colours, not combined with what
    // was there.
    FillTexture<DWORD>(pTexture, [](DWORD, UINT x, UINT) {
        const DWORD kColours[] = {0x00FFFF00, 0x12FFFFFF, 0xFF000000, 0x00808080};
        return kColours[x];
    });
    SetAlphaFromColour(pTexture);
    EXPECT_EQ(0xAAFFFF00u, PixelAt<DWORD>(pTexture, 0, 0, 3)); // (255 + 255 + 0) / 3 = 170
    EXPECT_EQ(0xFFFFFFFFu, PixelAt<DWORD>(pTexture, 0, 1, 0));
    EXPECT_EQ(0x00000000u, PixelAt<DWORD>(pTexture, 0, 2, 2));
    // Grey keeps its own level: (128 + 128 + 128) / 3 = 128 = 0x80.
    EXPECT_EQ(0x80808080u, PixelAt<DWORD>(pTexture, 0, 3, 1));
    // Level 2 is a single pixel, filled from x = 0, so it repeats the first colour and shows that
    // the smallest level is processed too.
    EXPECT_EQ(0xAAFFFF00u, PixelAt<DWORD>(pTexture, 2, 0, 0));
}

TEST_F(TextureProcessingTest, AlphaFromColourPerFormat)
{
    struct Case
    {
        D3DFORMAT format;
        WORD before;
        WORD after;
    };
    // One alpha bit holds only 0 or 1 and the mean is truncated. For 0xFFFE blue is 30 of 31, the
    // mean is about 0.99, and the bit drops to 0 although it was set before. R5G6B5 must come back
    // unchanged.
    const Case kCases[] = {
        {D3DFMT_A1R5G5B5, 0x7FFF, 0xFFFF}, // pure white: alpha bit set
        {D3DFMT_A1R5G5B5, 0xFFFE, 0x7FFE}, // anything else: cleared
        {D3DFMT_A4R4G4B4, 0x0FF0, 0xAFF0}, // (1 + 1 + 0) x 0.33333334 x 15 = 10
        {D3DFMT_R5G6B5, 0xFFFF, 0xFFFF},   // no alpha field
    };
    for (const Case& c : kCases)
    {
        // The pixel value labels the failure, since A1R5G5B5 appears twice in the table.
        SCOPED_TRACE(c.before);
        if (!FormatAvailable(c.format))
        {
            ADD_FAILURE() << "format " << c.format << " not offered";
            // A missing format fails the test but does not end it, so the remaining rows are still
            // checked.
            continue;
        }
        IDirect3DTexture9* pTexture = MakeTexture(2, 2, 1, c.format);
        ASSERT_NE(nullptr, pTexture);
        FillTexture<WORD>(pTexture, [&](DWORD, UINT, UINT) { return c.before; });
        SetAlphaFromColour(pTexture);
        EXPECT_EQ(c.after, PixelAt<WORD>(pTexture, 0, 1, 1));
    }
}

TEST_F(TextureProcessingTest, ThreeByteTexturesWhereTheDeviceOffersThem)
{
    // Unlike the formats above, R8G8B8 is treated as optional: its absence skips the test instead
    // of failing it.
    if (!FormatAvailable(D3DFMT_R8G8B8))
        GTEST_SKIP() << "the device offers no R8G8B8 textures; the row rules are checked in memory";
    IDirect3DTexture9* pSource = MakeTexture(5, 3, 1, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* pDestination = MakeTexture(5, 3, 1, D3DFMT_R8G8B8);
    ASSERT_TRUE(pSource && pDestination);
    // Red holds x, green holds y and blue is fixed at 0x7F, so the three bytes read below identify
    // one pixel.
    FillTexture<DWORD>(pSource, [](DWORD, UINT x, UINT y) { return 0xFF000000u | x << 16 | y << 8 | 0x7F; });
    EXPECT_TRUE(CopyTexturePixels(pDestination, pSource));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(S_OK, pDestination->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    // The last pixel, column 4 of row 2. Five pixels take 15 bytes, but rows are stepped by Pitch
    // because a row may be padded. In memory the order is blue, green, red: 0x7F, then y = 2, then
    // x = 4.
    const BYTE* pLast = static_cast<const BYTE*>(locked.pBits) + 2 * locked.Pitch + 4 * 3;
    EXPECT_EQ(0x7F, pLast[0]);
    EXPECT_EQ(2, pLast[1]);
    EXPECT_EQ(4, pLast[2]);
    pDestination->UnlockRect(0);
}

// ---- device-state dump ----

std::string ReadText(const std::string& path)
{
    // Text mode turns each CR LF into a single LF, so expected strings can use plain \n. A file
    // that cannot be opened gives an empty string, which then fails the comparison with the
    // expected text.
    std::string text;
    if (FILE* pFile = std::fopen(path.c_str(), "rt"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
            text.append(buffer, n);
        std::fclose(pFile);
    }
    return text;
}

// True for folders as well as files, which the test of the folder that cannot be made depends on.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Render states are DWORDs, and the float ones carry the float's bit pattern, not its rounded
// value: 1.0f becomes 0x3F800000. The memcpy copies the bits without breaking the aliasing rules.
DWORD FloatBits(float value)
{
    DWORD bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// GetTempPathA ends its result with a backslash, so the name is appended directly. The folder is
// only named here, not created.
std::string TempFolder(const char* pszName)
{
    char szTemp[MAX_PATH];
    GetTempPathA(MAX_PATH, szTemp);
    return std::string(szTemp) + pszName;
}

// One state to set and the text it must produce. Both the cache calls and the expected file are
// built from the table in order, so moving a row changes the expected text. Labels are compared
// letter by letter, spellings such as MustisampleMask included.
struct RenderStateLine
{
    D3DRENDERSTATETYPE state;
    // Values probe the text rules. D3DZB_USEW is 2 and must still read True; D3DDMT_ENABLE is 0
    // and must read False. A value without a name, such as 7 for a material source, leaves nothing
    // after the equals sign.
    DWORD value;
    // Without the line break, which the test adds. Most float states appear as decimals, but
    // DepthBias is expected as raw hex: -0.5 gives 0xbf000000.
    const char* line;
};

// Every dumped render state, in the file's order, each set to a value that
// checks one rule of its value text.
const RenderStateLine kRenderStateLines[] = {
    {D3DRS_ZENABLE, D3DZB_USEW, "ZEnable = True"},
    {D3DRS_FILLMODE, D3DFILL_WIREFRAME, "FillMode = WireFrame"},
    {D3DRS_SHADEMODE, D3DSHADE_FLAT, "ShadeMode = Flat"},
    {D3DRS_ZWRITEENABLE, FALSE, "ZWriteEnable = False"},
    {D3DRS_ALPHATESTENABLE, TRUE, "AlphaTestEnable = True"},
    {D3DRS_LASTPIXEL, TRUE, "LastPixel = True"},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, "SrcBlend = SrcAlpha"},
    {D3DRS_DESTBLEND, D3DBLEND_BOTHINVSRCALPHA, "DestBlend = BothInvSrcAlpha"},
    {D3DRS_CULLMODE, D3DCULL_CCW, "CullMode = Back"},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, "ZFunc = LessEqual"},
    {D3DRS_ALPHAREF, 0x80, "AlphaRef = 0x00000080"},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL, "AlphaFunc = GreaterEqual"},
    {D3DRS_DITHERENABLE, FALSE, "DitherEnable = False"},
    {D3DRS_ALPHABLENDENABLE, TRUE, "AlphaBlendEnable = True"},
    {D3DRS_FOGENABLE, TRUE, "FogEnable = True"},
    {D3DRS_SPECULARENABLE, FALSE, "SpecularEnable = False"},
    {D3DRS_FOGCOLOR, 0xFF8040C0, "FogColor = 0xff8040c0"},
    {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, "FogTableMode = Linear"},
    {D3DRS_FOGSTART, 0x3F800000, "FogStart = 1.000000"},
    {D3DRS_FOGEND, FloatBits(250.5f), "FogEnd = 250.500000"},
    {D3DRS_FOGDENSITY, FloatBits(0.25f), "FogDensity = 0.250000"},
    {D3DRS_DEPTHBIAS, FloatBits(-0.5f), "DepthBias = 0xbf000000"},
    {D3DRS_RANGEFOGENABLE, FALSE, "RangeFogEnable = False"},
    {D3DRS_STENCILENABLE, TRUE, "StencilEnable = True"},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, "StencilFail = Keep"},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT, "StencilZFail = IncrSat"},
    {D3DRS_STENCILPASS, D3DSTENCILOP_DECR, "StencilPass = Decr"},
    {D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL, "StencilFunc = NotEqual"},
    {D3DRS_STENCILREF, 3, "StencilRef = 0x00000003"},
    {D3DRS_STENCILMASK, 0xFF, "StencilMask = 0x000000ff"},
    {D3DRS_STENCILWRITEMASK, 0x0F, "StencilWriteMask = 0x0000000f"},
    {D3DRS_TEXTUREFACTOR, 0x11223344, "TextureFactor = 0x11223344"},
    {D3DRS_WRAP0, D3DWRAPCOORD_0, "Wrap0 = 0x00000001"},
    {D3DRS_WRAP1, 0, "Wrap1 = 0x00000000"},
    {D3DRS_WRAP2, 0, "Wrap2 = 0x00000000"},
    {D3DRS_WRAP3, 0, "Wrap3 = 0x00000000"},
    {D3DRS_WRAP4, 0, "Wrap4 = 0x00000000"},
    {D3DRS_WRAP5, 0, "Wrap5 = 0x00000000"},
    {D3DRS_WRAP6, 0, "Wrap6 = 0x00000000"},
    {D3DRS_WRAP7, D3DWRAPCOORD_3, "Wrap7 = 0x00000008"},
    {D3DRS_CLIPPING, TRUE, "Clipping = True"},
    {D3DRS_LIGHTING, FALSE, "Lighting = False"},
    {D3DRS_AMBIENT, 0x00202020, "Ambient = 0x00202020"},
    {D3DRS_FOGVERTEXMODE, D3DFOG_EXP2, "FogVertexMode = Exp2"},
    {D3DRS_COLORVERTEX, TRUE, "ColorVertex = True"},
    {D3DRS_LOCALVIEWER, TRUE, "LocalViewer = True"},
    {D3DRS_NORMALIZENORMALS, TRUE, "NormalizeNormals = True"},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, "DiffuseMaterialSource = Diffuse"},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2, "SpecularMaterialSource = Specular"},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, "AmbientMaterialSource = Material"},
    {D3DRS_EMISSIVEMATERIALSOURCE, 7, "EmissiveMaterialSource = "},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE, "VertexBlend = Disable"},
    {D3DRS_CLIPPLANEENABLE, 1, "ClipPlaneEnable = True"},
    {D3DRS_POINTSIZE, FloatBits(2.0f), "PointSize = 2.000000"},
    {D3DRS_POINTSIZE_MIN, FloatBits(1.0f), "PointSizeMin = 1.000000"},
    {D3DRS_POINTSPRITEENABLE, FALSE, "PointSpriteEnable = False"},
    {D3DRS_POINTSCALEENABLE, FALSE, "PointScaleEnable = False"},
    {D3DRS_POINTSCALE_A, FloatBits(1.0f), "PointScaleA = 1.000000"},
    {D3DRS_POINTSCALE_B, FloatBits(0.0f), "PointScaleB = 0.000000"},
    {D3DRS_POINTSCALE_C, FloatBits(-3.125f), "PointScaleC = -3.125000"},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE, "MultisampleAntialias = True"},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF, "MustisampleMask = 0xffffffff"},
    {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_CONTINUOUS, "PatchEdgeStyle = Continuous"},
    {D3DRS_DEBUGMONITORTOKEN, D3DDMT_ENABLE, "DebugMonitorToken = False"},
    {D3DRS_POINTSIZE_MAX, FloatBits(64.0f), "PointSizeMax = 64.000000"},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE, "IndexedVertexBlendEnable = False"},
    {D3DRS_COLORWRITEENABLE, 0, "ColorWriteEnable = False"},
    {D3DRS_TWEENFACTOR, FloatBits(0.5f), "TweenFactor = 0.500000"},
    {D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT, "BlendOp = RevSubtract"},
};

// The same idea for one texture stage, with a leading tab because the lines sit under a "Stage:"
// heading. Combined flags have no name of their own: texture with complement, or count 3 with
// projected, must give empty text instead of a list of parts.
struct StageStateLine
{
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
    const char* line;
};

// Every dumped texture-stage state, in the file's order.
const StageStateLine kStageStateLines[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE2X, "\tColorOp = Modulate2x"},
    {D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, "\tColorArg1 = "},
    {D3DTSS_COLORARG2, D3DTA_DIFFUSE, "\tColorArg2 = Diffuse"},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATEINVCOLOR_ADDALPHA, "\tAlphaOp = ModulateInvColor_AddAlpha"},
    {D3DTSS_ALPHAARG1, D3DTA_TFACTOR, "\tAlphaArg1 = TFactor"},
    {D3DTSS_ALPHAARG2, D3DTA_ALPHAREPLICATE, "\tAlphaArg2 = AlphaReplicate"},
    {D3DTSS_BUMPENVMAT00, 0x3F800000, "\tBumpenvMat00 = 1.000000"},
    {D3DTSS_BUMPENVMAT01, 0, "\tBumpenvMat01 = 0.000000"},
    {D3DTSS_BUMPENVMAT10, 0xBF000000, "\tBumpenvMat10 = -0.500000"},
    {D3DTSS_BUMPENVMAT11, 0x40000000, "\tBumpenvMat11 = 2.000000"},
    {D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1, "\tTexcoordIndex = 0x00030001"},
    {D3DTSS_BUMPENVLSCALE, 0x3E800000, "\tBumpenvScale = 0.250000"},
    {D3DTSS_BUMPENVLOFFSET, 0, "\tBumpenvLoffSet = 0.000000"},
    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, "\tTextureTransformFlags = "},
    {D3DTSS_COLORARG0, D3DTA_TEMP, "\tColorArg0 = Temp"},
    {D3DTSS_ALPHAARG0, D3DTA_SPECULAR, "\tAlphaArg0 = Specular"},
    {D3DTSS_RESULTARG, D3DTA_CURRENT, "\tResultArg = Current"},
};

// Builds the expected text of one matrix, row by row. Each number is followed by a space, the last
// one in a row included, and the comparison depends on it.
std::string MatrixText(float a, float b)
{
    // diag(a, a, a, 1) with b in the last row's first column.
    char szText[256];
    // Four rows of four eight-character numbers with their spaces and line breaks make 148
    // characters; a value such as -10.000000 adds two, so 256 is enough for the numbers used here.
    std::snprintf(szText, sizeof(szText),
                  "%f 0.000000 0.000000 0.000000 \n0.000000 %f 0.000000 0.000000 \n"
                  "0.000000 0.000000 %f 0.000000 \n%f 0.000000 0.000000 1.000000 \n",
                  static_cast<double>(a), static_cast<double>(a), static_cast<double>(a), static_cast<double>(b));
    return szText;
}

// Sets every kind of state to known values, dumps once, then compares each text file as a whole.
// Render states, stage states and transforms go through the cache, while material, textures and
// shaders are set on the device itself.
TEST_F(TextureProcessingTest, DumpWritesTheStateSetThroughTheCache)
{
    std::string expectedRenderStates;
    for (const RenderStateLine& line : kRenderStateLines)
    {
        m_pCache->SetRenderState(line.state, line.value);
        expectedRenderStates += std::string(line.line) + "\n";
    }
    std::string expectedStageStates;
    for (DWORD stage = 0; stage < 8; ++stage)
    {
        expectedStageStates += "Stage: " + std::to_string(stage) + "\n";
        for (const StageStateLine& line : kStageStateLines)
        {
            // Stage 7 keeps a plain texture argument, to see the others are looked up whole.
            const bool bPlain = stage == 7 && line.type == D3DTSS_COLORARG1;
            // Stage 7 gets D3DTA_TEXTURE alone and must print its name, while stages 0 to 6 have
            // the complement flag added and must print nothing. It also shows that stages are read
            // separately.
            m_pCache->SetTextureStageState(stage, line.type, bPlain ? D3DTA_TEXTURE : line.value);
            expectedStageStates += bPlain ? std::string("\tColorArg1 = Texture\n") : std::string(line.line) + "\n";
        }
    }

    // Transforms: diag(i + 1) with the slot's number below it.
    const D3DTRANSFORMSTATETYPE kTransforms[] = {D3DTS_WORLD,    D3DTS_VIEW,     D3DTS_PROJECTION, D3DTS_TEXTURE0,
                                                 D3DTS_TEXTURE1, D3DTS_TEXTURE2, D3DTS_TEXTURE3,   D3DTS_TEXTURE4,
                                                 D3DTS_TEXTURE5, D3DTS_TEXTURE6, D3DTS_TEXTURE7};
    // Runs parallel to kTransforms, index for index, in the order the file lists them. A new slot
    // needs an entry in both arrays and a higher loop bound.
    const char* const kHeadings[] = {"World:",     "View:",      "Projections:", "Texture00:",
                                     "Texture01:", "Texture02:", "Texture03:",   "Texture04:",
                                     "Texture05:", "Texture06:", "Texture07:"};
    std::string expectedMatrices;
    for (int i = 0; i < 11; ++i)
    {
        D3DXMATRIX matrix;
        // The scale runs from 0.5 for the world matrix to 5.5 for the last texture matrix. Halves
        // are exact in a float and print without rounding.
        D3DXMatrixScaling(&matrix, 0.5f * (i + 1), 0.5f * (i + 1), 0.5f * (i + 1));
        // The first slot gets negative zero, which %f prints as -0.000000. The expected text is
        // made from the same negated float, so the sign must survive into the dump.
        matrix._41 = -static_cast<float>(i);
        m_pCache->SetTransform(kTransforms[i], &matrix);
        expectedMatrices += std::string(kHeadings[i]) + "\n" + MatrixText(0.5f * (i + 1), -static_cast<float>(i));
    }

    // The groups hold different numbers, so a swapped heading is noticed. The file lists them in
    // another order than the structure: ambient, diffuse, emissive, specular, power.
    D3DMATERIAL9 material = {};
    material.Ambient = {0.1f, 0.2f, 0.3f, 0.4f};
    material.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    material.Specular = {0.75f, 0.75f, 0.75f, 0.5f};
    material.Power = 12.5f;
    ASSERT_EQ(S_OK, m_pDevice->SetMaterial(&material));

    // Stage 0: three mip levels; stage 1 empty; stage 2 bound but past the gap.
    IDirect3DTexture9* pMipped = MakeTexture(16, 16, 3, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* pOther = MakeTexture(8, 8, 1, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(pMipped && pOther);
    // The shift moves 0x40 into another channel per level: blue for level 0, green for level 1,
    // red for level 2. The bitmap read back at the end can then be tied to its level.
    FillTexture<DWORD>(pMipped, [](DWORD level, UINT, UINT) { return 0xFF000000u | (0x40u << (8 * level)); });
    m_pDevice->SetTexture(0, pMipped);
    m_pDevice->SetTexture(2, pOther);

    ID3DXBuffer* pCode = nullptr;
    const char kVertexShader[] = "vs_1_1\ndcl_position v0\nmov oPos, v0\n";
    // The length leaves out the literal's terminating zero, so the assembler sees only the source
    // text.
    ASSERT_EQ(S_OK, D3DXAssembleShader(kVertexShader, sizeof(kVertexShader) - 1, nullptr, nullptr, 0, &pCode, nullptr));
    IDirect3DVertexShader9* pShader = nullptr;
    ASSERT_EQ(S_OK, m_pDevice->CreateVertexShader(static_cast<const DWORD*>(pCode->GetBufferPointer()), &pShader));
    // The device has taken its own copy of the byte code by now, so the buffer is no longer
    // needed.
    pCode->Release();
    m_pDevice->SetVertexShader(pShader);
    m_pDevice->SetPixelShader(nullptr);

    // The name has spaces, brackets and a percent sign on purpose. If the path were ever used as a
    // printf format, the percent sign would spoil it and the files would not be found below.
    const std::string folder = TempFolder("vellumar dump 100% (a)");
    DumpDeviceState(folder.c_str());
    // Unbound and released before the checks, so that an assertion failing further down cannot
    // leave the shader on the shared device.
    m_pDevice->SetVertexShader(nullptr);
    pShader->Release();

    EXPECT_EQ(expectedRenderStates, ReadText(folder + "\\RenderStates.txt"));
    EXPECT_EQ(expectedStageStates, ReadText(folder + "\\TextureStageStates.txt"));
    EXPECT_EQ(expectedMatrices, ReadText(folder + "\\Matrices.txt"));
    EXPECT_EQ("Ambient: R:0.100000 G:0.200000 B:0.300000 A:0.400000\n"
              "Diffuse: R:1.000000 G:0.500000 B:0.250000 A:1.000000\n"
              "Emissive: R:0.000000 G:0.000000 B:0.000000 A:0.000000\n"
              "Specular: R:0.750000 G:0.750000 B:0.750000 A:0.500000\n"
              "Power: 12.500000\n",
              ReadText(folder + "\\Material.txt"));
    char szShaders[128];
    // The shader is already released; only the pointer's value is printed and it is never
    // followed. The null pixel shader goes through the same format, so its text matches whatever
    // the runtime prints for null.
    std::snprintf(szShaders, sizeof(szShaders), "VertexShader: 0x%p\nPixelShader: 0x%p\n", static_cast<void*>(pShader),
                  static_cast<void*>(nullptr));
    EXPECT_EQ(szShaders, ReadText(folder + "\\Shaders.txt"));

    // The text files end their lines the Windows way.
    const std::string raw = [&] {
        // Opened as binary this time, because the text mode of ReadText would hide the carriage
        // returns being looked for. The whole file is well below 512 bytes, so one read is enough.
        std::string text;
        if (FILE* pFile = std::fopen((folder + "\\Material.txt").c_str(), "rb"))
        {
            char buffer[512];
            text.assign(buffer, std::fread(buffer, 1, sizeof(buffer), pFile));
            std::fclose(pFile);
        }
        return text;
    }();
    EXPECT_NE(std::string::npos, raw.find("Power: 12.500000\r\n"));

    // One bitmap per level of stage 0, nothing after the empty stage 1.
    for (int level = 0; level < 3; ++level)
        EXPECT_TRUE(Exists(folder + "\\Texture_0_" + std::to_string(level) + ".bmp")) << level;
    EXPECT_FALSE(Exists(folder + "\\Texture_0_3.bmp"));
    EXPECT_FALSE(Exists(folder + "\\Texture_2_0.bmp"));
    // The level-2 bitmap holds level 2's colour.
    D3DXIMAGE_INFO info;
    ASSERT_EQ(S_OK, D3DXGetImageInfoFromFileA((folder + "\\Texture_0_2.bmp").c_str(), &info));
    EXPECT_EQ(D3DXIFF_BMP, info.ImageFileFormat);
    // Level 2 of a 16-pixel texture is 16 / 4 = 4 pixels wide, so the bitmap has the level's own
    // size and not that of the top level.
    EXPECT_EQ(4u, info.Width);
    IDirect3DTexture9* pLoaded = nullptr;
    // Zero sizes take the dimensions from the file. One level and no filtering keep the stored
    // pixels unblended, so the colour can be compared exactly.
    ASSERT_EQ(S_OK, D3DXCreateTextureFromFileExA(m_pDevice, (folder + "\\Texture_0_2.bmp").c_str(), 0, 0, 1, 0,
                                                 D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                 0, nullptr, nullptr, &pLoaded));
    m_Textures.push_back(pLoaded);
    // Alpha is masked off, since only the bitmap's colour matters here. What remains is 0x40 << 16
    // = 0x400000.
    EXPECT_EQ(0x400000u, PixelAt<DWORD>(pLoaded, 0, 1, 1) & 0xFFFFFF);
}

// Six faces with two levels each must give twelve bitmaps. The texture is never filled, because
// only the file names are checked, not the pictures.
TEST_F(TextureProcessingTest, DumpWritesEachCubeFacePerLevel)
{
    IDirect3DCubeTexture9* pCube = nullptr;
    ASSERT_EQ(S_OK, m_pDevice->CreateCubeTexture(8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pCube, nullptr));
    m_Textures.push_back(pCube);
    m_pDevice->SetTexture(0, pCube);

    const std::string folder = TempFolder("vellumar dump cube");
    CreateDirectoryA(folder.c_str(), nullptr); // an existing folder is used as it is
    DumpDeviceState(folder.c_str());

    const char* const kFaces[] = {"PosX", "NegX", "PosY", "NegY", "PosZ", "NegZ"};
    for (int level = 0; level < 2; ++level)
        for (const char* pszFace : kFaces)
            EXPECT_TRUE(Exists(folder + "\\Texture_0_" + pszFace + "_" + std::to_string(level) + ".bmp"))
                << pszFace << " " << level;
    // Cube files carry the face between stage and level, so the name used for a plain texture must
    // not appear.
    EXPECT_FALSE(Exists(folder + "\\Texture_0_0.bmp"));
    EXPECT_TRUE(Exists(folder + "\\Shaders.txt"));
}

TEST_F(TextureProcessingTest, DumpIntoAFolderThatCannotBeMadeWritesNothing)
{
    // CreateDirectoryA makes only the last part of a path, so a missing parent makes it fail. The
    // second check confirms that the dump did not create the parent either. The temp folder must
    // not already hold one of that name.
    const std::string folder = TempFolder("no such parent\\dump");
    DumpDeviceState(folder.c_str());
    EXPECT_FALSE(Exists(folder));
    EXPECT_FALSE(Exists(TempFolder("no such parent")));
}

// Needs no device: both functions turn a state and a value into text, so a plain TEST is enough.
TEST(DeviceStateValueText, NamesAreLookedUpWhole)
{
    EXPECT_EQ("Front", RenderStateValueText(D3DRS_CULLMODE, D3DCULL_CW));
    // All four channel bits together still give just True; the single channels are not listed.
    EXPECT_EQ("True", RenderStateValueText(D3DRS_COLORWRITEENABLE, 0x0F));
    EXPECT_EQ("0Weights", RenderStateValueText(D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS));
    EXPECT_EQ("", RenderStateValueText(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD)); // not dumped
    // The projected flag has a name when it stands alone, whereas the same flag combined with a
    // count gives empty text in the stage table above.
    EXPECT_EQ("Projected", TextureStageStateValueText(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED));
    // Texture operations end at 26, so 27 is the first value past the names and must give empty
    // text.
    EXPECT_EQ("", TextureStageStateValueText(D3DTSS_COLOROP, 27));
}

} // namespace
