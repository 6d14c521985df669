// The blur against the recording fake device: its offset table, where each
// tap samples, how the taps of a pass are split into draws, which target
// holds the result, and what it does when the device refuses.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Utils/CapturedLog.h"
#include "FakeDeviceTest.h"
#include "Graphics/RandomBlur.h"

namespace
{

// Fixture with a source texture and a blur that each test builds through MakeBlur. The tests read
// the fake device's call record to see what the blur did.
class RandomBlurTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        // Width and height differ, so a mix-up of the two shows in half-texel offsets and in
        // logged sizes.
        ASSERT_EQ(S_OK, m_pDevice->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                 &m_pSource, nullptr));
    }

    void TearDown() override
    {
        // The blur was built on the source and the device, so it is destroyed before either is let
        // go.
        m_pBlur.reset();
        // Still null if CreateTexture failed in SetUp.
        if (m_pSource)
            m_pSource->Release();
        FakeDeviceTest::TearDown();
    }

    // Replaces the fixture's blur, so a reference from an earlier call is dead afterwards. Each
    // construction also redraws the shared offset table. The zeros leave the targets at the
    // source's size.
    CRandomBlur& MakeBlur(int nPasses, int nTaps, float fDisplacement)
    {
        m_pBlur.reset(new CRandomBlur(m_pDevice, m_pSource, 0, 0));
        m_pBlur->m_nPasses = nPasses;
        m_pBlur->m_nTaps = nTaps;
        m_pBlur->m_fDisplacement = fDisplacement;
        return *m_pBlur;
    }

    // Returns a pointer without a reference of its own: GetSurfaceLevel adds one and it is given
    // back at once. Use it for comparison while the texture lives, and do not release it.
    static IDirect3DSurface9* Level0(IDirect3DTexture9* pTexture)
    {
        IDirect3DSurface9* pSurface = nullptr;
        pTexture->GetSurfaceLevel(0, &pSurface);
        pSurface->Release(); // the texture keeps it
        return pSurface;
    }

    // One draw as the device saw it: its stride, vertex format and the
    // texture factor in force.
    struct Draw
    {
        UINT stride;
        DWORD fvf;
        DWORD textureFactor;
        DWORD colorOp0;
    };
    // Replays the recorded calls in order, carrying the latest state along, and takes a snapshot
    // at each DrawPrimitiveUP. Of the texture stages, just stage 0 is followed.
    std::vector<Draw> Draws() const
    {
        std::vector<Draw> draws;
        // These starting values stand in for state that was not set since the last ClearCalls. A
        // draw that sets no texture factor is therefore reported with 0xFFFFFFFF.
        DWORD fvf = 0, factor = 0xFFFFFFFF, colorOp0 = D3DTOP_MODULATE;
        for (const FakeCall& call : m_pDevice->Calls())
        {
            if (call.method == "SetFVF")
                fvf = static_cast<DWORD>(call.args[0]);
            else if (call.method == "SetRenderState" && call.args[0] == D3DRS_TEXTUREFACTOR)
                factor = static_cast<DWORD>(call.args[1]);
            else if (call.method == "SetTextureStageState" && call.args[0] == 0 && call.args[1] == D3DTSS_COLOROP)
                colorOp0 = static_cast<DWORD>(call.args[2]);
            else if (call.method == "DrawPrimitiveUP")
                draws.push_back(Draw{static_cast<UINT>(call.args[3]), fvf, factor, colorOp0});
        }
        return draws;
    }

    IDirect3DTexture9* m_pSource = nullptr;
    std::unique_ptr<CRandomBlur> m_pBlur;
};

// Counts from 0 to 8 map to the matching D3DFVF_TEXn flag. Anything outside falls back to the bare
// position format and logs the count.
TEST_F(RandomBlurTest, VertexFormatHasOneCoordinateSetPerTexture)
{
    const struct
    {
        int count;
        DWORD fvf;
        bool logged;
    } cases[] = {
        {0, D3DFVF_XYZRHW, false},
        {1, D3DFVF_XYZRHW | D3DFVF_TEX1, false},
        {4, D3DFVF_XYZRHW | D3DFVF_TEX4, false},
        {8, D3DFVF_XYZRHW | D3DFVF_TEX8, false},
        {9, D3DFVF_XYZRHW, true},
        {-1, D3DFVF_XYZRHW, true},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row, so the text compared below comes from this count alone.
        CCapturedLog log;
        EXPECT_EQ(c.fvf, CRandomBlur::GetTextureFVF(c.count)) << c.count;
        const std::string message = "CRandomBlur::GetTextureFVF bad texture count " + std::to_string(c.count) + ".\n";
        EXPECT_EQ(c.logged ? message : std::string(), log.Text()) << c.count;
    }
}

// The constructor fills the table by the Box-Muller method: sqrt(-2 ln u) * cos(2 pi w) turns two
// uniform numbers into one normal one. The order of the rand() calls matters, since a fixed seed
// must give the same table.
TEST_F(RandomBlurTest, OffsetTableIsTenThousandNormalPairsDrawnInItsOrder)
{
    // Seeded twice with the same number: once for the values worked out by hand, once for the
    // constructor, which then draws the same sequence.
    std::srand(1234);
    // The first entry by hand: u1, w1, u2, w2; x from the second pair.
    const float u1 = 0.0001f + std::rand() / 32767.0f * (0.9999f - 0.0001f);
    const float w1 = std::rand() / 32767.0f;
    // Kept within 0.0001 to 0.9999, because the logarithm of 0 is infinite. The w values go into a
    // cosine and need no such margin.
    const float u2 = 0.0001f + std::rand() / 32767.0f * (0.9999f - 0.0001f);
    const float w2 = std::rand() / 32767.0f;
    std::srand(1234);
    MakeBlur(1, 1, 0.0f);

    // Refers to the shared table, which the next construction refills. That is why the first entry
    // is copied before the second MakeBlur.
    const std::vector<CRandomBlur::Offset>& table = CRandomBlur::GetOffsetTable();
    ASSERT_EQ(10000u, table.size());
    // x comes from the second pair drawn and y from the first.
    EXPECT_FLOAT_EQ(std::sqrt(-2.0f * std::log(u2)) * std::cos(6.2831855f * w2), table[0].x);
    EXPECT_FLOAT_EQ(std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * w1), table[0].y);

    double sum[2] = {}, squares[2] = {};
    for (const CRandomBlur::Offset& offset : table)
    {
        sum[0] += offset.x;
        sum[1] += offset.y;
        squares[0] += offset.x * offset.x;
        squares[1] += offset.y * offset.y;
    }
    for (int axis = 0; axis < 2; ++axis)
    {
        // The mean of 10000 unit normal values strays by about 1 / sqrt(10000) = 0.01, so 0.05
        // leaves ample room.
        EXPECT_NEAR(0.0, sum[axis] / 10000.0, 0.05) << axis;
        // With a mean near 0, the root of the mean square serves as the standard deviation.
        EXPECT_NEAR(1.0, std::sqrt(squares[axis] / 10000.0), 0.05) << axis;
    }

    // Every construction draws the table again.
    const CRandomBlur::Offset first = table[0];
    // Another seed, so the first entry should change. The size check shows that the table is
    // replaced and not appended to.
    std::srand(99);
    MakeBlur(1, 1, 0.0f);
    EXPECT_EQ(10000u, CRandomBlur::GetOffsetTable().size());
    EXPECT_NE(first.x, CRandomBlur::GetOffsetTable()[0].x);
}

// Tap k of a pass uses entry (pass * taps + k) modulo 10000: pass 3 with 8 taps starts at 24, pass
// 2000 with 5 taps at 10000, which wraps to 0, and pass 1999 with 6 taps at 11994, which wraps to
// 1994.
TEST_F(RandomBlurTest, TapOffsetsAreThePassEntriesAboutTheirMeanPlusHalfATexel)
{
    const struct
    {
        int pass, taps;
        float displacement;
        size_t firstEntry;
    } cases[] = {
        {0, 1, 0.01f, 0}, {0, 8, 0.02f, 0}, {3, 8, 0.02f, 24}, {7, 9, 0.005f, 63},
        {2000, 5, 0.01f, 0}, // the index wraps at the table's end
        {1999, 6, 0.01f, 1994},
    };
    // Built once before the loop, because another construction would change the table under the
    // expected values.
    CRandomBlur& blur = MakeBlur(1, 1, 0.0f);
    const std::vector<CRandomBlur::Offset>& table = CRandomBlur::GetOffsetTable();
    // Direct3D 9 puts pixel centres on whole coordinates and texel centres on halves, so half a
    // texel lines the two up. For this 64 x 32 source that is 1/128 across and 1/64 down.
    const float halfX = 0.5f / 64.0f, halfY = 0.5f / 32.0f;
    for (const auto& c : cases)
    {
        blur.m_nTaps = c.taps;
        blur.m_fDisplacement = c.displacement;
        float meanX = 0.0f, meanY = 0.0f;
        for (int k = 0; k < c.taps; ++k)
        {
            meanX += table[(c.firstEntry + k) % table.size()].x / c.taps;
            meanY += table[(c.firstEntry + k) % table.size()].y / c.taps;
        }
        float sumX = 0.0f, sumY = 0.0f;
        for (int k = 0; k < c.taps; ++k)
        {
            const CRandomBlur::Offset offset = blur.GetTapOffset(c.pass, k);
            const CRandomBlur::Offset& entry = table[(c.firstEntry + k) % table.size()];
            // The mean is taken off before scaling. With a single tap the entry is its own mean,
            // so just the half texel remains, whatever the displacement.
            EXPECT_NEAR((entry.x - meanX) * c.displacement + halfX, offset.x, 1e-6f) << c.pass << " " << k;
            EXPECT_NEAR((entry.y - meanY) * c.displacement + halfY, offset.y, 1e-6f) << c.pass << " " << k;
            sumX += offset.x;
            sumY += offset.y;
        }
        // Centred: the pass does not move the picture.
        EXPECT_NEAR(halfX, sumX / c.taps, 1e-6f) << c.pass;
        EXPECT_NEAR(halfY, sumY / c.taps, 1e-6f) << c.pass;
    }
}

// Taps go out in full batches of the texture limit, and what is left over is drawn one texture at
// a time: 9 taps make 8 + 1 with eight textures and 4 + 4 + 1 with four. Each tap is weighted by
// the modulate factor divided by the taps, so the sum keeps its brightness at a factor of 1.
TEST_F(RandomBlurTest, TapsAreSummedInDrawsOfAsManyTexturesAsTheDeviceSamples)
{
    // Four floats of position and two of texture coordinates: 16 + 8 = 24 bytes. Four textures
    // make 16 + 32 = 48 and eight make 16 + 64 = 80.
    const UINT single = 24;
    const struct
    {
        DWORD textureCount;
        int taps;
        // The weight becomes a byte in the texture factor: 255 / 8 = 31.9 gives 0x20, 255 / 9 =
        // 28.3 gives 0x1C and 255 / 3 = 85 gives 0x55. A batch carries it in all four bytes, a
        // single draw keeps alpha at 0xFF. One tap at weight 1 needs no multiplication, so the
        // texture is selected as it is.
        float modulate;
        std::vector<Draw> draws; // one pass
    } cases[] = {
        {8, 1, 1.0f, {{single, D3DFVF_XYZRHW | D3DFVF_TEX1, 0xFFFFFFFF, D3DTOP_SELECTARG1}}},
        {8, 1, 0.5f, {{single, D3DFVF_XYZRHW | D3DFVF_TEX1, 0xFF808080, D3DTOP_MODULATE}}},
        {8, 8, 1.0f, {{80, D3DFVF_XYZRHW | D3DFVF_TEX8, 0x20202020, D3DTOP_MODULATE}}},
        {8, 9, 1.0f,
         {{80, D3DFVF_XYZRHW | D3DFVF_TEX8, 0x1C1C1C1C, D3DTOP_MODULATE},
          {single, D3DFVF_XYZRHW | D3DFVF_TEX1, 0xFF1C1C1C, D3DTOP_MODULATE}}},
        {8, 2, 1.0f, {{80, D3DFVF_XYZRHW | D3DFVF_TEX8, 0x80808080, D3DTOP_MODULATE}}},
        {4, 9, 1.0f,
         {{48, D3DFVF_XYZRHW | D3DFVF_TEX4, 0x1C1C1C1C, D3DTOP_MODULATE},
          {48, D3DFVF_XYZRHW | D3DFVF_TEX4, 0x1C1C1C1C, D3DTOP_MODULATE},
          {single, D3DFVF_XYZRHW | D3DFVF_TEX1, 0xFF1C1C1C, D3DTOP_MODULATE}}},
        {1, 3, 1.0f,
         {{single, D3DFVF_XYZRHW | D3DFVF_TEX1, 0xFF555555, D3DTOP_MODULATE},
          {single, D3DFVF_XYZRHW | D3DFVF_TEX1, 0xFF555555, D3DTOP_MODULATE},
          {single, D3DFVF_XYZRHW | D3DFVF_TEX1, 0xFF555555, D3DTOP_MODULATE}}},
    };
    for (const auto& c : cases)
    {
        // Set before the blur is built, so both the constructor and Blur see this limit.
        m_pDevice->m_Caps.MaxSimultaneousTextures = c.textureCount;
        CRandomBlur& blur = MakeBlur(2, c.taps, 0.01f);
        blur.m_fModulateFactor = c.modulate;
        m_pDevice->ClearCalls();
        ASSERT_NE(nullptr, blur.Blur()) << c.taps;

        std::vector<Draw> expected = c.draws;
        expected.insert(expected.end(), c.draws.begin(), c.draws.end()); // two passes
        const std::vector<Draw> draws = Draws();
        // Must stop here on a mismatch, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(expected.size(), draws.size()) << c.textureCount << " textures, " << c.taps << " taps";
        for (size_t i = 0; i < draws.size(); ++i)
        {
            EXPECT_EQ(expected[i].stride, draws[i].stride) << c.taps << " taps, draw " << i;
            EXPECT_EQ(expected[i].fvf, draws[i].fvf) << c.taps << " taps, draw " << i;
            EXPECT_EQ(expected[i].textureFactor, draws[i].textureFactor) << c.taps << " taps, draw " << i;
            EXPECT_EQ(expected[i].colorOp0, draws[i].colorOp0) << c.taps << " taps, draw " << i;
        }
        EXPECT_EQ(0, m_pCache->GetLevel());
    }
}

// Passes alternate between two targets, so an odd count ends on one and an even count on the
// other.
TEST_F(RandomBlurTest, PassesPingPongAndTheLastWrittenTargetIsReturned)
{
    // One blur serves all three counts. A new one might have other targets, and the results could
    // not be compared by address.
    CRandomBlur& blur = MakeBlur(1, 4, 0.01f);
    IDirect3DSurface9* pBackBuffer = m_pDevice->m_pRenderTarget;
    IDirect3DTexture9* results[4] = {};
    for (int passes = 1; passes <= 3; ++passes)
    {
        blur.m_nPasses = passes;
        m_pDevice->ClearCalls();
        results[passes] = blur.Blur();
        ASSERT_NE(nullptr, results[passes]) << passes;
        // The passes' targets, then the saved one again.
        const std::vector<FakeCall> targets = CallsTo("SetRenderTarget");
        // One SetRenderTarget for each pass and one more to restore the caller's target, so entry
        // passes - 1 is the last pass.
        ASSERT_EQ(static_cast<size_t>(passes + 1), targets.size());
        // The result must be the texture written last; returning the other one would lose the
        // final pass.
        EXPECT_EQ(FakeCallLog::Pointer(Level0(results[passes])), targets[passes - 1].args[1]) << passes;
        EXPECT_EQ(pBackBuffer, m_pDevice->m_pRenderTarget);
        EXPECT_EQ(800u, m_pDevice->m_Viewport.Width);
        EXPECT_EQ(static_cast<size_t>(passes), CallsTo("Clear").size());
    }
    EXPECT_NE(results[1], results[2]);
    // One pass and three passes both end on the first target.
    EXPECT_EQ(results[1], results[3]);
    EXPECT_NE(static_cast<IDirect3DTexture9*>(m_pSource), results[1]);
}

// No passes, no taps or next to no displacement is not an error: the source itself comes back and
// the blur stays usable. The displacement is judged by its size, so 9e-8 counts as none with
// either sign.
TEST_F(RandomBlurTest, NothingToBlurGivesTheSourceWithoutDrawing)
{
    const struct
    {
        int passes, taps;
        float displacement;
    } cases[] = {{3, 0, 0.01f}, {0, 4, 0.01f}, {3, 4, 0.0f}, {3, 4, 9e-8f}, {3, 4, -9e-8f}};
    for (const auto& c : cases)
    {
        CRandomBlur& blur = MakeBlur(c.passes, c.taps, c.displacement);
        m_pDevice->ClearCalls();
        EXPECT_EQ(m_pSource, blur.Blur()) << c.passes << " " << c.taps << " " << c.displacement;
        EXPECT_EQ(0u, m_pDevice->CountCalls("DrawPrimitiveUP"));
        // The record was emptied after construction, so this shows that Blur makes no targets when
        // it has nothing to draw.
        EXPECT_EQ(0u, m_pDevice->CountCalls("CreateTexture"));
        EXPECT_TRUE(blur.IsValid());
    }
}

// A failure inside a pass ends the blur with null, yet the caller's render target is still put
// back.
TEST_F(RandomBlurTest, RefusedViewportFailsThePassWithoutDrawingAndTheBlurStaysInvalid)
{
    CRandomBlur& blur = MakeBlur(2, 4, 0.01f);
    IDirect3DSurface9* pBackBuffer = m_pDevice->m_pRenderTarget;
    // The first SetViewport is the pass's; the restore's goes through.
    m_pDevice->Refuse("SetViewport", D3DERR_INVALIDCALL, 1);
    m_pDevice->ClearCalls();
    CCapturedLog log;

    EXPECT_EQ(nullptr, blur.Blur());
    // Two passes were asked for, so this also shows that the second is not tried after the first
    // fails.
    EXPECT_EQ(0u, m_pDevice->CountCalls("DrawPrimitiveUP"));
    EXPECT_EQ(0u, m_pDevice->CountCalls("Clear"));
    EXPECT_FALSE(blur.IsValid());
    EXPECT_EQ(pBackBuffer, m_pDevice->m_pRenderTarget);
    // find() returning 0 means that the log begins with this text. The number after "line " is
    // left open, so edits to the blur's source do not break the test.
    EXPECT_EQ(0u, log.Text().find("ViewPort.W = 64, ViewPort.H = 32 \n Texture.W = 64,  Texture.H = 32 \n"
                                  "Error in RandomBlur.cpp, line "))
        << log.Text();

    // Invalid for good.
    m_pDevice->ClearCalls();
    // Once invalid, Blur returns null before it touches the device, so the record stays empty.
    EXPECT_EQ(nullptr, blur.Blur());
    EXPECT_EQ(0u, m_pDevice->Calls().size());
}

TEST_F(RandomBlurTest, RefusedRestoreStillPutsBackTheRestAndInvalidatesTheBlur)
{
    // No displacement means no pass, so the first SetRenderTarget is the one that restores, and
    // that is the call refused below.
    CRandomBlur& blur = MakeBlur(1, 4, 0.0f);
    m_pDevice->Refuse("SetRenderTarget", D3DERR_INVALIDCALL, 1);
    m_pDevice->ClearCalls();
    CCapturedLog log;
    // The result was settled before the restore failed, so the caller still gets it. The blur is
    // invalid from then on.
    EXPECT_EQ(m_pSource, blur.Blur());
    // The depth surface and the viewport are restored even though the render target before them
    // was refused.
    EXPECT_EQ(1u, m_pDevice->CountCalls("SetDepthStencilSurface"));
    EXPECT_EQ(1u, m_pDevice->CountCalls("SetViewport"));
    EXPECT_FALSE(blur.IsValid());
    EXPECT_EQ(0u, log.Text().find("Error in RandomBlur.cpp, line ")) << log.Text();
}

TEST_F(RandomBlurTest, TargetThatCannotBeMadeFailsTheBlur)
{
    CRandomBlur& blur = MakeBlur(2, 4, 0.01f);
    // Refused after construction, so the failure falls on the targets that Blur creates when it
    // first needs them.
    m_pDevice->Refuse("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    m_pDevice->ClearCalls();
    EXPECT_EQ(nullptr, blur.Blur());
    EXPECT_EQ(0u, m_pDevice->CountCalls("DrawPrimitiveUP"));
    EXPECT_FALSE(blur.IsValid());
    // Searched for anywhere in the text, because the log since the start of the test may hold
    // other lines as well.
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error in RandomBlur.cpp, line "));
}

// A constructor cannot return an error, so each bad input shows through IsValid().
TEST_F(RandomBlurTest, ConstructionChecksDeviceSourceAndSize)
{
    // No device or no source.
    EXPECT_FALSE(CRandomBlur(nullptr, m_pSource, 0, 0).IsValid());
    EXPECT_FALSE(CRandomBlur(m_pDevice, nullptr, 0, 0).IsValid());

    // A size override gives |height| x |width| targets.
    CRandomBlur overridden(m_pDevice, m_pSource, -16, 128);
    EXPECT_TRUE(overridden.IsValid());
    EXPECT_EQ(128u, overridden.GetTargetWidth());
    EXPECT_EQ(16u, overridden.GetTargetHeight());
    // One zero leaves the source's size.
    CRandomBlur halfOverridden(m_pDevice, m_pSource, 0, 128);
    // The override needs both numbers. With a height of 0 the width of 128 is ignored as well, and
    // the source's 64 is used.
    EXPECT_EQ(64u, halfOverridden.GetTargetWidth());

    // A source without pixels: the size is reported at each of its checks.
    IDirect3DTexture9* pEmpty = nullptr;
    ASSERT_EQ(S_OK, m_pDevice->CreateTexture(0, 0, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pEmpty, nullptr));
    {
        CCapturedLog log;
        // Scoped so that this blur is gone before its source is released below.
        CRandomBlur empty(m_pDevice, pEmpty, 0, 0);
        EXPECT_FALSE(empty.IsValid());
        EXPECT_EQ(nullptr, empty.Blur());
        const std::string line = "CRandomBlur constructor. Width: 0; Height: 0\n";
        // Compared after Blur was called, so the three lines are the constructor's and the failed
        // Blur adds none.
        EXPECT_EQ(line + line + line, log.Text());
    }
    pEmpty->Release();

    // A device that cannot say what is bound.
    m_pDevice->Refuse("GetRenderTarget", D3DERR_INVALIDCALL, 1);
    CCapturedLog log;
    // The constructor asks the device for its current render target, so one refused query is
    // enough to make the blur invalid.
    EXPECT_FALSE(CRandomBlur(m_pDevice, m_pSource, 0, 0).IsValid());
    EXPECT_EQ(0u, log.Text().find("Error in RandomBlur.cpp, line "));
}

} // namespace
