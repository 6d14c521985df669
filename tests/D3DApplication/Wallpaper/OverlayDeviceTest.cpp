// The overlay wallpaper's frames on Wine's real device: the YUV pixel shader
// against BT.601 and against the processor's conversion, where the shader
// comes from, and each frame's way from the render texture to the desktop
// renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <d3d9.h>

#include "../../Utils/CapturedLog.h"
#include "D3DApplication/Wallpaper/DesktopFrameTransfer.h"
#include "D3DApplication/Wallpaper/OverlayPixelShader.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "D3DApplication/Wallpaper/YuvPacking.h"
#include "Graphics/DXUtil.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/ManagedTexture.h"
#include "Support/TestDevice.h"

namespace
{
// Draws small known pictures on a real Direct3D 9 device and compares the pixels that come out
// with values worked out by hand or by the processor's conversion. The first fixture owns the
// process-wide device and runs one shader over the source picture; the second builds on it and
// sends whole frames through the transfer into a renderer that records them. Shader tests also
// write and delete a shader file in the current folder, so they depend on that folder and should
// not share it with a parallel run. The width is even because the packed layouts store one U and
// one V for two neighbouring pixels.
const UINT kWidth = 8;
const UINT kHeight = 2;

// Two rows of four pairs.
const D3DCOLOR kSource[kHeight][kWidth] = {
    {0x000000, 0xFFFFFF, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x102030},
    {0x10F0A0, 0xC03060, 0x7F7F00, 0x007F7F, 0xFFFF00, 0x00FFFF, 0x204060, 0xFEDCBA},
};

class OverlayShaderTest : public ::testing::Test
{
protected:
    // One device for the whole process, as in the player: the drawing helpers
    // keep their buffers on the device they first met.
    static void SetUpTestSuite()
    {
        // The derived fixture inherits this function, so it runs once more for that suite; the
        // check keeps the first device.
        if (s_pDevice != nullptr)
            return;
        TestDevice::Options options;
        options.nWidth = 64;
        options.nHeight = 64;
        options.dwStyle = WS_POPUP | WS_VISIBLE;
        options.bImmediate = false;
        // As the player's device (the default): the wallpaper's passes keep
        // its depth buffer. Kept to the end of the process.
        TestDevice* pTestDevice = new TestDevice(options);
        s_pD3D = pTestDevice->GetDirect3D();
        s_pDevice = pTestDevice->GetDevice();
        if (s_pDevice != nullptr)
            CDeviceStateCache::Instance()->SetDevice(s_pDevice);
    }

    void SetUp() override
    {
        ASSERT_NE(s_pDevice, nullptr);
        // A file left by an earlier run would be taken before the resource and change which shader
        // the test gets.
        DeleteFileA(kOverlayShaderName);
    }
    void TearDown() override { DeleteFileA(kOverlayShaderName); }

    // Draws the source through the shader as the wallpaper's YUV pass does and
    // reads the result back as X8R8G8B8 rows.
    static std::vector<DWORD> DrawThrough(IDirect3DPixelShader9* pShader)
    {
        // Stays empty if one of the three resources cannot be made, so callers check the size
        // before they use a pixel.
        std::vector<DWORD> result;
        IDirect3DTexture9* pSource = nullptr;
        IDirect3DTexture9* pTarget = nullptr;
        IDirect3DSurface9* pReadBack = nullptr;
        s_pDevice->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pSource, nullptr);
        // A render target must live in the default pool and cannot be locked there as a texture,
        // hence the separate surface in system memory for reading. Its size and format match the
        // target's, as GetRenderTargetData requires.
        s_pDevice->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                 &pTarget, nullptr);
        s_pDevice->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pReadBack,
                                               nullptr);
        if (pSource != nullptr && pTarget != nullptr && pReadBack != nullptr)
        {
            D3DLOCKED_RECT locked = {};
            pSource->LockRect(0, &locked, nullptr, 0);
            // Rows are found through the pitch, which may be larger than the width times four
            // bytes.
            for (UINT y = 0; y < kHeight; ++y)
                for (UINT x = 0; x < kWidth; ++x)
                    static_cast<DWORD*>(static_cast<void*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch))[x] =
                        kSource[y][x];
            pSource->UnlockRect(0);

            IDirect3DSurface9* pOldTarget = nullptr;
            IDirect3DSurface9* pTargetSurface = nullptr;
            // GetRenderTarget and GetSurfaceLevel each add a reference, so both surfaces are
            // released below, after the old target is back in place.
            s_pDevice->GetRenderTarget(0, &pOldTarget);
            pTarget->GetSurfaceLevel(0, &pTargetSurface);
            s_pDevice->SetRenderTarget(0, pTargetSurface);
            s_pDevice->BeginScene();
            s_pDevice->SetPixelShader(pShader);
            DXUtil::DrwaRect(s_pDevice, kWidth, kHeight, pSource);
            // Takes the shader off the device again, so later drawing is not affected by it and
            // the caller can release it.
            s_pDevice->SetPixelShader(nullptr);
            s_pDevice->EndScene();
            s_pDevice->SetRenderTarget(0, pOldTarget);
            s_pDevice->GetRenderTargetData(pTargetSurface, pReadBack);
            pTargetSurface->Release();
            pOldTarget->Release();

            pReadBack->LockRect(&locked, nullptr, D3DLOCK_READONLY);
            // The top byte of X8R8G8B8 has no defined content and is masked off, which lets pixels
            // be compared as whole numbers.
            for (UINT y = 0; y < kHeight; ++y)
                for (UINT x = 0; x < kWidth; ++x)
                    result.push_back(static_cast<const DWORD*>(
                        static_cast<const void*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch))[x] &
                                     0xFFFFFF);
            pReadBack->UnlockRect();
        }
        if (pReadBack != nullptr)
            pReadBack->Release();
        if (pTarget != nullptr)
            pTarget->Release();
        if (pSource != nullptr)
            pSource->Release();
        return result;
    }

    static IDirect3D9* s_pD3D;
    static IDirect3DDevice9* s_pDevice;
};
IDirect3D9* OverlayShaderTest::s_pD3D = nullptr;
IDirect3DDevice9* OverlayShaderTest::s_pDevice = nullptr;

// The shift picks the colour: 16 for red, 8 for green, 0 for blue. For 0x51EF5A they give 0x51,
// 0xEF and 0x5A.
int Channel(DWORD pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// Returns void because ASSERT_NE leaves the function with a plain return. A failure therefore ends
// this helper but not the test that called it.
void WriteShaderFile(const std::string& text)
{
    FILE* pFile = std::fopen(kOverlayShaderName, "w");
    ASSERT_NE(pFile, nullptr);
    std::fputs(text.c_str(), pFile);
    std::fclose(pFile);
}

TEST_F(OverlayShaderTest, TurnsTheFrameIntoYuvLikeTheProcessor)
{
    IDirect3DPixelShader9* pShader = CreateOverlayPixelShader(s_pDevice, GetModuleHandleA(nullptr));
    ASSERT_NE(pShader, nullptr);
    const std::vector<DWORD> yuv = DrawThrough(pShader);
    pShader->Release();
    ASSERT_EQ(yuv.size(), kWidth * kHeight);

    for (UINT i = 0; i < kWidth * kHeight; ++i)
    {
        const D3DCOLOR rgb = kSource[i / kWidth][i % kWidth];
        const double r = Channel(rgb, 16) / 255.0, g = Channel(rgb, 8) / 255.0, b = Channel(rgb, 0) / 255.0;
        // Pure red gives y = 0.257 + 0.062 = 0.319, cr = 0.439 + 0.5 = 0.939 and cb = 0.5 - 0.148
        // = 0.352. Times 255 that is about 81, 239 and 90, the 0x51, 0xEF and 0x5A that the frame
        // test further down expects.
        const double y = 0.257 * r + 0.504 * g + 0.098 * b + 0.062;
        const double cr = 0.439 * r - 0.368 * g - 0.071 * b + 0.5;
        const double cb = -0.148 * r - 0.291 * g + 0.439 * b + 0.5;
        SCOPED_TRACE("pixel " + std::to_string(i));
        EXPECT_NEAR(Channel(yuv[i], 16), y * 255.0, 1.0) << "red holds Y";
        EXPECT_NEAR(Channel(yuv[i], 8), cr * 255.0, 1.0) << "green holds V";
        EXPECT_NEAR(Channel(yuv[i], 0), cb * 255.0, 1.0) << "blue holds U";
    }

    // The bytes the overlay gets from the shader's output and from the
    // processor's own conversion agree up to rounding.
    for (YuvLayout layout : {YuvLayout::Uyvy, YuvLayout::Yuy2})
    {
        // Two bytes per pixel make 16 bytes a row, while the source rows have 8 pixels of four
        // bytes, 32 in all.
        uint8_t fast[kHeight][kWidth * 2];
        uint8_t slow[kHeight][kWidth * 2];
        // The last argument says that the input already holds YUV from the shader and just needs
        // packing; with false the same function converts from RGB itself.
        PackYuvRows(reinterpret_cast<const uint8_t*>(yuv.data()), kWidth * 4, &fast[0][0], kWidth * 2, kWidth, kHeight,
                    layout, true);
        PackYuvRows(reinterpret_cast<const uint8_t*>(&kSource[0][0]), kWidth * 4, &slow[0][0], kWidth * 2, kWidth,
                    kHeight, layout, false);
        // The shader's path rounds to whole bytes before packing and the processor's may round
        // elsewhere, so a difference of up to 3 is accepted.
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth * 2; ++x)
                EXPECT_LE(std::abs(fast[y][x] - slow[y][x]), 3) << "row " << y << " byte " << x;
    }
}

TEST_F(OverlayShaderTest, AFileInTheCurrentFolderComesBeforeTheResource)
{
    // This shader ignores the texture and paints one constant colour: red 0, green 0.5, blue 1.
    // The source's second pixel is white, so reading 0, about 128 and 255 there proves that the
    // file's shader ran and not the resource's.
    WriteShaderFile("ps.1.1\ndef c0, 0.0, 0.5, 1.0, 1.0\nmov r0, c0\n");
    IDirect3DPixelShader9* pShader = CreateOverlayPixelShader(s_pDevice, GetModuleHandleA(nullptr));
    ASSERT_NE(pShader, nullptr);
    const std::vector<DWORD> result = DrawThrough(pShader);
    pShader->Release();
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(Channel(result[1], 16), 0);
    EXPECT_NEAR(Channel(result[1], 8), 128, 1);
    EXPECT_EQ(Channel(result[1], 0), 255);
}

TEST_F(OverlayShaderTest, WithoutAnyShaderTheProcessorConverts)
{
    struct Case
    {
        const char* name;
        const char* fileText; // nullptr: no file
        HMODULE hModule;
        bool bShader;
    };
    // kernel32.dll serves as a module without the shader resource. The first row shows the order:
    // a file that cannot be assembled does not end the search, the resource still gets its turn.
    const Case cases[] = {
        {"broken file, resource there", "ps.1.1\nthis is no shader\n", GetModuleHandleA(nullptr), true},
        {"no file, no resource", nullptr, GetModuleHandleA("kernel32.dll"), false},
        {"broken file, no resource", "ps.1.1\nthis is no shader\n", GetModuleHandleA("kernel32.dll"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeleteFileA(kOverlayShaderName);
        if (c.fileText != nullptr)
            WriteShaderFile(c.fileText);
        CCapturedLog log;
        IDirect3DPixelShader9* pShader = CreateOverlayPixelShader(s_pDevice, c.hModule);
        EXPECT_EQ(pShader != nullptr, c.bShader);
        // The message must be there exactly when no shader came back; a broken file that the
        // resource makes up for is not reported this way.
        EXPECT_EQ(log.Text().find("Failed to assemble overlay shader.\n") != std::string::npos, !c.bShader)
            << log.Text();
        if (pShader != nullptr)
            pShader->Release();
    }
}

// Keeps every frame the desktop would show, and the overlay's show requests.
class RecordingRenderer : public DesktopRenderer
{
public:
    // Copies the pixels into a vector of its own, since the frame behind the pointer may be
    // overwritten by the next one. Rows are taken by pitch, and the unused top byte is cleared.
    HRESULT UpdateFrame(const void* pPixels, int pitch) override
    {
        std::vector<DWORD> frame;
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
                frame.push_back(static_cast<const DWORD*>(
                                    static_cast<const void*>(static_cast<const BYTE*>(pPixels) + y * pitch))[x] &
                                0xFFFFFF);
        frames.push_back(frame);
        return S_OK;
    }
    HRESULT ShowOverlay(COLORREF colorKey) override
    {
        shownKeys.push_back(colorKey);
        return S_OK;
    }
    bool IsInitialized() const override { return true; }
    // Nothing is converted here, so the recorded frames show the pixels as the transfer delivered
    // them: still YUV in the colour channels when a shader was used.
    void SetFastConversion(bool) override {}

    std::vector<std::vector<DWORD>> frames;
    std::vector<COLORREF> shownKeys;
};

// Sets up what the transfer needs around the shared device: a render texture, a YUV texture, a
// lockable texture in system memory and an active desktop with the recording renderer.
class DesktopFrameTransferTest : public OverlayShaderTest
{
protected:
    void SetUp() override
    {
        OverlayShaderTest::SetUp();
        // A global switch, so it is set anew for each test instead of relying on what the previous
        // one left.
        g_bDelayOverlayShow = true;
        ASSERT_EQ(s_pDevice->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &m_pLockable,
                                           nullptr),
                  D3D_OK);
        // Holds a reference to the original target until TearDown, which needs it to put the
        // device back.
        s_pDevice->GetRenderTarget(0, &m_pBackBuffer);
        auto pRenderer = std::unique_ptr<RecordingRenderer>(new RecordingRenderer());
        // The plain pointer must be taken before the move, because afterwards the unique_ptr is
        // empty. The desktop owns the renderer, so the pointer is good only as long as the desktop
        // keeps it.
        m_pRecorder = pRenderer.get();
        m_Desktop.Activate(std::move(pRenderer));
    }
    void TearDown() override
    {
        // The device outlives the test and would otherwise keep drawing into a texture of this
        // fixture.
        s_pDevice->SetRenderTarget(0, m_pBackBuffer);
        m_pBackBuffer->Release();
        m_pLockable->Release();
        OverlayShaderTest::TearDown();
    }

    DesktopFrameTargets Targets(IDirect3DPixelShader9* pShader)
    {
        // The values follow the order of the struct's members. It points to the fixture's textures
        // and owns none of them.
        return {s_pDevice, &m_RenderTexture, m_pLockable, &m_YuvTexture, pShader, kWidth, kHeight};
    }

    // The scene of one frame: the whole render target in one colour.
    void DrawScene(D3DCOLOR color)
    {
        s_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
    }

    // Compares surface pointers, which works because a texture hands out the same surface object
    // for a level. Both calls add a reference, released before returning.
    bool RenderTargetIsTheRenderTexture()
    {
        IDirect3DSurface9* pTarget = nullptr;
        IDirect3DSurface9* pExpected = nullptr;
        s_pDevice->GetRenderTarget(0, &pTarget);
        m_RenderTexture.GetTexture()->GetSurfaceLevel(0, &pExpected);
        const bool bSame = pTarget == pExpected;
        pTarget->Release();
        pExpected->Release();
        return bSame;
    }

    CManagedTexture m_RenderTexture{kWidth, kHeight, D3DFMT_X8R8G8B8};
    CManagedTexture m_YuvTexture{kWidth, kHeight, D3DFMT_X8R8G8B8};
    IDirect3DTexture9* m_pLockable = nullptr;
    IDirect3DSurface9* m_pBackBuffer = nullptr;
    // The path needs no file, as no test here applies the wallpaper.
    RenderToDesktop m_Desktop{"C:\\nowhere\\Background.bmp"};
    RecordingRenderer* m_pRecorder = nullptr;
};

TEST_F(DesktopFrameTransferTest, FramesReachTheDesktopAndTheOverlayShowsFromTheSecond)
{
    struct Case
    {
        const char* name;
        bool bShader;
        DWORD firstFrame;  // the desktop's pixel for a red scene
        DWORD secondFrame; // for a blue one
    };
    // Blue through the shader gives y = 0.160, cr = 0.429 and cb = 0.939, times 255 about 41, 109
    // and 239, or 0x296DEF. Without a shader the scene's own colours arrive unchanged.
    const Case cases[] = {
        // Y, V (Cr), U (Cb) of BT.601 in red, green and blue.
        {"through the YUV shader", true, 0x51EF5A, 0x296DEF},
        {"without a shader", false, 0xFF0000, 0x0000FF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both cases share the renderer and the global switch, so each starts from a clean record
        // and a delayed show.
        g_bDelayOverlayShow = true;
        m_pRecorder->frames.clear();
        m_pRecorder->shownKeys.clear();
        IDirect3DPixelShader9* pShader =
            c.bShader ? CreateOverlayPixelShader(s_pDevice, GetModuleHandleA(nullptr)) : nullptr;
        bool bShown = false;
        bool bErrorLogged = false;

        // Needed once before the first scene. After that each transfer has to leave the render
        // texture as the target again, which the loop checks, or the next scene would be drawn
        // elsewhere.
        ASSERT_EQ(SetDesktopRenderTarget(s_pDevice, &m_RenderTexture), D3D_OK);
        // The third frame repeats the second's colour; it is there to prove that the overlay is
        // not shown again.
        const D3DCOLOR scenes[3] = {0xFF0000, 0x0000FF, 0x0000FF};
        for (int frame = 0; frame < 3; ++frame)
        {
            DrawScene(scenes[frame]);
            EXPECT_EQ(TransferFrameToDesktop(Targets(pShader), &m_Desktop, bShown, bErrorLogged), S_OK);
            EXPECT_TRUE(RenderTargetIsTheRenderTexture()) << "frame " << frame;
            // The first frame is delivered without showing the overlay. The second sets the flag,
            // and the third finds it set.
            EXPECT_EQ(bShown, frame > 0) << "frame " << frame;
        }
        EXPECT_FALSE(bErrorLogged);
        ASSERT_EQ(m_pRecorder->frames.size(), 3u);
        for (int frame = 0; frame < 3; ++frame)
        {
            const DWORD expected = frame == 0 ? c.firstFrame : c.secondFrame;
            for (DWORD pixel : m_pRecorder->frames[static_cast<size_t>(frame)])
            {
                EXPECT_NEAR(Channel(pixel, 16), Channel(expected, 16), 1) << "frame " << frame;
                EXPECT_NEAR(Channel(pixel, 8), Channel(expected, 8), 1) << "frame " << frame;
                EXPECT_NEAR(Channel(pixel, 0), Channel(expected, 0), 1) << "frame " << frame;
            }
        }
        EXPECT_EQ(m_pRecorder->shownKeys, std::vector<COLORREF>{kOverlayColorKey}) << "shown once, with the key";
        if (pShader != nullptr)
            pShader->Release();
    }
}

TEST_F(DesktopFrameTransferTest, AnInactiveDesktopIsAnErrorLoggedOnce)
{
    // Never activated, so it has no renderer and the transfer must fail.
    RenderToDesktop inactive("C:\\nowhere\\Background.bmp");
    bool bShown = false;
    bool bErrorLogged = false;
    CCapturedLog log;
    EXPECT_EQ(TransferFrameToDesktop(Targets(nullptr), &inactive, bShown, bErrorLogged), E_FAIL);
    // The first call sets bErrorLogged and the second sees it, so it fails in the same way but
    // adds no second line. The comparison with the whole log text would catch a repeat.
    EXPECT_EQ(TransferFrameToDesktop(Targets(nullptr), &inactive, bShown, bErrorLogged), E_FAIL);
    EXPECT_EQ(log.Text(), "Wallpaper render error: render to desktop is not initialized.\n");
    EXPECT_TRUE(bErrorLogged);
    EXPECT_FALSE(bShown);
}
} // namespace
