/*
 * Checks how a render target picks its size and depth format, swaps itself in and out of the
 * device, and recovers from refused calls and device loss. The tests run on a fake device whose
 * capabilities, size rounding and refusals are set before the call they should affect. Init
 * chooses and creates the surfaces; BeginScene then binds them and EndScene puts the former target
 * back. Results are read from the textures, the device's current bindings, its recorded calls and
 * the log.
 */
#include <string>

#include <gtest/gtest.h>

#include "FakeDeviceTest.h"
#include "Graphics/RenderToTexture.h"

namespace
{

class RenderToTextureTest : public FakeDeviceTest
{
protected:
    // Width and Height ask the texture itself, so they show what was created and not what the
    // target says about itself.
    static UINT Width(IDirect3DTexture9* pTexture)
    {
        D3DSURFACE_DESC desc;
        pTexture->GetLevelDesc(0, &desc);
        return desc.Width;
    }
    static UINT Height(IDirect3DTexture9* pTexture)
    {
        D3DSURFACE_DESC desc;
        pTexture->GetLevelDesc(0, &desc);
        return desc.Height;
    }
};

TEST(RenderToTextureSizes, NearestPowerOfTwoRoundsHalvesUp)
{
    // 768 lies exactly between 512 and 1024 and goes up, as 3 does between 2 and 4. 600 is 88 away
    // from 512 but 424 from 1024, so it goes down.
    const struct
    {
        UINT n, pow2;
        bool isPow2;
    } cases[] = {{1, 1, true}, {600, 512, false}, {724, 512, false}, {768, 1024, false},
                 {800, 1024, false}, {1024, 1024, true}, {3, 4, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.pow2, CRenderToTexture::NearestPow2(c.n)) << c.n;
        EXPECT_EQ(c.isPow2, CRenderToTexture::IsPow2(c.n)) << c.n;
    }
}

TEST_F(RenderToTextureTest, PowerOfTwoDeviceGetsPowerOfTwoTexture)
{
    // With this capability set, the request is rounded on each axis separately: 800 becomes 1024,
    // while 600 becomes 512 and so ends up smaller than asked for.
    m_pDevice->m_Caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 800, 600));
    ASSERT_NE(nullptr, target.GetTexture());
    EXPECT_EQ(1024u, Width(target.GetTexture()));
    EXPECT_EQ(512u, Height(target.GetTexture()));
    const std::string log = LogSinceStart();
    EXPECT_NE(std::string::npos,
              log.find(" RenderToTexture: Creating render target 1024 x 512 x D3DFMT_X8R8G8B8... real params 1024 x 512\n"))
        << log;
    EXPECT_EQ(1024u, target.GetViewport().Width);
}

TEST_F(RenderToTextureTest, ExactSizeWhenTheDeviceAllowsIt)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 800, 600));
    EXPECT_EQ(800u, Width(target.GetTexture()));
    EXPECT_EQ(600u, Height(target.GetTexture()));
    EXPECT_EQ(800u, target.GetViewport().Width);
    EXPECT_EQ(600u, target.GetViewport().Height);
    // The log speaks of adjusting only when a second size is tried, so its absence shows that the
    // first request was kept.
    EXPECT_EQ(std::string::npos, LogSinceStart().find("adjusting"));
}

TEST_F(RenderToTextureTest, SizeZeroTakesTheBackBuffer)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false));
    EXPECT_EQ(m_pDevice->m_PresentParams.BackBufferWidth, target.GetWidth());
    EXPECT_EQ(m_pDevice->m_PresentParams.BackBufferHeight, target.GetHeight());
}

TEST_F(RenderToTextureTest, DeviceChoosingItsOwnSizeLeadsToPowersOfTwo)
{
    // Integer division rounds each side up to a multiple of 100: (250 + 99) / 100 * 100 = 300, and
    // 130 becomes 200.
    m_pDevice->m_AdjustTextureSize = [](UINT& width, UINT& height) {
        width = (width + 99) / 100 * 100;
        height = (height + 99) / 100 * 100;
    };
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 250, 130));
    // 300 x 200 is neither the request nor its power of two: 256 x 128 is
    // asked for, which the device makes 300 x 200 again and is kept.
    EXPECT_NE(std::string::npos, LogSinceStart().find(" RenderToTexture:  adjusting params to 256 x 128 x D3DFMT_X8R8G8B8... "));
}

TEST_F(RenderToTextureTest, TargetsOfOneSizeShareTheirDepthSurface)
{
    CRenderToTexture first, second;
    ASSERT_EQ(S_OK, first.Init(m_pDevice, true, 256, 256));
    ASSERT_EQ(S_OK, second.Init(m_pDevice, true, 256, 256));
    // Equal pointers and a single creation call together show that the second target took the
    // first one's surface.
    EXPECT_EQ(first.GetDepthSurface(), second.GetDepthSurface());
    EXPECT_EQ(1u, m_pDevice->CountCalls("CreateDepthStencilSurface"));
    EXPECT_NE(std::string::npos, LogSinceStart().find("creating depth buffer 256 x 256 x D3DFMT_D24S8... found in cache\n"));
    EXPECT_TRUE(second.HasStencil());
}

TEST_F(RenderToTextureTest, RefusedDepthFormatFallsBackToD16)
{
    // Only one call is refused, so the second attempt with D16 succeeds. D16 has no stencil bits,
    // which is why HasStencil must turn false.
    m_pDevice->Refuse("CreateDepthStencilSurface", D3DERR_NOTAVAILABLE, 1);
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, true, 128, 128));
    const std::vector<FakeCall> calls = CallsTo("CreateDepthStencilSurface");
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(static_cast<uint64_t>(D3DFMT_D16), calls[1].args[2]);
    EXPECT_FALSE(target.HasStencil());
}

TEST_F(RenderToTextureTest, SceneSwapsTargetsAndClearsWithTheConvertedColour)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, true, 256, 128));
    // Each channel is clamped to 0..1 before conversion: 1.2 gives FF, 0.5 gives 127.5, rounded to
    // 80 hex, and -1 gives 00. With full alpha in front this makes 0xFFFF8000.
    target.SetClearColor(1.2f, 0.5f, -1.0f, 1.0f);
    IDirect3DSurface9* pBackBuffer = m_pDevice->m_pRenderTarget;

    ASSERT_EQ(S_OK, target.BeginScene(true));
    EXPECT_NE(pBackBuffer, m_pDevice->m_pRenderTarget);
    EXPECT_EQ(target.GetDepthSurface(), m_pDevice->m_pDepthStencil);
    EXPECT_EQ(256u, m_pDevice->m_Viewport.Width);
    const std::vector<FakeCall> clears = CallsTo("Clear");
    ASSERT_EQ(1u, clears.size());
    // Arguments 2 and 3 of Clear are the flags and the colour. The stencil flag belongs here
    // because the depth surface has stencil bits.
    EXPECT_EQ(static_cast<uint64_t>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL), clears[0].args[2]);
    EXPECT_EQ(0xFFFF8000u, clears[0].args[3]);

    ASSERT_EQ(S_OK, target.EndScene());
    EXPECT_EQ(pBackBuffer, m_pDevice->m_pRenderTarget);
    // The viewport must be restored along with the target; 800 is the width in force before the
    // scene.
    EXPECT_EQ(800u, m_pDevice->m_Viewport.Width);
}

TEST_F(RenderToTextureTest, AfterDeviceLossTheNextSceneMakesItsSurfacesAgain)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, true, 256, 256));
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams)); // refused while anything is alive
    // After a loss the texture is gone, yet the target still counts as ready: readiness means that
    // BeginScene may try to make the surfaces again.
    EXPECT_EQ(nullptr, target.GetTexture());
    EXPECT_TRUE(target.IsReady());

    ASSERT_EQ(S_OK, target.BeginScene(false));
    EXPECT_NE(nullptr, target.GetTexture());
    EXPECT_NE(nullptr, target.GetDepthSurface());
    EXPECT_EQ(S_OK, target.EndScene());
}

TEST_F(RenderToTextureTest, FailedRecreationAfterDeviceLossStopsTheScene)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 256, 256));
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    // The refusal is set after the reset, so Init succeeds and only the re-creation fails.
    // Clearing the calls leaves just those of BeginScene to be counted.
    m_pDevice->Refuse("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    m_pDevice->ClearCalls();

    // The device's own error must come through, with nothing bound or cleared, since a clear would
    // otherwise hit the target still in place. The failure also ends readiness.
    EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY, target.BeginScene(true));
    EXPECT_EQ(0u, m_pDevice->CountCalls("SetRenderTarget"));
    EXPECT_EQ(0u, m_pDevice->CountCalls("Clear"));
    EXPECT_FALSE(target.IsReady());
    EXPECT_NE(std::string::npos, LogSinceStart().find("error 8876017c - D3DERR_OUTOFVIDEOMEMORY\n"));
}

TEST_F(RenderToTextureTest, SceneWithoutSuccessfulInitIsRefused)
{
    m_pDevice->Refuse("CreateTexture", D3DERR_INVALIDCALL);
    CRenderToTexture target;
    // Init passes on the device's error, while the scene calls answer with E_FAIL because there is
    // nothing to begin or end.
    EXPECT_EQ(D3DERR_INVALIDCALL, target.Init(m_pDevice, false, 64, 64));
    EXPECT_EQ(E_FAIL, target.BeginScene(true));
    EXPECT_EQ(E_FAIL, target.EndScene());
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error in RenderToTexture.cpp, line "));
}

TEST_F(RenderToTextureTest, RefusedViewportRestoresTheSavedTargets)
{
    CRenderToTexture target;
    ASSERT_EQ(S_OK, target.Init(m_pDevice, false, 64, 64));
    IDirect3DSurface9* pBackBuffer = m_pDevice->m_pRenderTarget;
    // One refusal is enough to break the start of the scene, and a viewport set while restoring
    // can still succeed. The old target must be back at once, as a caller whose BeginScene failed
    // has no scene to end.
    m_pDevice->Refuse("SetViewport", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ(D3DERR_INVALIDCALL, target.BeginScene(false));
    EXPECT_EQ(pBackBuffer, m_pDevice->m_pRenderTarget);
    EXPECT_FALSE(target.IsReady());
}

} // namespace
