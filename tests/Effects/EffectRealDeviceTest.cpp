// Effects drawing on Wine's real Direct3D 9 device: an effect with assembly
// shaders and a shader variant, and the player's own fixed-function effects,
// each read, applied and drawn into a small window, then read back; and map
// textures made from images in memory.
#include <cstdlib>
#include <string>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "Effects/EffectXmlReader.h"
#include "Effects/MapImages.h"
#include "Graphics/DeviceStateCache.h"
#include "Utils/Log.h"

namespace
{

const UINT kWidth = 64;
const UINT kHeight = 64;

struct Rgb
{
    int r, g, b;
};

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected)
{
    const int tolerance = 3;
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not near (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ")";
}

// A quad in clip space with texture coordinates (x, y, z, u, v).
struct Vertex
{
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

class EffectRealDeviceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "EffectRealDeviceTest";
        RegisterClassA(&windowClass);
        s_hWindow = CreateWindowExA(WS_EX_TOPMOST, "EffectRealDeviceTest", "Effects", WS_POPUP | WS_VISIBLE, 0, 0,
                                    kWidth, kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        s_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (!s_pD3D || !s_hWindow)
            return;
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = s_hWindow;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(s_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, s_hWindow,
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &s_pDevice)))
            s_pDevice = nullptr;
        // Once: from here on the cache's shadows follow the device.
        CDeviceStateCache::Instance()->SetDevice(s_pDevice);
    }

    static void TearDownTestSuite()
    {
        CDeviceStateCache::Instance()->SetDevice(nullptr);
        if (s_pDevice)
            s_pDevice->Release();
        if (s_pD3D)
            s_pD3D->Release();
        DestroyWindow(s_hWindow);
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, s_pDevice) << "no Direct3D device on this display";
        m_pDevice = s_pDevice;
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        m_pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    }

    bool ReadEffect(const std::string& strText, Effect& effect)
    {
        const bool bRead = m_Reader.Parse(strText.data(), strText.size(), &effect);
        for (const std::string& strMessage : m_Reader.GetMessages())
            ADD_FAILURE() << strMessage;
        return bRead;
    }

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
        const Vertex quad[4] = {{x0, y0, 0.5f, 0, 1}, {x0, y1, 0.5f, 0, 0}, {x1, y0, 0.5f, 1, 1}, {x1, y1, 0.5f, 1, 0}};
        ASSERT_EQ(S_OK, m_pDevice->BeginScene());
        for (const Pass& pass : technique.GetPasses())
        {
            pass.Apply();
            EXPECT_EQ(S_OK, m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)));
        }
        m_pDevice->EndScene();
    }

    void Clear() { m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0); }

    // The back buffer's pixel at (x, y).
    Rgb PixelAt(UINT x, UINT y)
    {
        Rgb rgb = {-1, -1, -1};
        IDirect3DSurface9* pBackBuffer = nullptr;
        IDirect3DSurface9* pCopy = nullptr;
        m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer);
        m_pDevice->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pCopy, nullptr);
        D3DLOCKED_RECT locked;
        if (pBackBuffer && pCopy && SUCCEEDED(m_pDevice->GetRenderTargetData(pBackBuffer, pCopy)) &&
            SUCCEEDED(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            const DWORD pixel = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
            rgb = Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                      static_cast<int>(pixel & 0xFF)};
            pCopy->UnlockRect();
        }
        if (pCopy)
            pCopy->Release();
        if (pBackBuffer)
            pBackBuffer->Release();
        return rgb;
    }

    static HWND s_hWindow;
    static IDirect3D9* s_pD3D;
    static IDirect3DDevice9* s_pDevice;
    IDirect3DDevice9* m_pDevice = nullptr;
    EffectXmlReader m_Reader;
};

HWND EffectRealDeviceTest::s_hWindow = nullptr;
IDirect3D9* EffectRealDeviceTest::s_pD3D = nullptr;
IDirect3DDevice9* EffectRealDeviceTest::s_pDevice = nullptr;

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
    transform._41 = -0.5f;
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &transform);
    technique.GetVariable("WorldViewProjectionMatrix").pVariable->SetMatrix(transposed);
    technique.GetVariable("Colour").pVariable->SetVector(D3DXVECTOR4(1.0f, 0.5f, 0.25f, 1.0f));

    Clear();
    DrawQuad(technique, -1, -1, 1, 1);
    EXPECT_TRUE(Near(PixelAt(8, 32), Rgb{255, 128, 64}));
    EXPECT_TRUE(Near(PixelAt(56, 32), Rgb{0, 0, 0}));

    // The variant's variable picks the shader with the literal green.
    technique.GetVariable("Variant").pVariable->SetDWORD(1);
    Clear();
    DrawQuad(technique, -1, -1, 1, 1);
    EXPECT_TRUE(Near(PixelAt(8, 32), Rgb{0, 255, 0}));
    EXPECT_TRUE(Near(PixelAt(56, 32), Rgb{0, 0, 0}));
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
}

class ShippedEffectTest : public EffectRealDeviceTest
{
protected:
    void SetUp() override
    {
        EffectRealDeviceTest::SetUp();
        // Unlit colour comes from the ambient light and the material.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            CDeviceStateCache::Instance()->SetTransform(type, &identity);
        CDeviceStateCache::Instance()->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        CDeviceStateCache::Instance()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DMATERIAL9 material = {};
        material.Ambient = D3DXCOLOR(0.5f, 1.0f, 1.0f, 1.0f);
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
    static_cast<DWORD*>(locked.pBits)[0] = D3DCOLOR_XRGB(200, 100, 40);
    static_cast<DWORD*>(locked.pBits)[1] = D3DCOLOR_XRGB(20, 220, 120);
    pTexture->UnlockRect(0);
    Technique& technique = effect.m_Techniques[0];
    technique.GetVariable("Diffuse").pVariable->SetTexture(pTexture);
    technique.GetVariable("DiffuseTexCoordIndex").pVariable->SetDWORD(0);
    technique.GetVariable("DiffuseTransformFlags").pVariable->SetDWORD(D3DTTFF_DISABLE);
    technique.GetVariable("DiffuseAddressU").pVariable->SetDWORD(D3DTADDRESS_CLAMP);
    technique.GetVariable("DiffuseAddressV").pVariable->SetDWORD(D3DTADDRESS_CLAMP);

    Clear();
    DrawQuad(technique, -1, -1, 1, 1);
    EXPECT_TRUE(Near(PixelAt(2, 32), Rgb{100, 100, 40}));
    EXPECT_TRUE(Near(PixelAt(61, 32), Rgb{10, 220, 120}));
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
    static_cast<DWORD*>(locked.pBits)[0] = D3DCOLOR_ARGB(0x80, 255, 0, 0);
    static_cast<DWORD*>(locked.pBits)[1] = D3DCOLOR_ARGB(0xFF, 0, 0, 255);
    pSource->UnlockRect(0);
    ID3DXBuffer* pPng = nullptr;
    ASSERT_EQ(S_OK, D3DXSaveTextureToFileInMemory(&pPng, D3DXIFF_PNG, pSource, nullptr));
    pSource->Release();

    EXPECT_EQ(D3DFMT_A8R8G8B8, MapImages::ChooseFormat(MapImages::FC_Alpha));
    EXPECT_EQ(D3DFMT_X8R8G8B8, MapImages::ChooseFormat(MapImages::FC_Opaque));
    const uint32_t nLoadedBefore = CDeviceStateCache::Instance()->m_dwLoadedTextureMemory;
    IDirect3DTexture9* pTexture =
        MapImages::CreateTextureFromMemory(pPng->GetBufferPointer(), pPng->GetBufferSize(), "made.png", 0, 0, 0, 1,
                                           MapImages::ChooseFormat(MapImages::FC_Alpha));
    pPng->Release();
    ASSERT_NE(nullptr, pTexture);
    EXPECT_EQ(nLoadedBefore + 8, CDeviceStateCache::Instance()->m_dwLoadedTextureMemory);
    ASSERT_EQ(S_OK, pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    EXPECT_EQ(D3DCOLOR_ARGB(0x80, 255, 0, 0), static_cast<DWORD*>(locked.pBits)[0]);
    pTexture->UnlockRect(0);
    pTexture->Release();

    const size_t nMark = g_Log.GetText().size();
    const char junk[] = "this is no picture at all";
    EXPECT_EQ(nullptr, MapImages::CreateTextureFromMemory(junk, sizeof(junk), "junk.png", 256, 256, 0, 1,
                                                          D3DFMT_UNKNOWN));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("Error loading texture junk.png: ", nMark));
    EXPECT_EQ(std::string::npos, g_Log.GetText().find("half sized", nMark)); // small requests are not retried
    EXPECT_EQ(nullptr, MapImages::CreateTextureFromMemory(junk, sizeof(junk), "big.png", 4096, 4096, 0, 1,
                                                          D3DFMT_UNKNOWN));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("Trying to load half sized texture: FAILED\n", nMark));
}

} // namespace
