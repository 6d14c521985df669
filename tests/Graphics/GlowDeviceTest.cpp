// The blur and the glow on Wine's real Direct3D 9 device, measured in pixels:
// a bright square spreads into a wider, dimmer one that keeps its light, and
// the glow puts a halo round a bright object on screen and adds nothing when
// the object is off screen. Afterwards the state cache still knows every
// state the device holds.
#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "Graphics/DeviceObject.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/Glow.h"
#include "Graphics/GlowSource.h"
#include "Graphics/ProjectToScreen.h"
#include "Graphics/RandomBlur.h"
#include "Support/DeviceStates.h"
#include "Support/Pixels.h"
#include "Support/SharedDeviceTest.h"

namespace
{

const UINT kWidth = 320;
const UINT kHeight = 240;
const BYTE kBackground = 0x20;

// The red channel of a locked X8R8G8B8 or A8R8G8B8 picture.
class RedChannel
{
public:
    explicit RedChannel(const Pixels& pixels)
        : m_Width(static_cast<UINT>(pixels.width)), m_Height(static_cast<UINT>(pixels.height)),
          m_Values(pixels.argb.size())
    {
        for (size_t i = 0; i < pixels.argb.size(); ++i)
            m_Values[i] = Pixels::Red(pixels.argb[i]);
    }
    int At(UINT x, UINT y) const { return m_Values[y * m_Width + x]; }
    double Sum() const
    {
        double sum = 0;
        for (int value : m_Values)
            sum += value;
        return sum;
    }
    int Max() const { return *std::max_element(m_Values.begin(), m_Values.end()); }
    // Pixels of row y brighter than the threshold.
    int WidthAbove(UINT y, int threshold) const
    {
        int count = 0;
        for (UINT x = 0; x < m_Width; ++x)
            count += At(x, y) > threshold ? 1 : 0;
        return count;
    }
    // The largest difference from the value over the whole picture.
    int LargestDifferenceFrom(int value) const
    {
        int largest = 0;
        for (int v : m_Values)
            largest = std::max(largest, std::abs(v - value));
        return largest;
    }

private:
    UINT m_Width, m_Height;
    std::vector<int> m_Values;
};

// A white square in the XY plane, drawn with plain vertex colours.
class SquareSource : public GlowSource
{
public:
    SquareSource(float x, float y, float z, float halfSize) : m_Centre(x, y, z), m_HalfSize(halfSize) {}

    bool IsVisible() const override { return m_bVisible; }
    void SetVisibleFlag(bool bVisible) override { m_bVisible = bVisible; }
    void SetVisible(bool bVisible, bool) override { m_bVisible = bVisible; }
    int GetChildCount() const override { return 0; }
    GlowSource* GetGeomChild(int) override { return nullptr; }
    int GetPartCount() const override { return 1; }

    void Render(IDirect3DDevice9* pDevice, int) override
    {
        if (!m_bVisible)
            return;
        struct Vertex
        {
            float x, y, z;
            D3DCOLOR color;
        };
        const float l = m_Centre.x - m_HalfSize, r = m_Centre.x + m_HalfSize;
        const float b = m_Centre.y - m_HalfSize, t = m_Centre.y + m_HalfSize, z = m_Centre.z;
        const Vertex vertices[4] = {{l, t, z, 0xFFFFFFFF}, {r, t, z, 0xFFFFFFFF}, {l, b, z, 0xFFFFFFFF},
                                    {r, b, z, 0xFFFFFFFF}};
        CDeviceStateCache* pCache = CDeviceStateCache::Instance();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        pCache->SetTransform(D3DTS_WORLD, &identity);
        pCache->PushStates();
        pCache->SetRenderState(D3DRS_LIGHTING, FALSE);
        pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pDevice->SetTexture(0, nullptr);
        pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(Vertex));
        pCache->PopStates();
    }

    // The corners' screen extent, clipped to the viewport; nothing when the
    // square is wholly outside it or behind the camera.
    void ProjectToScreen(float& fMinX, float& fMinY, float& fMaxX, float& fMaxY) override
    {
        fMinX = fMinY = FLT_MAX;
        fMaxX = fMaxY = FLT_MIN;
        float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
        for (int corner = 0; corner < 4; ++corner)
        {
            const D3DXVECTOR3 point(m_Centre.x + (corner & 1 ? m_HalfSize : -m_HalfSize),
                                    m_Centre.y + (corner & 2 ? m_HalfSize : -m_HalfSize), m_Centre.z);
            const D3DXVECTOR3 screen = ::ProjectToScreen(point);
            if (screen.z <= 0.0f)
                return;
            minX = std::min(minX, screen.x);
            minY = std::min(minY, screen.y);
            maxX = std::max(maxX, screen.x);
            maxY = std::max(maxY, screen.y);
        }
        if (maxX < 0 || maxY < 0 || minX > kWidth || minY > kHeight)
            return;
        fMinX = std::max(minX, 0.0f);
        fMinY = std::max(minY, 0.0f);
        fMaxX = std::min(maxX, static_cast<float>(kWidth));
        fMaxY = std::min(maxY, static_cast<float>(kHeight));
    }

private:
    D3DXVECTOR3 m_Centre;
    float m_HalfSize;
    bool m_bVisible = true;
};

// A device fresh from creation holds the default states; so do the shadows
// at each test's start.
class GlowDeviceTest : public SharedDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenDevice(TestDevice::Options::Window(kWidth, kHeight, WS_POPUP | WS_VISIBLE), CacheStart::EachTest);
    }

    // Copies a render target into memory and hands its red channel over.
    template <class Check>
    void ReadRed(IDirect3DSurface9* pTarget, Check check)
    {
        const Pixels pixels = ReadRenderTarget(m_pDevice, pTarget);
        ASSERT_FALSE(pixels.Empty()) << "the render target could not be read back";
        check(RedChannel(pixels));
    }

    template <class Check>
    void ReadTexture(IDirect3DTexture9* pTexture, Check check)
    {
        IDirect3DSurface9* pSurface = nullptr;
        ASSERT_EQ(S_OK, pTexture->GetSurfaceLevel(0, &pSurface));
        ReadRed(pSurface, check);
        pSurface->Release();
    }

    template <class Check>
    void ReadBackBuffer(Check check)
    {
        IDirect3DSurface9* pBackBuffer = nullptr;
        ASSERT_EQ(S_OK, m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer));
        ReadRed(pBackBuffer, check);
        pBackBuffer->Release();
    }

    void SaveBackBuffer(const char* pszFile)
    {
        IDirect3DSurface9* pBackBuffer = nullptr;
        ASSERT_EQ(S_OK, m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer));
        EXPECT_EQ(S_OK, D3DXSaveSurfaceToFileA(pszFile, D3DXIFF_PNG, pBackBuffer, nullptr, nullptr));
        pBackBuffer->Release();
    }

    // A grey square of the given size in the middle of a black texture.
    IDirect3DTexture9* SquareTexture(UINT size, UINT squareSize, BYTE grey)
    {
        IDirect3DTexture9* pTexture = nullptr;
        if (FAILED(D3DXCreateTexture(m_pDevice, size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture)))
            return nullptr;
        D3DLOCKED_RECT locked;
        pTexture->LockRect(0, &locked, nullptr, 0);
        const UINT first = (size - squareSize) / 2;
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
            {
                const bool inside = x >= first && x < first + squareSize && y >= first && y < first + squareSize;
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    inside ? D3DCOLOR_ARGB(255, grey, grey, grey) : 0xFF000000;
            }
        pTexture->UnlockRect(0);
        return pTexture;
    }

    // One frame: grey background, the square drawn as the scene, then the
    // glow.
    void DrawFrame(Glow& glow, SquareSource& square)
    {
        ASSERT_EQ(S_OK, m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                         D3DCOLOR_XRGB(kBackground, kBackground, kBackground), 1.0f, 0));
        ASSERT_EQ(S_OK, m_pDevice->BeginScene());
        D3DXMATRIX view, projection;
        D3DXMatrixIdentity(&view);
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 100.0f);
        m_pCache->SetTransform(D3DTS_VIEW, &view);
        m_pCache->SetTransform(D3DTS_PROJECTION, &projection);
        square.Render(m_pDevice, 0);
        glow.Render();
        m_pDevice->EndScene();
    }

    // The glow as the player sets it up, with the player's tuning values: a
    // 256-pixel target with depth and a blur of the same size over it.
    void SetUpGlow(Glow& glow)
    {
        ASSERT_EQ(S_OK, glow.GetRenderTarget().Init(m_pDevice, true, 256, 256));
        glow.SetBlur(std::unique_ptr<CRandomBlur>(
            new CRandomBlur(m_pDevice, glow.GetRenderTarget().GetTexture(), 256, 256)));
        ASSERT_TRUE(glow.GetBlur()->IsValid());
        glow.SetReady(true);
        glow.SetUseAdvancedSettings(true);
        glow.SetAdvancedSettings(0.019f, 9, 8);
        glow.SetNumAdds(1);
        glow.SetViewportExtents(0.02f, 0.02f, 0.02f, 0.02f);
    }

    // Light on both sides of the square, none far from it.
    void ExpectHalo(SquareSource& square)
    {
        float minX, minY, maxX, maxY;
        square.ProjectToScreen(minX, minY, maxX, maxY);
        ASSERT_LT(minX, maxX);
        const UINT left = static_cast<UINT>(minX), right = static_cast<UINT>(maxX);
        const UINT centreY = kHeight / 2;
        ReadBackBuffer([&](const RedChannel& red) {
            EXPECT_EQ(255, red.At(kWidth / 2, centreY));
            EXPECT_GT(red.At(left - 4, centreY), kBackground + 12);
            EXPECT_GT(red.At(right + 4, centreY), kBackground + 12);
            // Nothing outside the glow rectangle.
            EXPECT_EQ(kBackground, red.At(4, 4));
            EXPECT_EQ(kBackground, red.At(kWidth - 5, kHeight - 5));
        });
    }
};

TEST_F(GlowDeviceTest, BrightSquareBlursWiderAndDimmerKeepingItsLight)
{
    IDirect3DTexture9* pSquare = SquareTexture(128, 16, 200);
    ASSERT_NE(nullptr, pSquare);
    double sourceSum = 0;
    int sourceWidth = 0;
    ReadTexture(pSquare, [&](const RedChannel& red) {
        sourceSum = red.Sum();
        sourceWidth = red.WidthAbove(64, 10);
    });
    ASSERT_EQ(16, sourceWidth);

    // 8 taps go in one draw of eight stages, 9 add a single-tap draw.
    for (int taps : {8, 9, 1})
    {
        CRandomBlur blur(m_pDevice, pSquare, 0, 0);
        ASSERT_TRUE(blur.IsValid());
        blur.m_nPasses = taps == 1 ? 1 : 3;
        blur.m_nTaps = taps;
        blur.m_fDisplacement = 0.03f;
        ASSERT_EQ(S_OK, m_pDevice->BeginScene());
        IDirect3DTexture9* pBlurred = blur.Blur();
        m_pDevice->EndScene();
        ASSERT_NE(nullptr, pBlurred) << taps;
        ASSERT_NE(pSquare, pBlurred) << taps;

        ReadTexture(pBlurred, [&](const RedChannel& red) {
            EXPECT_NEAR(1.0, red.Sum() / sourceSum, 0.12) << taps << " taps";
            if (taps == 1)
            {
                // One tap is a copy, moved by half a texel at most.
                EXPECT_EQ(16, red.WidthAbove(64, 10));
                EXPECT_EQ(200, red.Max());
                return;
            }
            EXPECT_GT(red.WidthAbove(64, 10), 24) << taps << " taps";
            EXPECT_LT(red.Max(), 170) << taps << " taps";
            EXPECT_EQ(0, red.At(2, 2)) << taps << " taps"; // far from the square
        });
    }
    pSquare->Release();
    EXPECT_EQ(std::vector<std::string>{}, StateShadowDifferences(m_pDevice));
}

TEST_F(GlowDeviceTest, GlowPutsAHaloRoundTheObjectOnScreenAndNothingWhenItIsOff)
{
    Glow glow;
    SetUpGlow(glow);

    // A square of about 44 pixels in the middle of the screen.
    SquareSource square(0.0f, 0.0f, 5.0f, 0.5f);
    glow.AddGlowObject(&square);
    DrawFrame(glow, square);
    SaveBackBuffer("glow-on-screen.png"); // to look at
    ExpectHalo(square);
    EXPECT_EQ(std::vector<std::string>{}, StateShadowDifferences(m_pDevice));
    EXPECT_EQ(0, m_pCache->GetLevel());
    D3DVIEWPORT9 viewport;
    m_pDevice->GetViewport(&viewport);
    EXPECT_EQ(kWidth, viewport.Width);

    // The same square far to the side: the frame stays as cleared.
    SquareSource away(40.0f, 0.0f, 5.0f, 0.5f);
    glow.GetGlowObjects() = {&away};
    DrawFrame(glow, away);
    ReadBackBuffer([&](const RedChannel& red) { EXPECT_EQ(0, red.LargestDifferenceFrom(kBackground)); });
    EXPECT_EQ(std::vector<std::string>{}, StateShadowDifferences(m_pDevice));
}

TEST_F(GlowDeviceTest, GlowComesBackAfterTheDeviceWasLost)
{
    Glow glow;
    SetUpGlow(glow);
    SquareSource square(0.0f, 0.0f, 5.0f, 0.5f);
    glow.AddGlowObject(&square);
    DrawFrame(glow, square);

    // The reset fails while any of the glow's targets lives.
    D3DPRESENT_PARAMETERS params = Params();
    ASSERT_TRUE(m_pCache->ResetDevice(&params));
    EXPECT_EQ(nullptr, glow.GetRenderTarget().GetTexture());
    DrawFrame(glow, square);
    ExpectHalo(square);
}

} // namespace
