// Effects drawing on Wine's real Direct3D 9 device: an effect with assembly
// shaders and a shader variant, and the player's own fixed-function effects,
// each read, applied and drawn into a small window, then read back; and map
// textures made from images in memory, and every kind of texture map loaded from
// the embedded images of a scene pack made here.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "Effects/AlphaMap.h"
#include "Effects/DiffuseAlphaMap.h"
#include "Effects/DiffuseMap.h"
#include "Effects/EffectXmlReader.h"
#include "Effects/EnvironmentMap.h"
#include "Effects/LightMap.h"
#include "Effects/MapImages.h"
#include "Effects/MapTextureCache.h"
#include "Effects/ProjectionMap.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/TextureMemory.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Support/ColourNear.h"
#include "Support/Pixels.h"
#include "Support/SharedDeviceTest.h"
#include "Utils/Log.h"


namespace
{

// The pixel positions in the tests rest on this size: x = 8 lies in the left half, 56 in the
// right, and 32 in the middle.
const UINT kWidth = 64;
const UINT kHeight = 64;

// A quad in clip space with texture coordinates (x, y, z, u, v).
struct Vertex
{
    // The order and types must agree with the vertex format set in SetUp, position and then one
    // pair of texture coordinates, and with the shader effect's declaration. Draw calls use the
    // struct's size as the stride.
    float x, y, z, u, v;
};

// Assembly shaders: the vertex shader transforms by a matrix constant, the
// pixel shader variants give a constant colour or a literal one.
const char kShaderEffect[] = R"XML(<Effect><Name>AsmTest</Name>
<Technique><Name>Shaders</Name><Pass>
  <RenderState State="CullMode" Value="None"/>
  <RenderState State="ZEnable" Value="False"/>
  <VertexShaderConstant Type="Matrix" Value="Variable:WorldViewProjectionMatrix"/>
  <PixelShaderConstant Type="Float4" Value="Variable:Colour"/>
  <PixelShaderConstant Type="Float4" Value="(0, 1, 0, 1)"/>
  <VertexShader>
    <Declaration><Stream>
      <Register Number="0" Type="Float3" Semantics="Position"/>
      <Register Number="1" Type="Float2" Semantics="TexCoord"/>
    </Stream></Declaration>
    <Code><![CDATA[vs_1_1
dcl_position v0
m4x4 oPos, v0, c0
]]></Code>
  </VertexShader>
  <PixelShader><Match Value="Variable:Variant" Equal="1" Default="0"/><Code><![CDATA[ps_1_1
mov r0, c1
]]></Code></PixelShader>
  <PixelShader><Code><![CDATA[ps_1_1
mov r0, c0
]]></Code></PixelShader>
</Pass></Technique></Effect>)XML";

// Reads an effect text, draws it with DrawQuad and reads the window back with PixelAt. The device
// is opened once for the suite and shared, so each test starts by removing what another may have
// left bound.
class EffectRealDeviceTest : public SharedDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenDevice(TestDevice::Options::Window(kWidth, kHeight, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST),
                   CacheStart::Once);
    }

    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so without this
        // check the lines below would use a device that may not exist.
        if (HasFatalFailure())
            return;
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        // Fixed-function passes set no vertex format of their own, so the layout of Vertex has to
        // be on the device before anything is drawn.
        m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    }

    // Every reader message counts as a test failure, even when the parse succeeds, so an effect
    // that loads with complaints cannot go unnoticed.
    bool ReadEffect(const std::string& strText, Effect& effect)
    {
        const bool bRead = m_Reader.Parse(strText.data(), strText.size(), &effect);
        for (const std::string& strMessage : m_Reader.GetMessages())
            ADD_FAILURE() << strMessage;
        return bRead;
    }

    // Copies a raw-data resource out of the running program. An unknown name gives an empty
    // string, so the failure shows up at the assertion on ReadEffect. Resource memory belongs to
    // the module and is not freed here.
    static std::string ResourceText(const char* pszName)
    {
        HRSRC hResource = FindResourceA(nullptr, pszName, MAKEINTRESOURCEA(10)); // RT_RCDATA
        if (!hResource)
            return std::string();
        const char* pData = static_cast<const char*>(LockResource(LoadResource(nullptr, hResource)));
        return std::string(pData, SizeofResource(nullptr, hResource));
    }

    // Draws the quad from (x0, y0) to (x1, y1) in clip space with every pass
    // of the technique, texture coordinates 0 to 1 across it.
    void DrawQuad(const Technique& technique, float x0, float y0, float x1, float y1)
    {
        // Strip order: bottom left, top left, bottom right, top right, which makes two triangles.
        // v is 1 at the bottom because clip space counts upwards and texture rows count downwards;
        // z = 0.5 keeps the quad inside the depth range.
        const Vertex quad[4] = {{x0, y0, 0.5f, 0, 1}, {x0, y1, 0.5f, 0, 0}, {x1, y0, 0.5f, 1, 1}, {x1, y1, 0.5f, 1, 0}};
        ASSERT_EQ(S_OK, m_pDevice->BeginScene());
        for (const Pass& pass : technique.GetPasses())
        {
            // Apply has to come directly before the draw of its own pass, since each pass replaces
            // the states of the one before.
            pass.Apply();
            EXPECT_EQ(S_OK, m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)));
        }
        m_pDevice->EndScene();
    }

    // Black is the background that the tests expect wherever the quad does not reach. The depth
    // buffer is cleared too, so an earlier quad at the same depth cannot hide a new one.
    void Clear() { m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0); }

    // The back buffer's pixel at (x, y).
    Rgb PixelAt(UINT x, UINT y)
    {
        // Copies the whole back buffer for every pixel asked for, which is fine for a few samples
        // in a small window. If the copy fails, the result holds values that no real pixel has.
        const Pixels pixels = ReadBackBuffer(m_pDevice);
        if (pixels.Empty())
            return Rgb{-1, -1, -1};
        return Rgb::Of(pixels.At(static_cast<int>(x), static_cast<int>(y)));
    }

    EffectXmlReader m_Reader;
};

// Follows constants from effect variables into shader registers, and then the choice between two
// pixel shaders by the Variant variable.
TEST_F(EffectRealDeviceTest, AssemblyShaderEffectDrawsItsConstantsAndVariants)
{
    Effect effect;
    ASSERT_TRUE(ReadEffect(kShaderEffect, effect));
    ASSERT_EQ(1u, effect.m_Techniques.size());
    Technique& technique = effect.m_Techniques[0];
    ASSERT_EQ(2u, technique.GetPasses()[0].m_PixelShaders.size());

    // Halve x and move it left: the quad covers the left half of the window.
    D3DXMATRIX transform;
    D3DXMatrixScaling(&transform, 0.5f, 1.0f, 1.0f);
    // x becomes 0.5x - 0.5, so -1 stays at -1 and 1 moves to 0: the quad ends at the middle of the
    // window.
    transform._41 = -0.5f;
    D3DXMATRIX transposed;
    // The shader's m4x4 takes the dot product of the position with each constant register, while
    // D3DX matrices multiply row vectors. Each register must therefore hold a column, or the shift
    // in _41 would end up in the wrong place.
    D3DXMatrixTranspose(&transposed, &transform);
    technique.GetVariable("WorldViewProjectionMatrix").pVariable->SetMatrix(transposed);
    // The pixel constants take registers in the order the effect lists them, so this colour is c0
    // and the literal green is c1.
    technique.GetVariable("Colour").pVariable->SetVector(D3DXVECTOR4(1.0f, 0.5f, 0.25f, 1.0f));

    Clear();
    DrawQuad(technique, -1, -1, 1, 1);
    // Variant has not been set, so its default of 0 fails the first shader's match with 1, and the
    // shader without a match returns c0: 1, 0.5 and 0.25 of 255 are 255, 128 and 64.
    EXPECT_TRUE(Near(PixelAt(8, 32), Rgb{255, 128, 64}));
    EXPECT_TRUE(Near(PixelAt(56, 32), Rgb{0, 0, 0}));

    // The variant's variable picks the shader with the literal green.
    technique.GetVariable("Variant").pVariable->SetDWORD(1);
    Clear();
    DrawQuad(technique, -1, -1, 1, 1);
    EXPECT_TRUE(Near(PixelAt(8, 32), Rgb{0, 255, 0}));
    EXPECT_TRUE(Near(PixelAt(56, 32), Rgb{0, 0, 0}));
    // The device outlives this test, so its shaders are taken off before the effect goes out of
    // scope.
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
}

// Sets up the fixed-function pipeline so that the colour drawn can be worked out by hand: it is
// the material's ambient colour, times the map if there is one.
class ShippedEffectTest : public EffectRealDeviceTest
{
protected:
    void SetUp() override
    {
        EffectRealDeviceTest::SetUp();
        // Unlit colour comes from the ambient light and the material.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // With three identity transforms the quad's clip-space corners pass through the
        // fixed-function pipeline unchanged. They are set through the cache, so that its idea of
        // the device stays true.
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            CDeviceStateCache::Instance()->SetTransform(type, &identity);
        // White ambient light multiplied by the material's ambient colour leaves the material's
        // colour as it is.
        CDeviceStateCache::Instance()->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        CDeviceStateCache::Instance()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DMATERIAL9 material = {};
        // Only red is halved, so a result shows at once whether the material took part.
        material.Ambient = D3DXCOLOR(0.5f, 1.0f, 1.0f, 1.0f);
        // Black keeps diffuse light out of the sum, while its alpha of 1 matters because
        // fixed-function lighting takes the vertex alpha from the diffuse colour.
        material.Diffuse = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
        m_pDevice->SetMaterial(&material);
    }
};

TEST_F(ShippedEffectTest, BasicDrawsTheMaterialColour)
{
    Effect effect;
    ASSERT_TRUE(ReadEffect(ResourceText("BASIC.XML"), effect));
    EXPECT_EQ("Basic", effect.GetName());
    EXPECT_TRUE(effect.m_Conditions.empty());
    ASSERT_EQ(1u, effect.m_Techniques.size());
    Clear();
    DrawQuad(effect.m_Techniques[0], -1, -1, 1, 1);
    // Half of 255 rounds to 128 in red; green and blue stay full.
    EXPECT_TRUE(Near(PixelAt(32, 32), Rgb{128, 255, 255}));
}

TEST_F(ShippedEffectTest, BasicDiffuseModulatesItsMapWithTheMaterial)
{
    Effect effect;
    ASSERT_TRUE(ReadEffect(ResourceText("BASICDIFFUSE.XML"), effect));
    EXPECT_EQ("BasicDiffuse", effect.GetName());
    ASSERT_EQ(1u, effect.m_Conditions.size());
    EXPECT_EQ("Diffuse", effect.m_Conditions[0].first);
    ASSERT_EQ(1u, effect.m_Techniques.size());

    // A map of two colours, left and right; its variables as a material sets them.
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateTexture(m_pDevice, 2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(S_OK, pTexture->LockRect(0, &locked, nullptr, 0));
    // Two texels, one for each half of the quad. The map has a single row, so the pitch plays no
    // part in finding them.
    static_cast<DWORD*>(locked.pBits)[0] = D3DCOLOR_XRGB(200, 100, 40);
    static_cast<DWORD*>(locked.pBits)[1] = D3DCOLOR_XRGB(20, 220, 120);
    pTexture->UnlockRect(0);
    Technique& technique = effect.m_Techniques[0];
    // The names are the map's name plus a suffix, all under "Diffuse". Each must have the kind the
    // pass expects, as the first typed value fixes a variable's kind.
    technique.GetVariable("Diffuse").pVariable->SetTexture(pTexture);
    technique.GetVariable("DiffuseTexCoordIndex").pVariable->SetDWORD(0);
    technique.GetVariable("DiffuseTransformFlags").pVariable->SetDWORD(D3DTTFF_DISABLE);
    technique.GetVariable("DiffuseAddressU").pVariable->SetDWORD(D3DTADDRESS_CLAMP);
    technique.GetVariable("DiffuseAddressV").pVariable->SetDWORD(D3DTADDRESS_CLAMP);

    Clear();
    DrawQuad(technique, -1, -1, 1, 1);
    // Red is halved by the material: 200 gives 100 and 20 gives 10, with green and blue unchanged.
    // Both pixels lie outside the two texel centres at u = 0.25 and 0.75, so with clamping even a
    // linear filter returns one pure texel.
    EXPECT_TRUE(Near(PixelAt(2, 32), Rgb{100, 100, 40}));
    EXPECT_TRUE(Near(PixelAt(61, 32), Rgb{10, 220, 120}));
    // The device holds a reference to a bound texture, so it must be unbound for the Release below
    // to free it.
    m_pDevice->SetTexture(0, nullptr);
    pTexture->Release();
}

} // namespace

namespace
{

TEST_F(EffectRealDeviceTest, MapTexturesLoadFromImagesInMemoryAndRefuseBrokenOnes)
{
    // A PNG made here: red left, blue right.
    IDirect3DTexture9* pSource = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateTexture(m_pDevice, 2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pSource));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(S_OK, pSource->LockRect(0, &locked, nullptr, 0));
    // The half alpha shows whether the alpha format really carries the image's alpha through the
    // PNG and back.
    static_cast<DWORD*>(locked.pBits)[0] = D3DCOLOR_ARGB(0x80, 255, 0, 0);
    static_cast<DWORD*>(locked.pBits)[1] = D3DCOLOR_ARGB(0xFF, 0, 0, 255);
    pSource->UnlockRect(0);
    ID3DXBuffer* pPng = nullptr;
    ASSERT_EQ(S_OK, D3DXSaveTextureToFileInMemory(&pPng, D3DXIFF_PNG, pSource, nullptr));
    pSource->Release();

    EXPECT_EQ(D3DFMT_A8R8G8B8, MapImages::ChooseFormat(MapImages::FC_Alpha));
    EXPECT_EQ(D3DFMT_X8R8G8B8, MapImages::ChooseFormat(MapImages::FC_Opaque));
    // A copy of the counter's value, to measure how much the next load adds.
    const uint32_t nLoadedBefore = CDeviceStateCache::Instance()->m_dwLoadedTextureMemory;
    IDirect3DTexture9* pTexture =
        MapImages::CreateTextureFromMemory(pPng->GetBufferPointer(), pPng->GetBufferSize(), "made.png", 0, 0, 0, 1,
                                           MapImages::ChooseFormat(MapImages::FC_Alpha));
    pPng->Release();
    ASSERT_NE(nullptr, pTexture);
    // Two pixels by one, in one level of four bytes a pixel, add 8 bytes.
    EXPECT_EQ(nLoadedBefore + 8, CDeviceStateCache::Instance()->m_dwLoadedTextureMemory);
    ASSERT_EQ(S_OK, pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    // PNG is lossless and the format has full alpha, so the pixel must come back exactly.
    EXPECT_EQ(D3DCOLOR_ARGB(0x80, 255, 0, 0), static_cast<DWORD*>(locked.pBits)[0]);
    pTexture->UnlockRect(0);
    pTexture->Release();

    // Searches start at this mark, so lines written by earlier tests cannot satisfy them.
    const size_t nMark = g_Log.GetText().size();
    const char junk[] = "this is no picture at all";
    EXPECT_EQ(nullptr, MapImages::CreateTextureFromMemory(junk, sizeof(junk), "junk.png", 256, 256, 0, 1,
                                                          D3DFMT_UNKNOWN));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("Error loading texture junk.png: ", nMark));
    EXPECT_EQ(std::string::npos, g_Log.GetText().find("half sized", nMark)); // small requests are not retried
    // A large request that fails is tried once more at half size. The bytes are no image at any
    // size, so the second try fails as well and the result is null.
    EXPECT_EQ(nullptr, MapImages::CreateTextureFromMemory(junk, sizeof(junk), "big.png", 4096, 4096, 0, 1,
                                                          D3DFMT_UNKNOWN));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("Trying to load half sized texture: FAILED\n", nMark));
}

// A DDS image of the given layout (four-character code or 32-bit colour masks)
// with `stored` levels whose every byte is a mark of its level and row, so a
// level made again by a filter, shifted rows or a level out of its place show.
std::vector<uint8_t> MarkedDds(const char* pszFourCC, bool bAlpha, uint32_t width, uint32_t height, uint32_t stored)
{
    // Four bytes of magic and a header of 124 make 128; the pixel data is appended behind them.
    std::vector<uint8_t> bytes(128, 0);
    // Writes one 32-bit header field at a byte offset counted from the start of the file, the
    // magic included.
    auto put = [&bytes](size_t offset, uint32_t value) { std::memcpy(bytes.data() + offset, &value, 4); };
    std::memcpy(bytes.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    put(12, height);
    put(16, width);
    put(28, stored);
    put(76, 32);
    // Compressed formats store blocks of 4 x 4 pixels, 8 bytes each for DXT1 and 16 for the
    // others; plain formats count as blocks of one pixel with 4 bytes. The same arithmetic then
    // serves both.
    const uint32_t side = pszFourCC ? 4 : 1, blockBytes = !pszFourCC ? 4 : pszFourCC[3] == '1' ? 8 : 16;
    if (pszFourCC)
    {
        put(80, 0x4);
        std::memcpy(bytes.data() + 84, pszFourCC, 4);
    }
    else
    {
        put(80, bAlpha ? 0x41 : 0x40);
        put(88, 32);
        put(92, 0xFF0000);
        put(96, 0xFF00);
        put(100, 0xFF);
        put(104, bAlpha ? 0xFF000000 : 0);
    }
    for (uint32_t level = 0, w = width, h = height; level < stored; ++level)
    {
        // Rounds up to whole blocks and never below one: a DXT1 level 32 pixels wide has 8 blocks
        // or 64 bytes a row, and one 2 pixels wide still has a full block of 8.
        const uint32_t rowBytes = std::max<uint32_t>(1, (w + side - 1) / side) * blockBytes;
        // The mark is level * 37 + row * 5 + i % 7, cut to a byte: level 1, row 2, byte 9 gives 37
        // + 10 + 2 = 49.
        for (uint32_t row = 0; row < std::max<uint32_t>(1, (h + side - 1) / side); ++row)
            for (uint32_t i = 0; i < rowBytes; ++i)
                bytes.push_back(static_cast<uint8_t>(level * 37 + row * 5 + i % 7));
        // Each side halves on its own and stops at 1, so a 32 x 64 image ends its seven levels
        // with 1 x 2 and 1 x 1.
        w = std::max<uint32_t>(1, w / 2);
        h = std::max<uint32_t>(1, h / 2);
    }
    return bytes;
}

TEST_F(EffectRealDeviceTest, DdsTexturesHoldTheirStoredLevelsByteForByte)
{
    // The pack's images carry their own mip chains (some levels made by
    // hand: faded detail, alpha raised for the test); a texture must hold
    // those as stored, row for row, at full size and at the smaller sizes
    // the lower texture qualities ask for (skipping the top levels).
    struct Case
    {
        const char* pszFourCC;
        bool bAlpha;
        uint32_t width, height, stored;
        // The number of top levels to leave out. The requested size is the full size shifted right
        // by it, so the two always agree.
        unsigned skip;
        unsigned nMipLevels;
        D3DFORMAT format;
        // The smaller of nMipLevels and stored - skip: 7 stored with 1 skipped and 10 allowed
        // makes 6, and 7 stored with only 3 allowed makes 3.
        UINT levelsMade;
    } cases[] = {
        {nullptr, true, 64, 32, 7, 0, 10, D3DFMT_A8R8G8B8, 7},
        {nullptr, true, 64, 32, 7, 0, 3, D3DFMT_A8R8G8B8, 3},
        {nullptr, true, 64, 32, 7, 1, 10, D3DFMT_A8R8G8B8, 6},
        {nullptr, true, 64, 64, 7, 2, 10, D3DFMT_A8R8G8B8, 5},
        {nullptr, false, 16, 16, 5, 0, 1, D3DFMT_X8R8G8B8, 1},
        {nullptr, false, 16, 16, 5, 1, 10, D3DFMT_X8R8G8B8, 4},
        {nullptr, true, 24, 12, 2, 0, 2, D3DFMT_A8R8G8B8, 2}, // not a power of two: the pitch may pad rows
        {"DXT1", false, 32, 64, 7, 0, 10, D3DFMT_DXT1, 7},
        {"DXT5", false, 64, 64, 7, 1, 10, D3DFMT_DXT5, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszFourCC ? c.pszFourCC : c.bAlpha ? "A8R8G8B8" : "X8R8G8B8") + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height) + " skip " + std::to_string(c.skip) +
                     " levels " + std::to_string(c.nMipLevels));
        const std::vector<uint8_t> dds = MarkedDds(c.pszFourCC, c.bAlpha, c.width, c.height, c.stored);
        IDirect3DTexture9* pTexture = MapImages::CreateTextureFromMemory(
            dds.data(), static_cast<uint32_t>(dds.size()), "marked.dds", c.width >> c.skip, c.height >> c.skip,
            c.skip, c.nMipLevels, D3DFMT_UNKNOWN);
        ASSERT_NE(nullptr, pTexture);
        // Stops the test if the count is wrong, because the loop below locks each of these levels
        // and reads the source at offsets that rest on the count.
        ASSERT_EQ(c.levelsMade, pTexture->GetLevelCount());
        const uint32_t side = c.pszFourCC ? 4 : 1;
        const uint32_t blockBytes = !c.pszFourCC ? 4 : c.pszFourCC[3] == '1' ? 8 : 16;
        auto levelRows = [side](uint32_t pixels) { return std::max<uint32_t>(1, (pixels + side - 1) / side); };
        size_t offset = 128;
        // Moves past the skipped levels in the file. For 64 x 32 with four bytes a pixel and skip
        // 1, the top level takes 256 * 32 = 8192 bytes, so the comparison starts at 128 + 8192 =
        // 8320.
        for (unsigned level = 0; level < c.skip; ++level)
            offset += static_cast<size_t>(levelRows(std::max<uint32_t>(1, c.width >> level))) * blockBytes *
                      levelRows(std::max<uint32_t>(1, c.height >> level));
        for (UINT level = 0; level < c.levelsMade; ++level)
        {
            D3DSURFACE_DESC desc;
            ASSERT_EQ(S_OK, pTexture->GetLevelDesc(level, &desc));
            EXPECT_EQ(c.format, desc.Format);
            // Level 0 of the texture is level `skip` of the file, so the two shifts add up.
            EXPECT_EQ(std::max<uint32_t>(1, c.width >> (c.skip + level)), desc.Width) << "level " << level;
            const uint32_t rowBytes = levelRows(desc.Width) * blockBytes;
            const uint32_t rows = levelRows(desc.Height);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(S_OK, pTexture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY));
            // The texture's rows are Pitch bytes apart and the file's rows rowBytes apart.
            // Comparing row by row, and only rowBytes of each, leaves out padding that the driver
            // may add.
            for (uint32_t row = 0; row < rows; ++row)
                EXPECT_EQ(0, std::memcmp(static_cast<const uint8_t*>(locked.pBits) + row * locked.Pitch,
                                         dds.data() + offset + row * rowBytes, rowBytes))
                    << "level " << level << " row " << row;
            pTexture->UnlockRect(level);
            // The levels follow one another in the file without gaps, so the next one starts right
            // behind this one.
            offset += static_cast<size_t>(rowBytes) * rows;
        }
        pTexture->Release();
    }
}

} // namespace


namespace
{

// An image file made in memory: a w x h texture of one colour, saved in the given file format.
std::string MakeImage(IDirect3DDevice9* pDevice, D3DXIMAGE_FILEFORMAT fileFormat, UINT nWidth, UINT nHeight,
                      D3DCOLOR colour)
{
    IDirect3DTexture9* pSource = nullptr;
    // An empty string stands for failure here and when the save below fails; the caller notices
    // when the map built from it has no texture.
    if (FAILED(D3DXCreateTexture(pDevice, nWidth, nHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pSource)))
        return std::string();
    D3DLOCKED_RECT locked;
    pSource->LockRect(0, &locked, nullptr, 0);
    // Steps by the pitch between rows, which may be larger than four bytes times the width.
    for (UINT y = 0; y < nHeight; ++y)
        for (UINT x = 0; x < nWidth; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = colour;
    pSource->UnlockRect(0);
    ID3DXBuffer* pBuffer = nullptr;
    std::string bytes;
    if (SUCCEEDED(D3DXSaveTextureToFileInMemory(&pBuffer, fileFormat, pSource, nullptr)))
    {
        // The bytes are copied out before the D3DX buffer that owns them is released.
        bytes.assign(static_cast<const char*>(pBuffer->GetBufferPointer()), pBuffer->GetBufferSize());
        pBuffer->Release();
    }
    pSource->Release();
    return bytes;
}

// Reads the first pixel of level 0 as stored. It serves plain two-dimensional textures in 32-bit
// formats or in A4R4G4B4, whose 16 bits come back unexpanded; a cube or a compressed texture must
// not be passed. A failed lock returns a fixed mark value.
DWORD TopLeftPixel(IDirect3DBaseTexture9* pBase)
{
    IDirect3DTexture9* pTexture = static_cast<IDirect3DTexture9*>(pBase);
    D3DSURFACE_DESC desc;
    pTexture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked;
    if (FAILED(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0xDEADBEEF;
    DWORD value = desc.Format == D3DFMT_A4R4G4B4 ? *static_cast<WORD*>(locked.pBits) : *static_cast<DWORD*>(locked.pBits);
    pTexture->UnlockRect(0);
    return value;
}

// Loads maps from a pack built in memory. AddImage puts an image into the pack and the name table,
// Entry describes a map that names it, and the map's loader takes both together with the texture
// cache.
class MapRealDeviceTest : public EffectRealDeviceTest
{
protected:
    void SetUp() override
    {
        EffectRealDeviceTest::SetUp();
        // A new cache for each test, so the texture counts start from zero and nothing is shared
        // across tests.
        m_pCache.reset(new MapTextureCache(m_pDevice));
    }
    void TearDown() override
    {
        m_pCache.reset();
        // The cube registry is static and holds its cubes beyond the life of the maps, so without
        // this call they would still be found by name in the next test.
        EnvironmentMap::ReleaseCubeRegistry();
    }
    void AddImage(const std::string& strName, const std::string& bytes)
    {
        ScenePack::TextureImage* pImage = m_Pack.add_textureimage();
        pImage->set_name(strName);
        pImage->set_data(bytes);
        // The table is built anew from the whole pack after each addition. It holds pointers into
        // m_Pack, and of two images with one name the later wins.
        m_Images.clear();
        for (const ScenePack::TextureImage& image : m_Pack.textureimage())
            m_Images[image.name()] = &image;
    }
    // Describes a map entry. The coordinate channel is always 1, nModes holds the address mode
    // bits, and nWidth is used for both sides; 0 leaves the size unset.
    static ScenePack::TextureMap Entry(const char* pszType, std::initializer_list<const char*> names, int nModes = 0,
                                       int nWidth = 0)
    {
        ScenePack::TextureMap entry;
        entry.set_typename_(pszType);
        entry.set_texcoordchannel(1);
        entry.set_addressmodes(nModes);
        if (nWidth)
        {
            entry.set_width(nWidth);
            entry.set_height(nWidth);
        }
        for (const char* pszName : names)
            entry.add_texture(pszName);
        return entry;
    }

    ScenePack::Scene m_Pack;
    // Points into m_Pack and owns nothing, so the pack must live at least as long as this table.
    MapImageTable m_Images;
    std::unique_ptr<MapTextureCache> m_pCache;
};

// A DDS file made in memory: 8 x 8 pixels of one colour, one level, a cube
// of six such faces or a plain picture
// (written out by hand: the library's saver makes no cube files).
std::string MakeDdsFile(D3DCOLOR colour, bool bCube)
{
    const uint32_t nSide = 8;
    // Thirty-two words of four bytes are the 128 bytes of magic and header, so each index is the
    // field's byte offset divided by four.
    uint32_t header[32] = {};
    header[0] = 0x20534444;                  // "DDS "
    header[1] = 124;                         // the header's size
    header[2] = 0x1 | 0x2 | 0x4 | 0x1000;    // caps, height, width, pixel format
    header[3] = nSide;                       // height
    header[4] = nSide;                       // width
    header[5] = nSide * 4;                   // pitch
    header[19] = 32;                         // the pixel format's size
    header[20] = 0x41;                       // RGB with alpha
    header[22] = 32;                         // bits a pixel
    header[23] = 0x00FF0000;                 // red
    header[24] = 0x0000FF00;                 // green
    header[25] = 0x000000FF;                 // blue
    header[26] = 0xFF000000;                 // alpha
    header[27] = bCube ? 0x1000 | 0x8 : 0x1000; // texture, complex for a cube
    header[28] = bCube ? 0x200 | 0xFC00 : 0;    // a cube of all six faces
    std::string bytes(reinterpret_cast<const char*>(header), sizeof(header));
    // Six faces of 8 x 8 make 384 pixels or 1536 bytes, stored one face after the other; a plain
    // picture has 64 pixels or 256 bytes.
    for (uint32_t i = 0; i < (bCube ? 6 : 1) * nSide * nSide; ++i)
        bytes.append(reinterpret_cast<const char*>(&colour), sizeof(colour));
    return bytes;
}

std::string MakeCubeFile(D3DCOLOR colour)
{
    return MakeDdsFile(colour, true);
}

TEST_F(MapRealDeviceTest, EachTwoDimensionalKindLoadsItsImageFromThePack)
{
    AddImage("red.png", MakeImage(m_pDevice, D3DXIFF_PNG, 4, 4, D3DCOLOR_ARGB(0x40, 255, 0, 0)));
    AddImage("grey.bmp", MakeImage(m_pDevice, D3DXIFF_BMP, 4, 4, D3DCOLOR_XRGB(90, 120, 150)));

    DiffuseMap diffuse;
    // Address modes of 40 clamp both axes, no bits wrap both, and 8 alone, used for the mask
    // further down, clamps U and leaves V wrapping.
    diffuse.LoadFromScenePack(Entry("Diffuse", {"red.png"}, 40), m_Images, *m_pCache);
    EXPECT_EQ("red.png", diffuse.GetName());
    EXPECT_EQ(D3DTADDRESS_CLAMP, diffuse.GetAddressU());
    EXPECT_EQ(D3DTADDRESS_CLAMP, diffuse.GetAddressV());
    EXPECT_EQ(1u, diffuse.GetTexCoordIndex());
    EXPECT_TRUE(diffuse.WasLoaded());
    EXPECT_TRUE(diffuse.IsChanged());
    ASSERT_NE(nullptr, diffuse.GetTexture());
    EXPECT_EQ(D3DCOLOR_ARGB(0x40, 255, 0, 0), TopLeftPixel(diffuse.GetTexture())); // png keeps its alpha
    EXPECT_EQ(255, diffuse.GetIndex());
    EXPECT_EQ(0u, diffuse.GetTextureTransformFlags());

    // A second material naming the same image shares the texture; another kind gets its own.
    const size_t nMark = g_Log.GetText().size();
    DiffuseMap second;
    // Shares the texture yet wraps where the first map clamps, so addressing must be kept in the
    // map and not in the shared texture.
    second.LoadFromScenePack(Entry("Diffuse", {"red.png"}), m_Images, *m_pCache);
    EXPECT_EQ(diffuse.GetTexture(), second.GetTexture());
    // False means that the texture came out of the cache; the unchanged log below says the same.
    EXPECT_FALSE(second.WasLoaded());
    EXPECT_EQ(D3DTADDRESS_WRAP, second.GetAddressU());
    EXPECT_EQ(nMark, g_Log.GetText().size());

    ProjectionMap projection;
    projection.LoadFromScenePack(Entry("Projection", {"red.png"}), m_Images, *m_pCache);
    EXPECT_EQ(9, projection.GetMapId());
    EXPECT_NE(nullptr, projection.GetTexture());
    // The same image as before, but the cache keeps textures apart by kind, since kinds may need
    // different formats.
    EXPECT_NE(diffuse.GetTexture(), projection.GetTexture());

    // An alpha mask from an image without alpha: alpha = mean of the colour fields.
    AlphaMap alpha;
    alpha.LoadFromScenePack(Entry("Alpha", {"grey.bmp"}), m_Images, *m_pCache);
    ASSERT_NE(nullptr, alpha.GetTexture());
    // (90 + 120 + 150) / 3 = 120 becomes the mask's alpha, found in the top byte of the pixel.
    EXPECT_EQ(120u, TopLeftPixel(alpha.GetTexture()) >> 24);

    LightMap light;
    light.LoadFromScenePack(Entry("Light", {"grey.bmp"}), m_Images, *m_pCache);
    ASSERT_NE(nullptr, light.GetTexture());
    // The light map's own alpha byte is of no interest here, so it is forced to full before the
    // comparison.
    EXPECT_EQ(D3DCOLOR_XRGB(90, 120, 150), TopLeftPixel(light.GetTexture()) | 0xFF000000);
    // Four textures: red.png for diffuse and for projection, grey.bmp for alpha and for light. The
    // second diffuse map added none.
    EXPECT_EQ(4u, m_pCache->GetCount());

    // Diffuse-alpha: the mask's alpha with the diffuse map's colours, cached under both names.
    DiffuseAlphaMap merged;
    // The diffuse map has to be loaded already, as its colours and its name go into the merged
    // one.
    merged.LoadWithDiffuse(Entry("DiffuseAlpha", {"grey.bmp"}), m_Images, *m_pCache, &diffuse);
    EXPECT_EQ("red.pnggrey.bmp", merged.GetName());
    ASSERT_NE(nullptr, merged.GetTexture());
    EXPECT_EQ(0x00FF0000u, TopLeftPixel(merged.GetTexture()) & 0x00FFFFFF);
    // The alpha is the grey mask's mean of 120, not the 0x40 that red.png brings itself.
    EXPECT_EQ(120u, TopLeftPixel(merged.GetTexture()) >> 24);

    // A DDS picture with its own alpha named by both the diffuse map and the
    // mask (the pack's clouds): either kind makes a DDS whole in its own
    // format, so the merge takes the diffuse map's texture rather than making
    // the same one again; the mask's own addressing holds.
    AddImage("cloud.dds", MakeDdsFile(D3DCOLOR_ARGB(0x60, 10, 200, 30), false));
    DiffuseMap cloud;
    cloud.LoadFromScenePack(Entry("Diffuse", {"cloud.dds"}, 40), m_Images, *m_pCache);
    ASSERT_NE(nullptr, cloud.GetTexture());
    // Taken after the diffuse map has loaded, so a texture made for the mask would show up as one
    // more.
    const size_t nTextures = m_pCache->GetCount();
    DiffuseAlphaMap sharing;
    sharing.LoadWithDiffuse(Entry("Alpha", {"cloud.dds"}, 8), m_Images, *m_pCache, &cloud);
    ASSERT_NE(nullptr, sharing.GetTexture());
    EXPECT_EQ(cloud.GetTexture(), sharing.GetTexture());
    EXPECT_EQ(nTextures, m_pCache->GetCount()) << "no texture made for the mask";
    EXPECT_EQ("cloud.ddscloud.dds", sharing.GetName());
    EXPECT_EQ(D3DTADDRESS_CLAMP, sharing.GetAddressU());
    EXPECT_EQ(D3DTADDRESS_WRAP, sharing.GetAddressV());
    EXPECT_EQ(D3DCOLOR_ARGB(0x60, 10, 200, 30), TopLeftPixel(sharing.GetTexture()));
}

// Three ways for a load to bring no texture: no name, a name that is not in the pack or is
// refused, and data that cannot be decoded. Each leaves a null texture, which callers must expect.
TEST_F(MapRealDeviceTest, MissingAndEmptyEntriesLeaveAUsableMap)
{
    const size_t nMark = g_Log.GetText().size();
    DiffuseMap empty;
    empty.LoadFromScenePack(Entry("Diffuse", {}), m_Images, *m_pCache);
    EXPECT_EQ("Unloaded", empty.GetName());
    EXPECT_EQ(nullptr, empty.GetTexture());
    EXPECT_EQ(0u, empty.GetTextureTransformFlags());

    DiffuseMap missing;
    // Both names are tried: the first is not in the table, and the second is turned down for its
    // path into the parent directory. The two log lines show that one failure does not stop the
    // loop.
    missing.LoadFromScenePack(Entry("Diffuse", {"nowhere.png", "..\\outside.png"}), m_Images, *m_pCache);
    EXPECT_EQ(nullptr, missing.GetTexture());
    EXPECT_NE(std::string::npos, g_Log.GetText().find("FAILED to find and load texture: nowhere.png\n", nMark));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("texture name ..\\outside.png is refused", nMark));

    AddImage("junk.png", "no picture");
    AlphaMap junk;
    junk.LoadFromScenePack(Entry("Alpha", {"junk.png"}), m_Images, *m_pCache);
    EXPECT_EQ(nullptr, junk.GetTexture());
    EXPECT_NE(std::string::npos, g_Log.GetText().find("Error loading texture junk.png: ", nMark));
}

TEST_F(MapRealDeviceTest, SixFaceImagesMakeACubeThatTheRegistrySharesAndOutlivesItsMap)
{
    // Six different colours, so two faces that changed places would be noticed.
    const D3DCOLOR faces[6] = {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(0, 0, 255),
                               D3DCOLOR_XRGB(255, 255, 0), D3DCOLOR_XRGB(0, 255, 255), D3DCOLOR_XRGB(255, 0, 255)};
    const char* names[6] = {"f0.bmp", "f1.bmp", "f2.bmp", "f3.bmp", "f4.bmp", "f5.bmp"};
    for (int f = 0; f < 6; ++f)
        AddImage(names[f], MakeImage(m_pDevice, D3DXIFF_BMP, 8, 8, faces[f]));
    const ScenePack::TextureMap entry = Entry("Environment", {names[0], names[1], names[2], names[3], names[4], names[5]}, 0, 8);

    // Kept without a reference of its own. It stays valid after the inner scope only because the
    // registry holds the cube.
    IDirect3DCubeTexture9* pCube = nullptr;
    {
        EnvironmentMap first;
        // The texture coordinates depend on the cube: the camera-space normal before one is
        // loaded, the reflection vector afterwards.
        EXPECT_EQ(D3DTSS_TCI_CAMERASPACENORMAL, first.GetTexCoordIndex());
        first.LoadFromScenePack(entry, m_Images, *m_pCache);
        pCube = first.GetCubeTexture();
        ASSERT_NE(nullptr, pCube);
        EXPECT_TRUE(first.IsCubeComplete());
        EXPECT_EQ(pCube, first.GetTexture());
        EXPECT_EQ(D3DTTFF_COUNT3, first.GetTextureTransformFlags());
        EXPECT_EQ(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, first.GetTexCoordIndex());
        ASSERT_EQ(1u, first.GetTextures().size()); // the plain texture from the first image
        EXPECT_EQ(faces[0], TopLeftPixel(first.GetTextures()[0]) | 0xFF000000);
        for (int f = 0; f < 6; ++f)
        {
            IDirect3DSurface9* pSurface = nullptr;
            // GetCubeMapSurface adds a reference, which has to be released for each face or the
            // cube could never be freed.
            ASSERT_EQ(S_OK, pCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, &pSurface));
            D3DLOCKED_RECT locked;
            ASSERT_EQ(S_OK, pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
            EXPECT_EQ(faces[f], *static_cast<DWORD*>(locked.pBits) | 0xFF000000) << "face " << f;
            pSurface->UnlockRect();
            pSurface->Release();
        }
    }
    // The map is gone; the registry still holds the cube, and a second material
    // naming the same images takes it after its first texture.
    EXPECT_EQ(pCube, EnvironmentMap::FindRegisteredCube("f0.bmp"));
    D3DSURFACE_DESC desc;
    // Asking the cube for its description shows that it is still alive and has not merely left its
    // address in the registry.
    EXPECT_EQ(S_OK, pCube->GetLevelDesc(0, &desc));
    EXPECT_EQ(8u, desc.Width);

    EnvironmentMap second;
    second.LoadFromScenePack(entry, m_Images, *m_pCache);
    EXPECT_EQ(pCube, second.GetCubeTexture());
    EXPECT_EQ(1u, second.GetTextures().size());

    // A single non-DDS image: a cube with face 0 only, and the cube is what the map samples.
    AddImage("single.bmp", MakeImage(m_pDevice, D3DXIFF_BMP, 8, 8, D3DCOLOR_XRGB(10, 20, 30)));
    EnvironmentMap single;
    single.LoadFromScenePack(Entry("Environment", {"single.bmp"}, 0, 8), m_Images, *m_pCache);
    ASSERT_NE(nullptr, single.GetCubeTexture());
    // A single picture fills only face 0, so the cube counts as incomplete, but it is still the
    // texture the map hands out.
    EXPECT_FALSE(single.IsCubeComplete());
    EXPECT_EQ(single.GetCubeTexture(), single.GetTexture());

    // Without a cube the sphere-map transform is used.
    EnvironmentMap sphere;
    sphere.Update();
    // The negative factor turns v over, as it runs downwards while the normal's y points up, and
    // the half scales the range -1 to 1 to a width of 1. Two coordinates are enough for a flat
    // sphere map.
    EXPECT_FLOAT_EQ(-0.5f, sphere.GetTransform()._22);
    EXPECT_EQ(D3DTTFF_COUNT2, sphere.GetTextureTransformFlags());
}


// Declared early because the test below needs it. The default for the level stands only in the
// definition, since C++ does not allow it to be given twice, so calls before that point must pass
// all three arguments.
DWORD CubeFacePixel(IDirect3DCubeTexture9* pCube, int nFace, UINT nLevel);

// A map may name several cubes. The first is its own and is made at the load; the others wait
// until a drawing camera asks for them by name, and whatever cannot be shown falls back to the
// first.
TEST_F(MapRealDeviceTest, ALakeShowsTheCubeTheDrawingCameraNamesAndItsOwnOtherwise)
{
    const D3DCOLOR own = D3DCOLOR_XRGB(200, 0, 0), cabin = D3DCOLOR_XRGB(0, 200, 0), high = D3DCOLOR_XRGB(0, 0, 200);
    AddImage("own.dds", MakeCubeFile(own));
    AddImage("cabin.dds", MakeCubeFile(cabin));
    AddImage("high.dds", MakeCubeFile(high));
    // A cube file cut after its first face: its header reads whole, the cube cannot be made.
    AddImage("short.dds", MakeCubeFile(high).substr(0, 128 + 8 * 8 * 4));
    const size_t nMark = g_Log.GetText().size();
    // A reference and not a copy, so every later comparison reads the counter as it stands then.
    const uint32_t& nTextureMemory = CDeviceStateCache::Instance()->m_dwLoadedTextureMemory;
    const uint32_t nBefore = nTextureMemory;
    std::unique_ptr<EnvironmentMap> pLoaded(new EnvironmentMap);
    pLoaded->LoadFromScenePack(Entry("Environment", {"own.dds", "cabin.dds", "high.dds", "short.dds"}), m_Images,
                               *m_pCache);
    pLoaded->SetLevelMirror(true);
    ASSERT_NE(nullptr, pLoaded->GetCubeTexture());
    const uint32_t nCube = GetCubeTextureMemorySize(pLoaded->GetCubeTexture());
    EXPECT_EQ(nBefore + nCube, nTextureMemory) << "only the map's own cube is made at the load";
    // A copy keeps every cube of the table after the loaded map is gone.
    EnvironmentMap lake(*pLoaded);
    pLoaded.reset();
    ASSERT_NE(nullptr, lake.FindCube("high.dds")) << g_Log.GetText().substr(nMark);
    EXPECT_EQ(lake.GetCubeTexture(), EnvironmentMap::FindRegisteredCube("own.dds")) << "the first is the map's own";

    struct Case
    {
        const char* pszCamera; // null: no camera draws
        const char* pszCube;   // what the camera names
        D3DCOLOR shown;
    };
    // The order matters: "CabinAgain" comes after other cubes to show that a cube is found again,
    // and "ShortAgain" that one which failed is not tried again.
    const Case cases[] = {
        {nullptr, "", own},
        {"Cabin", "cabin.dds", cabin},
        {"High", "high.dds", high},
        {"Plain", "", own},
        {"Lost", "gone.dds", own},
        {"Short", "short.dds", own},
        {"CabinAgain", "cabin.dds", cabin},
        {"ShortAgain", "short.dds", own},
    };
    for (const Case& c : cases)
    {
        Camera camera(c.pszCamera ? c.pszCamera : "none");
        camera.SetEnvironmentCube(c.pszCube);
        // The camera lives only for this round, so the global pointer is set just around Update
        // and cleared before the camera is destroyed.
        g_pEnvironmentCamera = c.pszCamera ? &camera : nullptr;
        lake.Update();
        g_pEnvironmentCamera = nullptr;
        IDirect3DCubeTexture9* pShown = static_cast<IDirect3DCubeTexture9*>(lake.GetTexture());
        ASSERT_NE(nullptr, pShown);
        // The colour alone tells which cube is shown; the alpha byte is forced to full so that it
        // cannot decide.
        EXPECT_EQ(c.shown, CubeFacePixel(pShown, 0, 0) | 0xFF000000) << (c.pszCamera ? c.pszCamera : "no camera");
        EXPECT_TRUE(lake.IsChanged());
        // Clears the flag, so the next round's check sees only what that round's Update has set.
        lake.ClearChanged();
    }
    // Each cube named was made once, by whichever copy of the map drew it first.
    EXPECT_EQ(nBefore + 3 * nCube, nTextureMemory);
    std::string strLog = g_Log.GetText().substr(nMark);
    EXPECT_NE(std::string::npos, strLog.find("has no cube gone.dds"));
    EXPECT_NE(std::string::npos, strLog.find("has no cube short.dds; it shows its own"));
    const std::string strShort = "Error creating EnvironmentMap short.dds: ";
    const size_t nShort = strLog.find(strShort);
    ASSERT_NE(std::string::npos, nShort) << strLog;
    // Takes out the one error line that is expected. "rror" matches both spellings of the word, so
    // a second attempt at the cut cube would still be found in what remains.
    strLog.erase(nShort, strShort.size());
    EXPECT_EQ(std::string::npos, strLog.find("rror")) << "the cut cube is tried once: " << strLog;
}

// On level water every point has the same normal, so the reflected direction follows from the
// position alone. The test works out both directions for three points and expects them to be the
// same.
TEST_F(MapRealDeviceTest, ALevelMirrorReadsTheCubeWhereTheReflectionVectorPointsFromThePosition)
{
    AddImage("lake.bmp", MakeImage(m_pDevice, D3DXIFF_BMP, 8, 8, D3DCOLOR_XRGB(10, 20, 30)));
    EnvironmentMap mirror;
    mirror.LoadFromScenePack(Entry("Environment", {"lake.bmp"}, 0, 8), m_Images, *m_pCache);
    ASSERT_NE(nullptr, mirror.GetCubeTexture());
    mirror.SetLevelMirror(true);
    EXPECT_EQ(D3DTSS_TCI_CAMERASPACEPOSITION, mirror.GetTexCoordIndex());
    EXPECT_EQ(D3DTTFF_COUNT3, mirror.GetTextureTransformFlags());

    // A camera 10 m over the level water, looking down across it.
    Camera camera("Mirror");
    const D3DXVECTOR3 eye(5.0f, -3.0f, 10.0f), at(100.0f, 20.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    // The view matrix is written directly; the eye is 10 above the plane z = 0, on which all the
    // water points lie.
    D3DXMatrixLookAtLH(&camera.m_ViewMatrix, &eye, &at, &up);
    g_pEnvironmentCamera = &camera;
    mirror.Update();
    // Copied, because the next Update writes the transform for the reflection vector into the same
    // map.
    const D3DXMATRIX level = mirror.GetTransform();
    mirror.SetLevelMirror(false);
    EXPECT_EQ(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, mirror.GetTexCoordIndex());
    mirror.Update();
    const D3DXMATRIX reflected = mirror.GetTransform();
    // The matrices are in hand and the camera is about to go out of scope with the test, so the
    // global must not keep pointing at it.
    g_pEnvironmentCamera = nullptr;

    D3DXVECTOR3 normal, upInCamera(0.0f, 0.0f, 1.0f);
    // Turns the world's up axis into camera space. TransformNormal leaves out the translation,
    // which is right for a direction.
    D3DXVec3TransformNormal(&normal, &upInCamera, &camera.m_ViewMatrix);
    for (const D3DXVECTOR3& water : {D3DXVECTOR3(60.0f, 5.0f, 0.0f), D3DXVECTOR3(400.0f, -150.0f, 0.0f),
                                     D3DXVECTOR3(20.0f, 2.0f, 0.0f)})
    {
        // The direction the reflection vector gives at that point, and the
        // one the level mirror gives from the point's camera-space position.
        D3DXVECTOR3 position, toPoint, reflection, fromVector, fromPosition;
        // A position needs the translation as well, hence TransformCoord. Camera space has the eye
        // at its origin, so the result, once normalised, is also the direction from the eye to the
        // water.
        D3DXVec3TransformCoord(&position, &water, &camera.m_ViewMatrix);
        D3DXVec3Normalize(&toPoint, &position);
        // The mirror formula r = d - 2(d·n)n, the same direction that Direct3D generates as the
        // camera-space reflection vector.
        reflection = toPoint - 2.0f * D3DXVec3Dot(&toPoint, &normal) * normal;
        D3DXVec3TransformNormal(&fromVector, &reflection, &reflected);
        D3DXVec3TransformNormal(&fromPosition, &position, &level);
        D3DXVec3Normalize(&fromVector, &fromVector);
        D3DXVec3Normalize(&fromPosition, &fromPosition);
        // A cube is read by direction and not by length, so both vectors are normalised first; a
        // dot product of 1 means that they point the same way.
        EXPECT_NEAR(1.0f, D3DXVec3Dot(&fromVector, &fromPosition), 1e-5f) << water.x << ", " << water.y;
    }
}

// Returns the first pixel of one face at one level, read as 32 bits, so the cube must have an
// uncompressed 32-bit format. When the surface or the lock is refused it returns a mark value
// instead, and the surface is released either way.
DWORD CubeFacePixel(IDirect3DCubeTexture9* pCube, int nFace, UINT nLevel = 0)
{
    IDirect3DSurface9* pSurface = nullptr;
    if (FAILED(pCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(nFace), nLevel, &pSurface)))
        return 0xDEADBEEF;
    D3DLOCKED_RECT locked;
    DWORD value = 0xDEADBEEF;
    if (SUCCEEDED(pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        value = *static_cast<DWORD*>(locked.pBits);
        pSurface->UnlockRect();
    }
    pSurface->Release();
    return value;
}

// Compares blue, green and red one by one and ignores alpha. With a tolerance of 8, 0x40 and 0x48
// are close, while 0x40 and 0x49 are not.
bool CloseColour(DWORD a, DWORD b, int nTolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > nTolerance)
            return false;
    return true;
}

// Halves every request, as the application does when texture quality is low.
class HalvingModifier : public Map::CTextureSizeModifier
{
public:
    void ModifyTextureSize(const char*, unsigned& nWidth, unsigned& nHeight) override
    {
        // Both sides are halved together, so the proportions hold: 16 x 16 becomes 8 x 8, which is
        // one mip level down.
        nWidth >>= 1;
        nHeight >>= 1;
    }
};

// The maps of one pack material, made by kind from the entries' type names.
struct MaterialMaps
{
    // Owns the maps; the pointers that Find gives out are valid only as long as this struct.
    std::vector<std::unique_ptr<Map>> maps;
    // Returns the first map with the given id, or null when the material has none, so callers must
    // check the result.
    Map* Find(int nMapId) const
    {
        for (const std::unique_ptr<Map>& pMap : maps)
            if (pMap->GetMapId() == nMapId)
                return pMap.get();
        return nullptr;
    }
};

// Makes the maps in the order of the pack's entries. A merged map takes the diffuse map loaded
// before it, so in the pack the Diffuse entry has to stand ahead of DiffuseAlpha; otherwise Find
// returns null for it. Entries of an unknown type are skipped.
MaterialMaps LoadMaterialMaps(const ScenePack::Material& material, const MapImageTable& images, MapTextureCache& cache)
{
    MaterialMaps result;
    for (const ScenePack::TextureMap& entry : material.texturemap())
    {
        const std::string& strType = entry.typename_();
        if (strType == "DiffuseAlpha")
        {
            std::unique_ptr<DiffuseAlphaMap> pMap(new DiffuseAlphaMap);
            // Handled apart from the other kinds because its loader needs the diffuse map as well.
            // The cast relies on the map found under the diffuse id having been made as a
            // DiffuseMap.
            pMap->LoadWithDiffuse(entry, images, cache, static_cast<DiffuseMap*>(result.Find(Map::ID_Diffuse)));
            result.maps.push_back(std::move(pMap));
            continue;
        }
        std::unique_ptr<Map> pMap;
        if (strType == "Diffuse")
            pMap.reset(new DiffuseMap);
        else if (strType == "Projection")
            pMap.reset(new ProjectionMap);
        else if (strType == "Alpha")
            pMap.reset(new AlphaMap);
        else if (strType == "Light")
            pMap.reset(new LightMap);
        else if (strType == "Environment")
            pMap.reset(new EnvironmentMap);
        else
            continue;
        pMap->LoadFromScenePack(entry, images, cache);
        result.maps.push_back(std::move(pMap));
    }
    return result;
}

TEST_F(MapRealDeviceTest, EveryKindLoadsFromAFixturePackMadeByThePackTool)
{
    Scene scene(m_pDevice);
    // The scene keeps the parsed pack, and the image table below points into it, so the scene has
    // to outlive the maps' loading.
    ASSERT_GT(scene.ParseScenePack("TextureMaps.SSS"), 0);
    const ScenePack::Scene* pPack = scene.FindParsedPack("TextureMaps.SSS");
    ASSERT_NE(nullptr, pPack);
    MapImageTable images;
    for (const ScenePack::TextureImage& image : pPack->textureimage())
        images[image.name()] = &image;
    std::map<std::string, MaterialMaps> materials;
    // This setting is static and shared by all maps, so it is put back to 1 as soon as the loading
    // is done and cannot change what later tests load.
    Map::s_nDiffuseMipLevels = 0; // the whole chain, as a mip-mapping setting asks
    const size_t nMark = g_Log.GetText().size();
    for (const ScenePack::Material& material : pPack->material())
        materials[material.name()] = LoadMaterialMaps(material, images, *m_pCache);
    Map::s_nDiffuseMipLevels = 1;
    // Looks for "rror" to catch the word with a capital or a small letter, and prints the new part
    // of the log if it is there.
    EXPECT_EQ(std::string::npos, g_Log.GetText().find("rror", nMark)) << g_Log.GetText().substr(nMark);
    EXPECT_EQ(std::string::npos, g_Log.GetText().find("FAILED", nMark));

    // A DXT1 DDS keeps its own format and brings its mip chain.
    Map* pStone = materials["Stone"].Find(Map::ID_Diffuse);
    ASSERT_NE(nullptr, pStone);
    IDirect3DTexture9* pStoneTexture = static_cast<IDirect3DTexture9*>(pStone->GetTexture());
    ASSERT_NE(nullptr, pStoneTexture);
    D3DSURFACE_DESC desc = {};
    pStoneTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(D3DFMT_DXT1, desc.Format);
    EXPECT_EQ(16u, desc.Width);
    // From 16 pixels the chain runs 16, 8, 4, 2, 1, which is five levels.
    EXPECT_EQ(5u, pStoneTexture->GetLevelCount());

    // JPEG light map: its colour, within what the compression changes.
    Map* pLight = materials["Stone"].Find(Map::ID_Light);
    ASSERT_NE(nullptr, pLight);
    ASSERT_NE(nullptr, pLight->GetTexture());
    // JPEG does not keep colours exactly, so each channel may be off by up to 8.
    EXPECT_PRED3(CloseColour, D3DCOLOR_XRGB(0x40, 0x80, 0xC0), TopLeftPixel(pLight->GetTexture()), 8);
    EXPECT_EQ(1u, pLight->GetTexCoordIndex());

    // PNG keeps its alpha and its address modes; TGA keeps its own alpha as a mask.
    const MaterialMaps& leaf = materials["Leaf"];
    ASSERT_NE(nullptr, leaf.Find(Map::ID_Diffuse));
    ASSERT_NE(nullptr, leaf.Find(Map::ID_Diffuse)->GetTexture());
    EXPECT_EQ(D3DCOLOR_ARGB(0x80, 0x20, 0xC0, 0x40), TopLeftPixel(leaf.Find(Map::ID_Diffuse)->GetTexture()));
    EXPECT_EQ(D3DTADDRESS_CLAMP, leaf.Find(Map::ID_Diffuse)->GetAddressU());
    EXPECT_EQ(D3DTADDRESS_MIRROR, leaf.Find(Map::ID_Diffuse)->GetAddressV());
    ASSERT_NE(nullptr, leaf.Find(Map::ID_Alpha));
    ASSERT_NE(nullptr, leaf.Find(Map::ID_Alpha)->GetTexture());
    // The TGA brings its own alpha, so it is used as stored and not replaced by the mean of the
    // colours.
    EXPECT_EQ(0x40u, TopLeftPixel(leaf.Find(Map::ID_Alpha)->GetTexture()) >> 24);
    // A JPEG mask merged with the diffuse colours: alpha from its grey level.
    Map* pMerged = leaf.Find(Map::ID_DiffuseAlpha);
    ASSERT_NE(nullptr, pMerged);
    ASSERT_NE(nullptr, pMerged->GetTexture());
    EXPECT_EQ("leaf.pngsky.jpg", pMerged->GetName());
    // The merged pixel has the colours of leaf.png, seen above as 0x20, 0xC0, 0x40; its alpha is
    // checked separately below because it comes from the JPEG.
    EXPECT_EQ(0x0020C040u, TopLeftPixel(pMerged->GetTexture()) & 0x00FFFFFF);
    EXPECT_NEAR(0x80, static_cast<int>(TopLeftPixel(pMerged->GetTexture()) >> 24), 6);

    Map* pPoster = materials["Poster"].Find(Map::ID_Projection);
    ASSERT_NE(nullptr, pPoster);
    EXPECT_NE(nullptr, pPoster->GetTexture());
    EXPECT_NE(pLight->GetTexture(), pPoster->GetTexture()) << "each kind gets its own texture of an image";

    // A DDS cube map: every face with its colour and its mip chain, registered under the map's name.
    const D3DCOLOR ddsFaces[6] = {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(0, 0, 255),
                                  D3DCOLOR_XRGB(255, 255, 0), D3DCOLOR_XRGB(0, 255, 255), D3DCOLOR_XRGB(255, 0, 255)};
    EnvironmentMap* pGlass = static_cast<EnvironmentMap*>(materials["Glass"].Find(Map::ID_Environment));
    ASSERT_NE(nullptr, pGlass);
    IDirect3DCubeTexture9* pGlassCube = pGlass->GetCubeTexture();
    ASSERT_NE(nullptr, pGlassCube);
    EXPECT_EQ(pGlassCube, pGlass->GetTexture());
    // The cube file is taken whole, unlike six separate pictures, where the first also gives a
    // plain texture.
    EXPECT_TRUE(pGlass->GetTextures().empty()) << "a DDS cube gives no plain texture";
    EXPECT_EQ(D3DTTFF_COUNT3, pGlass->GetTextureTransformFlags());
    // Three levels end at 1 x 1, so the top level is 4 x 4, and level 2 in the loop is the
    // smallest.
    EXPECT_EQ(3u, pGlassCube->GetLevelCount());
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(ddsFaces[f], CubeFacePixel(pGlassCube, f) | 0xFF000000) << "face " << f;
        EXPECT_EQ(ddsFaces[f], CubeFacePixel(pGlassCube, f, 2) | 0xFF000000) << "face " << f << ", 1 x 1 level";
    }
    EXPECT_EQ(pGlassCube, EnvironmentMap::FindRegisteredCube("glass.dds"));

    // Six face pictures.
    const D3DCOLOR pngFaces[6] = {D3DCOLOR_XRGB(0x80, 0, 0), D3DCOLOR_XRGB(0, 0x80, 0), D3DCOLOR_XRGB(0, 0, 0x80),
                                  D3DCOLOR_XRGB(0x80, 0x80, 0), D3DCOLOR_XRGB(0, 0x80, 0x80), D3DCOLOR_XRGB(0x80, 0, 0x80)};
    EnvironmentMap* pChrome = static_cast<EnvironmentMap*>(materials["Chrome"].Find(Map::ID_Environment));
    ASSERT_NE(nullptr, pChrome);
    ASSERT_NE(nullptr, pChrome->GetCubeTexture());
    EXPECT_TRUE(pChrome->IsCubeComplete());
    // Both sets of faces use the same order of hues, but these are at half brightness, so the cube
    // of the other material would be recognised.
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(pngFaces[f], CubeFacePixel(pChrome->GetCubeTexture(), f) | 0xFF000000) << "face " << f;

    // At half the size the DDS loses its top level before Direct3D reads it.
    HalvingModifier halving;
    // The modifier is a global pointer to a local object and must be reset before this test ends.
    g_pTextureSizeModifier = &halving;
    // Needs a cache of its own: the first one already holds these images at full size and would
    // hand those textures out again.
    MapTextureCache smaller(m_pDevice);
    Map::s_nDiffuseMipLevels = 0;
    MaterialMaps halved = LoadMaterialMaps(pPack->material(0), images, smaller);
    Map::s_nDiffuseMipLevels = 1;
    g_pTextureSizeModifier = nullptr;
    ASSERT_NE(nullptr, halved.Find(Map::ID_Diffuse));
    IDirect3DTexture9* pHalf = static_cast<IDirect3DTexture9*>(halved.Find(Map::ID_Diffuse)->GetTexture());
    ASSERT_NE(nullptr, pHalf);
    pHalf->GetLevelDesc(0, &desc);
    EXPECT_EQ(D3DFMT_DXT1, desc.Format);
    // 16 halved is 8, and the chain 8, 4, 2, 1 has four levels, one fewer than at full size. The
    // format is still DXT1, so the stored blocks were not decoded to another format on the way.
    EXPECT_EQ(8u, desc.Width);
    EXPECT_EQ(4u, pHalf->GetLevelCount());
}

} // namespace
