/*
 * Checks the timers, gamma curves, sprite and quad drawing, fog settings, screen projection and
 * texture loading. The stopwatch tests need no device: one drives its clock by hand, the other
 * uses the application's timer. The rest run against a fake device and read the outcome from its
 * recorded calls, from the states it holds or from the state cache in front of it. A state can
 * change several times within one helper, so the record tells what applied during a draw, and the
 * stored state what was left behind.
 */
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "FakeDeviceTest.h"
#include "Graphics/DXUtil.h"
#include "Graphics/DeviceStateDefaults.h"
#include "Graphics/FogParams.h"
#include "Graphics/LoadTextureFromStorage.h"
#include "Graphics/ProjectToScreen.h"
#include "Graphics/Stopwatch.h"

namespace
{

// Global because ReadFakeClock takes no arguments. A test sets its own starting value before it
// makes a stopwatch.
int64_t g_FakeClock = 0;
int64_t ReadFakeClock()
{
    return g_FakeClock;
}

TEST(Stopwatch, PausedTimeDoesNotCount)
{
    g_FakeClock = 1000; // ticks of a 10 Hz clock
    CStopwatch stopwatch(ReadFakeClock, 10);
    EXPECT_EQ(0.0f, stopwatch.Command(DXUtil::TIMER_START));
    g_FakeClock += 50;
    EXPECT_EQ(0.0f, stopwatch.Command(DXUtil::TIMER_STOP));
    g_FakeClock += 20;
    stopwatch.Command(DXUtil::TIMER_STOP); // a second stop keeps the first stop time
    // 50 ticks ran before the first stop, and at 10 a second that is 5 seconds. The 20 ticks since
    // then do not count.
    EXPECT_FLOAT_EQ(5.0f, stopwatch.Command(DXUtil::TIMER_GETAPPTIME));
    g_FakeClock += 10;
    stopwatch.Command(DXUtil::TIMER_START);
    g_FakeClock += 20;
    // The clock is 100 ticks past the start, of which 20 + 10 were paused, so 70 remain.
    EXPECT_FLOAT_EQ(7.0f, stopwatch.Command(DXUtil::TIMER_GETAPPTIME));
    // A command the stopwatch does not know gives -1, and the next line shows that the time is
    // unaffected.
    EXPECT_EQ(-1.0f, stopwatch.Command(3));
    EXPECT_FLOAT_EQ(7.0f, stopwatch.Command(DXUtil::TIMER_GETAPPTIME));
    // Starting a running stopwatch changes nothing.
    stopwatch.Command(DXUtil::TIMER_START);
    EXPECT_FLOAT_EQ(7.0f, stopwatch.Command(DXUtil::TIMER_GETAPPTIME));
}

TEST(Stopwatch, ApplicationTimerRuns)
{
    DXUtil::Timer(DXUtil::TIMER_START);
    // The timer is shared by the process, so its first value is not assumed to be zero; only the
    // growth is checked.
    const float first = DXUtil::Timer(DXUtil::TIMER_GETAPPTIME);
    Sleep(20);
    EXPECT_GT(DXUtil::Timer(DXUtil::TIMER_GETAPPTIME), first);
}

class DXUtilTest : public FakeDeviceTest
{
protected:
    DWORD DeviceRenderState(D3DRENDERSTATETYPE state) const
    {
        auto it = m_pDevice->m_RenderStates.find(state);
        // A state the device was never sent yields this marker, so it cannot pass for a state that
        // was set to 0.
        return it == m_pDevice->m_RenderStates.end() ? 0xDEADBEEF : it->second;
    }
};

// The saved ramp is process-wide and taken on the first call, so all gamma
// checks run in one test, in order.
TEST_F(DXUtilTest, GammaCurvesStartFromTheFirstSavedRampAsItWas)
{
    // A ramp that is not the identity: its real values must survive.
    for (int i = 0; i < 256; ++i)
        m_pDevice->m_GammaRamp.red[i] = m_pDevice->m_GammaRamp.green[i] = m_pDevice->m_GammaRamp.blue[i] =
            static_cast<WORD>(i * 200);
    // The first call saves the ramp before changing it. A factor of 1 has to give back the same
    // values, and 255 x 200 = 51000 still fits a WORD.
    DXUtil::SetGammaRamp(m_pDevice, DXUtil::LinearGammaCurve, 1.0f);
    for (int i : {0, 1, 2, 100, 255})
        EXPECT_EQ(i * 200, m_pDevice->m_GammaRamp.green[i]) << i;

    DXUtil::SetGammaRamp(m_pDevice, DXUtil::LinearGammaCurve, 0.5f);
    // Curves start from the saved ramp, not from the current one; otherwise entry 100 would be
    // halved twice, to 5000.
    DXUtil::SetGammaRamp(m_pDevice, DXUtil::LinearGammaCurve, 0.5f); // no build-up
    // Three calls so far and one read of the device: the ramp is saved only once.
    EXPECT_EQ(1u, m_pDevice->CountCalls("GetGammaRamp"));
    EXPECT_EQ(200, m_pDevice->m_GammaRamp.red[1]); // entries 0 and 1 keep their values
    EXPECT_EQ(100 * 100, m_pDevice->m_GammaRamp.red[100]);
    EXPECT_EQ(255 * 100, m_pDevice->m_GammaRamp.blue[255]);

    DXUtil::SetGammaRamp(m_pDevice, DXUtil::PowerGammaCurve, 2.0f);
    // A power of 2 takes the square root of the saved value, 128 x 200 = 25600, scaled to 0..1.
    // The result is cut rather than rounded, which gives 40959.
    const WORD expected = static_cast<WORD>(static_cast<int>(65535.0 * std::sqrt(128 * 200 / 65535.0)));
    EXPECT_EQ(expected, m_pDevice->m_GammaRamp.red[128]);
    ASSERT_NE(nullptr, DXUtil::GetSavedGammaRamp());
    EXPECT_EQ(255 * 200, DXUtil::GetSavedGammaRamp()->red[255]);
}

TEST_F(DXUtilTest, SpriteBlendsAndLeavesTheStatesAsTheyWere)
{
    // Depth testing is switched on first, so that the sprite has something to change and to put
    // back. The calls are cleared afterwards to keep this one out of the record.
    m_pCache->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_pDevice->ClearCalls();
    const RECT rect = {10, 20, 110, 70};
    DXUtil::DrawSprite(m_pDevice, rect, nullptr, 128, true, true);

    // During the draw: additive blending with the alpha in the texture factor.
    std::map<DWORD, DWORD> drawStates;
    // emplace keeps the first value for each state, so the later calls that restore the states do
    // not hide what the draw used.
    for (const FakeCall& call : CallsTo("SetRenderState"))
        drawStates.emplace(static_cast<DWORD>(call.args[0]), static_cast<DWORD>(call.args[1]));
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ONE), drawStates[D3DRS_DESTBLEND]);
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), drawStates[D3DRS_SRCBLEND]);
    // The alpha of 128 is 0x80 in the top byte of the factor.
    EXPECT_EQ(0x80000000u, drawStates[D3DRS_TEXTUREFACTOR]);
    EXPECT_EQ(static_cast<DWORD>(FALSE), drawStates[D3DRS_ZENABLE]);
    const std::vector<FakeCall> draws = CallsTo("DrawPrimitiveUP");
    ASSERT_EQ(1u, draws.size());
    // The second argument is the number of triangles and the fourth the size of a vertex in bytes.
    EXPECT_EQ(2u, draws[0].args[1]);
    EXPECT_EQ(28u, draws[0].args[3]);

    // Afterwards: back to what it was.
    EXPECT_EQ(static_cast<DWORD>(TRUE), DeviceRenderState(D3DRS_ZENABLE));
    EXPECT_EQ(static_cast<DWORD>(D3DBLEND_ZERO), DeviceRenderState(D3DRS_DESTBLEND));
    EXPECT_EQ(0xFFFFFFFFu, DeviceRenderState(D3DRS_TEXTUREFACTOR));
    // Back at level 0, so what the sprite pushed onto the cache has been popped again.
    EXPECT_EQ(0, m_pCache->GetLevel());
}

TEST_F(DXUtilTest, MultiplyingQuadFadesTowardsGrey)
{
    const RECT rect = {0, 0, 4, 4};
    DXUtil::DrawQuad(m_pDevice, rect, nullptr, 0x40, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, true, 0xFFFFFFFF);
    bool bFactorSeen = false;
    // The factor carries the alpha 0x40 in its top byte and mid grey below. These blend modes add
    // source times destination twice, so grey at about one half leaves the picture as it is: 2 x
    // 0.5 x d = d.
    for (const FakeCall& call : CallsTo("SetRenderState"))
        if (call.args[0] == D3DRS_TEXTUREFACTOR && call.args[1] == 0x407F7F7F)
            bFactorSeen = true;
    EXPECT_TRUE(bFactorSeen);
    // Stage 1 mixes its colours by the alpha coming out of stage 0, which is what lets the quad
    // fade.
    bool bBlendCurrentAlpha = false;
    for (const FakeCall& call : CallsTo("SetTextureStageState"))
        if (call.args[0] == 1 && call.args[1] == D3DTSS_COLOROP && call.args[2] == D3DTOP_BLENDCURRENTALPHA)
            bBlendCurrentAlpha = true;
    EXPECT_TRUE(bBlendCurrentAlpha);
}

TEST_F(DXUtilTest, RectangleDrawsFromItsOwnSeparateBuffers)
{
    DXUtil::DrwaRect(m_pDevice, 640, 480, nullptr);
    const std::vector<FakeCall> streams = CallsTo("SetStreamSource");
    ASSERT_EQ(1u, streams.size());
    // The fourth argument is the stride: 24 bytes a vertex.
    EXPECT_EQ(24u, streams[0].args[3]);
    const std::vector<FakeCall> draws = CallsTo("DrawIndexedPrimitive");
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(4u, draws[0].args[3]); // vertices
    EXPECT_EQ(2u, draws[0].args[5]); // triangles
    // Read after the call, so unlike the sprite's states these remain set once the rectangle is
    // drawn.
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), DeviceRenderState(D3DRS_CULLMODE));
    EXPECT_EQ(0xFFFFFFFFu, DeviceRenderState(D3DRS_AMBIENT));
}

struct FogCase
{
    const char* name;
    FogParams fog;
    std::map<D3DRENDERSTATETYPE, DWORD> expected;
    // States Apply must leave alone in this mode; they are compared with their values just before
    // the call, not with fixed ones.
    std::vector<D3DRENDERSTATETYPE> untouched;
};

TEST_F(DXUtilTest, FogParametersByMode)
{
    FogParams linear;
    linear.dwColor = 0xFF336699;
    linear.dwMode = D3DFOG_LINEAR;
    linear.fStart = 10.0f;
    linear.fEnd = 500.0f;
    FogParams exp2;
    exp2.dwMode = D3DFOG_EXP2;
    exp2.fDensity = 0.25f;
    exp2.bRangeFog = true;
    // Keeps its default mode, which is expected to switch fog off.
    FogParams none;

    const FogCase cases[] = {
        {"linear",
         linear,
         {{D3DRS_FOGENABLE, TRUE},
          {D3DRS_FOGCOLOR, 0xFF336699},
          {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
          {D3DRS_FOGSTART, FloatBits(10.0f)},
          {D3DRS_FOGEND, FloatBits(500.0f)}},
         {D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE}},
        {"exp2 with range fog",
         exp2,
         {{D3DRS_FOGENABLE, TRUE},
          {D3DRS_FOGVERTEXMODE, D3DFOG_EXP2},
          {D3DRS_FOGDENSITY, FloatBits(0.25f)},
          {D3DRS_RANGEFOGENABLE, TRUE}},
         {D3DRS_FOGSTART}},
        // Range fog stays on: a record without it does not switch it off.
        {"none", none, {{D3DRS_FOGENABLE, FALSE}, {D3DRS_RANGEFOGENABLE, TRUE}}, {}},
    };
    // The order of the cases matters: they share one cache, and the last one expects the range fog
    // that the second switched on.
    for (const FogCase& c : cases)
    {
        std::map<DWORD, DWORD> before = {};
        // Read before Apply, as the values left by an earlier case are the ones to be kept.
        for (D3DRENDERSTATETYPE state : c.untouched)
            before[state] = m_pCache->GetRenderState(state);
        c.fog.Apply();
        for (const auto& entry : c.expected)
            EXPECT_EQ(entry.second, m_pCache->GetRenderState(entry.first)) << c.name << " state " << entry.first;
        for (D3DRENDERSTATETYPE state : c.untouched)
            EXPECT_EQ(before[state], m_pCache->GetRenderState(state)) << c.name << " state " << state;
    }
}

TEST_F(DXUtilTest, PointStraightAheadProjectsToTheViewportCentre)
{
    D3DXMATRIX view, projection;
    // The eye looks along +z, so the point (0, 0, 5) lies straight ahead at a distance of 15,
    // between the near plane at 1 and the far plane at 100.
    const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 4.0f / 3.0f, 1.0f, 100.0f);
    m_pCache->SetTransform(D3DTS_VIEW, &view);
    m_pCache->SetTransform(D3DTS_PROJECTION, &projection);
    const D3DXVECTOR3 centre = ProjectToScreen(D3DXVECTOR3(0, 0, 5));
    // The centre of a viewport of 800 x 600.
    EXPECT_FLOAT_EQ(400.0f, centre.x);
    EXPECT_FLOAT_EQ(300.0f, centre.y);
    const D3DXVECTOR3 above = ProjectToScreen(D3DXVECTOR3(0, 1, 0));
    // Screen y grows downwards while world y grows upwards, so the projection has to flip the
    // sign.
    EXPECT_LT(above.y, 300.0f); // up is towards the top of the screen
}

TEST_F(DXUtilTest, MissingTextureFileGivesNoneAndCountsNothing)
{
    const uint32_t before = m_pCache->m_dwLoadedTextureMemory;
    // A name that is not in the storage gives null, and the counter of loaded textures must stay
    // as it was.
    EXPECT_EQ(nullptr, LoadTextureFromStorage("no such picture.png", D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN));
    EXPECT_EQ(before, m_pCache->m_dwLoadedTextureMemory);
}

} // namespace
