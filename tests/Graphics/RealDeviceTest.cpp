// The resource layer on Wine's real Direct3D 9 device, drawing into a small
// window at the top-left corner of the virtual display.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "Graphics/BufferManager.h"
#include "Graphics/DXUtil.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/LoadTextureFromStorage.h"
#include "Graphics/ManagedTexture.h"
#include "Graphics/ProjectToScreen.h"
#include "Graphics/RenderToTexture.h"
#include "Graphics/ResourceManager.h"
#include "Graphics/Screenshot.h"
#include "Support/ColourNear.h"
#include "Support/DeviceStates.h"
#include "Support/Pixels.h"
#include "Support/SharedDeviceTest.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{

// The pixel positions sampled by the screenshot test depend on this size: its colour seam lies at
// 320 / 2 = 160, and 320 x 240 matches the 4:3 aspect of the projection test.
const UINT kWidth = 320;
const UINT kHeight = 240;

// Pitch counts bytes and may be larger than the visible row, so the row is found on a BYTE pointer
// and only then indexed as 32-bit pixels. With a pitch of 1280, pixel (40, 120) starts 120 * 1280
// + 40 * 4 = 153760 bytes in. The surface must have a 32-bit format.
Rgb PixelAt(const D3DLOCKED_RECT& locked, UINT x, UINT y)
{
    return Rgb::Of(static_cast<const DWORD*>(
        static_cast<const void*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch))[x]);
}

Rgb PixelAt(const Pixels& pixels, UINT x, UINT y)
{
    return Rgb::Of(pixels.At(static_cast<int>(x), static_cast<int>(y)));
}

class RealDeviceTest : public SharedDeviceTest
{
protected:
    // GoogleTest runs this once before the first test of the suite, so the tests share one device.
    // Whatever a test leaves bound or alive on it can reach the next test, which is why they
    // release and unbind at their end.
    static void SetUpTestSuite()
    {
        OpenDevice(TestDevice::Options::Window(kWidth, kHeight, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST),
                   CacheStart::EachTest);
    }

    bool ResetDevice()
    {
        // The reset gets a copy, because Direct3D may write into the parameters it is handed.
        D3DPRESENT_PARAMETERS params = Params();
        return m_pCache->ResetDevice(&params);
    }

    // Reads a render target into memory and hands its pixels to the check.
    template <class Check>
    void ReadTarget(IDirect3DSurface9* pTarget, Check check)
    {
        // A failed assertion leaves only this helper: the check is skipped for an empty read, and
        // the caller still goes on to release its surface.
        const Pixels pixels = ReadRenderTarget(m_pDevice, pTarget);
        ASSERT_FALSE(pixels.Empty()) << "the render target could not be read back";
        check(pixels);
    }

    // A managed texture of one colour.
    IDirect3DTexture9* SolidTexture(UINT width, UINT height, D3DCOLOR color)
    {
        // The caller owns the returned reference and must release it; a failed creation gives
        // nullptr. The texture has a single level, so filling level 0 fills all of it, and the
        // managed pool allows the lock.
        IDirect3DTexture9* pTexture = nullptr;
        if (FAILED(D3DXCreateTexture(m_pDevice, width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture)))
            return nullptr;
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, 0);
        // Rows are addressed through Pitch, since the driver may pad them beyond width * 4 bytes.
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = color;
        pTexture->UnlockRect(0);
        return pTexture;
    }
};

TEST_F(RealDeviceTest, StateCacheShadowsEqualTheDeviceAfterReset)
{
    // Change states the player sets and states it never sets, then lose
    // the device: every shadow must again hold what the device holds.
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pCache->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    m_pCache->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    m_pCache->SetRenderState(D3DRS_BLENDFACTOR, 0x12345678);
    m_pCache->SetTextureStageState(1, D3DTSS_CONSTANT, 0xFF00FF00);
    m_pCache->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // Depth testing is switched off inside the pushed block, so the pop has something to undo. The
    // value is then read from the device and not from the cache: a pop that corrected only the
    // shadow would fail here.
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pCache->PopStates();
    DWORD value = 0;
    m_pDevice->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(static_cast<DWORD>(TRUE), value);
    ASSERT_TRUE(ResetDevice());

    // Comparing with an empty list, and not just a count, makes a failure print the entries that
    // differ.
    EXPECT_EQ(std::vector<std::string>{}, StateShadowDifferences(m_pDevice));
}

TEST_F(RealDeviceTest, DeviceObjectsLetTheRealDeviceResetAndComeBack)
{
    // A real device refuses to reset while any default-pool resource lives.
    CManagedTexture texture(128, 64, D3DFMT_X8R8G8B8);
    CVertexBufferManager vertices;
    auto pVertices = vertices.CreateBuffer(1024, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT,
                                           false, "vertices");
    CRenderToTexture target;
    // The objects are put to use before the reset; otherwise the test could pass without any of
    // them having had something to let go of.
    ASSERT_NE(nullptr, texture.GetTexture());
    pVertices->Update();
    ASSERT_NE(nullptr, pVertices->GetBuffer());
    ASSERT_EQ(S_OK, target.Init(m_pDevice, true, 100, 100));

    ASSERT_TRUE(ResetDevice());
    // D3D_OK means the device is operational, neither lost nor still waiting for a reset.
    ASSERT_EQ(D3D_OK, m_pDevice->TestCooperativeLevel());

    EXPECT_NE(nullptr, texture.GetTexture());
    pVertices->Update();
    EXPECT_NE(nullptr, pVertices->GetBuffer());
    // The target makes its surfaces again when a scene begins, so this call is what shows that it
    // came back.
    EXPECT_EQ(S_OK, target.BeginScene(true));
    EXPECT_EQ(S_OK, target.EndScene());
}

TEST_F(RealDeviceTest, SpritesDrawnIntoARenderTargetBlendAsAsked)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 64, 64));
    EXPECT_EQ(64u, target.GetWidth()); // the real device makes the size asked for
    IDirect3DTexture9* pRed = SolidTexture(4, 4, 0xFFFF0000);
    ASSERT_NE(nullptr, pRed);
    // Opaque black adds nothing to the blend, so the half-transparent sprite should give 255 * 128
    // / 255 = 128 in red.
    target.SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    // The two scene pairs are nested: the target is bound before the device's scene opens, and the
    // old target returns only after that scene has ended.
    ASSERT_EQ(S_OK, target.BeginScene(true));
    ASSERT_EQ(S_OK, m_pDevice->BeginScene());
    // The sprites meet at x = 32 and differ only in opacity, 255 against 128, so one picture shows
    // both the opaque and the blended result.
    DXUtil::DrawSprite(m_pDevice, RECT{0, 0, 32, 64}, pRed, 255, false, true);
    DXUtil::DrawSprite(m_pDevice, RECT{32, 0, 64, 64}, pRed, 128, false, true);
    m_pDevice->EndScene();
    ASSERT_EQ(S_OK, target.EndScene());
    pRed->Release();

    // GetSurfaceLevel adds a reference. It has to be released again, because a default-pool
    // surface that stays alive would block a later reset of the shared device.
    IDirect3DSurface9* pSurface = nullptr;
    ASSERT_EQ(S_OK, target.GetTexture()->GetSurfaceLevel(0, &pSurface));
    ReadTarget(pSurface, [](const Pixels& pixels) {
        // Both samples lie in the middle of their half, 16 pixels away from the seam. The blended
        // one gets the wider tolerance, as rounding in the blend may differ.
        EXPECT_TRUE(Near(PixelAt(pixels, 16, 32), Rgb{255, 0, 0}, 4));
        EXPECT_TRUE(Near(PixelAt(pixels, 48, 32), Rgb{128, 0, 0}, 8));
    });
    pSurface->Release();
}

TEST_F(RealDeviceTest, RectangleCoversTheTargetWithItsTexture)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 64, 64));
    IDirect3DTexture9* pGreen = SolidTexture(8, 8, 0xFF00FF00);
    ASSERT_NE(nullptr, pGreen);

    ASSERT_EQ(S_OK, target.BeginScene(true));
    ASSERT_EQ(S_OK, m_pDevice->BeginScene());
    // The push and pop keep state changes made during the draw from reaching later tests.
    m_pCache->PushStates();
    DXUtil::DrwaRect(m_pDevice, 64, 64, pGreen);
    m_pCache->PopStates();
    m_pDevice->EndScene();
    ASSERT_EQ(S_OK, target.EndScene());
    // A Direct3D 9 device holds references to its bound texture, streams and indices. Unbinding
    // them first lets the release below free the texture, and leaves no buffer held by the shared
    // device.
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetStreamSource(0, nullptr, 0, 0);
    m_pDevice->SetIndices(nullptr);
    pGreen->Release();

    IDirect3DSurface9* pSurface = nullptr;
    ASSERT_EQ(S_OK, target.GetTexture()->GetSurfaceLevel(0, &pSurface));
    ReadTarget(pSurface, [](const Pixels& pixels) {
        // Samples one pixel in from opposite corners show that the rectangle fills the target,
        // where a single sample in the centre would not notice a wrong size or offset.
        EXPECT_TRUE(Near(PixelAt(pixels, 1, 1), Rgb{0, 255, 0}, 2));
        EXPECT_TRUE(Near(PixelAt(pixels, 62, 62), Rgb{0, 255, 0}, 2));
    });
    pSurface->Release();
}

TEST_F(RealDeviceTest, PooledBuffersDrawFromTheirOffsets)
{
    // Two quads in one vertex pool and one index pool: the second is drawn
    // through its byte offset and start index.
    struct Vertex
    {
        // The field order must match the FVF below: four floats for XYZRHW, then the diffuse
        // colour. That makes 20 bytes a vertex, so a quad takes 80.
        float x, y, z, rhw;
        D3DCOLOR color;
    };
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
    CVertexBufferManager vertices;
    CIndexBufferManager indices;
    auto pFirstQuad = vertices.CreateBuffer(4 * sizeof(Vertex), fvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "first");
    auto pSecondQuad = vertices.CreateBuffer(4 * sizeof(Vertex), fvf, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "second");
    auto pFirstIndices = indices.CreateBuffer(12, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "first");
    auto pSecondIndices = indices.CreateBuffer(12, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, "second");
    // XYZRHW positions are already in pixels, so no transform applies and the quad spans exactly
    // the 64 x 64 target.
    const Vertex green[4] = {{0, 0, 0, 1, 0xFF00FF00}, {64, 0, 0, 1, 0xFF00FF00}, {0, 64, 0, 1, 0xFF00FF00},
                             {64, 64, 0, 1, 0xFF00FF00}};
    Vertex red[4];
    for (int i = 0; i < 4; ++i)
    {
        // The first quad differs from the second only in colour. If the vertex offset were
        // ignored, the target would turn red and not green.
        red[i] = green[i];
        red[i].color = 0xFFFF0000;
    }
    std::memcpy(pFirstQuad->Lock(true), red, sizeof(red));
    std::memcpy(pSecondQuad->Lock(true), green, sizeof(green));
    // Two triangles share the diagonal from vertex 1 to vertex 2.
    const WORD quad[6] = {0, 1, 2, 1, 3, 2};
    // All indices name one vertex, which gives triangles without area. If the start index were
    // ignored, nothing would be drawn and the colour checks would fail.
    const WORD nothing[6] = {0, 0, 0, 0, 0, 0};
    std::memcpy(pFirstIndices->Lock(true), nothing, sizeof(nothing));
    std::memcpy(pSecondIndices->Lock(true), quad, sizeof(quad));
    pSecondQuad->Update();
    pSecondIndices->Update();
    // Offsets are only put to the test if both quads share one buffer. The second then starts at
    // byte 4 * 20 = 80, and its indices at 12 / 2 = 6, as an index has two bytes.
    ASSERT_EQ(pFirstQuad->GetBuffer(), pSecondQuad->GetBuffer());
    ASSERT_EQ(sizeof(red), pSecondQuad->GetOffset());
    ASSERT_EQ(6u, pSecondIndices->GetStartIndex());

    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 64, 64));
    ASSERT_EQ(S_OK, target.BeginScene(true));
    ASSERT_EQ(S_OK, m_pDevice->BeginScene());
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pCache->SetRenderState(D3DRS_LIGHTING, FALSE);
    // With the diffuse colour selected as the only argument, the result depends on the vertices
    // alone and not on a texture.
    m_pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetFVF(fvf);
    m_pDevice->SetStreamSource(0, pSecondQuad->GetBuffer(), pSecondQuad->GetOffset(), sizeof(Vertex));
    m_pDevice->SetIndices(pSecondIndices->GetBuffer());
    // The stream offset already makes index 0 mean the first green vertex, so the base vertex
    // stays 0. Only the start index moves, counted in indices and not in bytes.
    EXPECT_EQ(S_OK, m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, pSecondIndices->GetStartIndex(), 2));
    m_pCache->PopStates();
    m_pDevice->EndScene();
    ASSERT_EQ(S_OK, target.EndScene());
    m_pDevice->SetStreamSource(0, nullptr, 0, 0);
    m_pDevice->SetIndices(nullptr);

    IDirect3DSurface9* pSurface = nullptr;
    ASSERT_EQ(S_OK, target.GetTexture()->GetSurfaceLevel(0, &pSurface));
    ReadTarget(pSurface, [](const Pixels& pixels) {
        // The two points lie on either side of the diagonal x + y = 64 (sums 20 and 110), so each
        // triangle is checked once.
        EXPECT_TRUE(Near(PixelAt(pixels, 10, 10), Rgb{0, 255, 0}, 2));
        EXPECT_TRUE(Near(PixelAt(pixels, 60, 50), Rgb{0, 255, 0}, 2));
    });
    pSurface->Release();
}

TEST_F(RealDeviceTest, ScreenshotHoldsThePresentedFrame)
{
    // Left half red, right half blue, presented into the window at 0, 0.
    const D3DRECT left = {0, 0, static_cast<LONG>(kWidth / 2), static_cast<LONG>(kHeight)};
    const D3DRECT right = {static_cast<LONG>(kWidth / 2), 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    ASSERT_EQ(S_OK, m_pDevice->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
    ASSERT_EQ(S_OK, m_pDevice->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
    ASSERT_EQ(S_OK, m_pDevice->Present(nullptr, nullptr, nullptr, nullptr));
    Sleep(200); // let the X server show it

    // Without this, a picture left by an earlier run could satisfy the checks below.
    DeleteFileA("screenshot.jpg");
    ASSERT_EQ(0, Screenshot(D3DADAPTER_DEFAULT, false, m_pDevice, nullptr, "screenshot.jpg"));

    // The picture is expected to have the size of the whole display and not of the window. As the
    // window sits at 0, 0, its pixels have the same coordinates in the picture.
    D3DDISPLAYMODE mode;
    ASSERT_EQ(S_OK, Direct3D()->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode));
    D3DXIMAGE_INFO info;
    ASSERT_EQ(S_OK, D3DXGetImageInfoFromFileA("screenshot.jpg", &info));
    EXPECT_EQ(D3DXIFF_JPG, info.ImageFileFormat);
    EXPECT_EQ(mode.Width, info.Width);
    EXPECT_EQ(mode.Height, info.Height);

    // A scratch surface can be locked, and its 32-bit format is what PixelAt reads. It has the
    // size of the file, so the picture is loaded without scaling.
    IDirect3DSurface9* pPicture = nullptr;
    ASSERT_EQ(S_OK, m_pDevice->CreateOffscreenPlainSurface(info.Width, info.Height, D3DFMT_A8R8G8B8,
                                                           D3DPOOL_SCRATCH, &pPicture, nullptr));
    ASSERT_EQ(S_OK, D3DXLoadSurfaceFromFileA(pPicture, nullptr, nullptr, "screenshot.jpg", nullptr, D3DX_FILTER_NONE,
                                             0, nullptr));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(S_OK, pPicture->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    // Two samples fall on each side of x = 160. The tolerance of 40 leaves room for the losses of
    // JPEG compression.
    EXPECT_TRUE(Near(PixelAt(locked, 40, 120), Rgb{255, 0, 0}, 40));
    EXPECT_TRUE(Near(PixelAt(locked, 120, 200), Rgb{255, 0, 0}, 40));
    EXPECT_TRUE(Near(PixelAt(locked, 200, 40), Rgb{0, 0, 255}, 40));
    EXPECT_TRUE(Near(PixelAt(locked, 300, 220), Rgb{0, 0, 255}, 40));
    pPicture->UnlockRect();
    pPicture->Release();
}

TEST_F(RealDeviceTest, LoadingPicturesComeFromFileResourceAndStorage)
{
    // Pictures of odd sizes keep their size: the loading screen places them
    // by their own width and height.
    IDirect3DTexture9* pSource = SolidTexture(40, 30, 0xFF2040C0);
    ASSERT_NE(nullptr, pSource);
    ASSERT_EQ(S_OK, D3DXSaveTextureToFileA("logo.jpg", D3DXIFF_JPG, pSource, nullptr));
    ASSERT_EQ(S_OK, D3DXSaveTextureToFileA("storage picture.png", D3DXIFF_PNG, pSource, nullptr));
    pSource->Release();

    // The counter is compared by its growth, because the shared cache may already have counted
    // other textures. A 40 x 30 picture with four bytes a pixel adds 4800.
    const uint32_t loadedBefore = m_pCache->m_dwLoadedTextureMemory;
    D3DXIMAGE_INFO info;
    ASSERT_EQ(S_OK, m_pCache->CreateLogoTexture(&info));
    ASSERT_NE(nullptr, g_pLogoTexture);
    D3DSURFACE_DESC desc;
    g_pLogoTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(40u, desc.Width);
    EXPECT_EQ(30u, desc.Height);
    EXPECT_EQ(1u, g_pLogoTexture->GetLevelCount());
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    EXPECT_EQ(loadedBefore + 40u * 30u * 4u, m_pCache->m_dwLoadedTextureMemory);

    IDirect3DTexture9* pFromResource = nullptr;
    ASSERT_EQ(S_OK, m_pCache->CreateTextureFromResource(104, &info, &pFromResource));
    EXPECT_EQ(2u, info.Width);
    EXPECT_EQ(2u, info.Height);
    pFromResource->Release();
    // Taken after the resource texture has been counted but before the failing load, so the exact
    // sum further down also shows that a failed load adds nothing.
    const uint32_t loadedBeforeStorage = m_pCache->m_dwLoadedTextureMemory;
    IDirect3DTexture9* pMissing = nullptr;
    EXPECT_TRUE(FAILED(m_pCache->CreateTextureFromResource(4321, &info, &pMissing)));
    EXPECT_EQ(nullptr, pMissing);

    // The storage is a local object, so it must be removed from the main storage before the test
    // can return. That is why the removal comes ahead of the assertion on the loaded texture.
    Storage::CDiskStorage folder;
    folder.SetRoot(".");
    Storage::GetMainStorage()->AddStorage(&folder, true);
    // D3DX_DEFAULT_NONPOW2 takes the size from the file without rounding it to powers of two, so
    // 40 x 30 survives.
    IDirect3DTexture9* pStored = LoadTextureFromStorage("storage picture.png", D3DX_DEFAULT_NONPOW2,
                                                        D3DX_DEFAULT_NONPOW2, 1, D3DFMT_A8R8G8B8, &info);
    Storage::GetMainStorage()->RemoveStorage(&folder);
    ASSERT_NE(nullptr, pStored);
    EXPECT_EQ(40u, info.Width);
    EXPECT_EQ(loadedBeforeStorage + 40u * 30u * 4u, m_pCache->m_dwLoadedTextureMemory);
    pStored->Release();
    g_pLogoTexture->Release();
    // The pointer is global; cleared, it cannot lead later code to the released texture.
    g_pLogoTexture = nullptr;
}

TEST_F(RealDeviceTest, ResourceManagerCountsCubeTexturesAndNamesOddOnes)
{
    IDirect3DCubeTexture9* pCube = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateCubeTexture(m_pDevice, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pCube));
    // A cube has six faces: 16 * 16 * 4 * 6 = 6144 bytes.
    EXPECT_EQ(16u * 16u * 4u * 6u, CResourceManager::Instance()->AddTexture("cube", pCube));
    pCube->Release();

    IDirect3DVolumeTexture9* pVolume = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateVolumeTexture(m_pDevice, 4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pVolume));
    // The log may already hold text from earlier, so the search starts at its present end. The 4
    // in the message is Direct3D's type value for a volume texture.
    const size_t logMark = g_Log.GetText().size();
    EXPECT_EQ(0u, CResourceManager::Instance()->AddTexture("volume", pVolume));
    EXPECT_NE(std::string::npos, g_Log.GetText().find("CResourceManager: unknown texture type: 4\n", logMark));
    pVolume->Release();
}

TEST_F(RealDeviceTest, ProjectionUsesTheRealViewport)
{
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 4.0f / 3.0f, 1.0f, 10.0f);
    m_pCache->SetTransform(D3DTS_VIEW, &view);
    m_pCache->SetTransform(D3DTS_PROJECTION, &projection);
    // A point on the view axis lands in the middle of the viewport whatever the field of view,
    // here at (160, 120). Its depth of 5 lies between the planes at 1 and 10.
    const D3DXVECTOR3 centre = ProjectToScreen(D3DXVECTOR3(0, 0, 5));
    EXPECT_FLOAT_EQ(kWidth / 2.0f, centre.x);
    EXPECT_FLOAT_EQ(kHeight / 2.0f, centre.y);
}

} // namespace
