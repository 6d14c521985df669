// The lens flares' maths and logic: the sun's screen place, the flare line,
// the turn, strength and alpha of the flares, the fade in and out, the tuning
// keys, the visibility query read a frame late, and a device without
// occlusion queries (on the fake device).
#include <cmath>
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "../Graphics/FakeDeviceTest.h"
#include "Scene/Camera.h"
#include "Scenery/LensFlareFade.h"
#include "Scenery/LensFlareGeometry.h"
#include "Scenery/LensFlareSunQuery.h"
#include "Scenery/LensFlaresSystem.h"
#include "Utils/TuningControl.h"

namespace
{
const float kPi = 3.14159265f;

// A global timer that moves only when the test says so.
class ManualTimer : public CTimer
{
public:
    double GetTime() override { return m_dTime; }
    double m_dTime = 100.0;
};

TEST(LensFlareGeometry, FlareAngleFollowsTheSunAroundTheCentre)
{
    // The angle from the negative x axis; above the centre (screen y smaller)
    // it is mirrored about a quarter turn, so a sun straight above and one
    // straight below turn the flares alike.
    const struct
    {
        float x, y, angle;
    } cases[] = {
        {100, 240, 0.0f},        // left of the centre
        {540, 240, kPi},         // right
        {320, 400, kPi / 2},     // below
        {320, 80, kPi / 2},      // above
        {220, 340, kPi / 4},     // down and left
        {220, 140, 3 * kPi / 4}, // up and left
        {420, 140, kPi / 4},     // up and right
        {420, 340, 3 * kPi / 4}, // down and right
        {320, 240, kPi / 2},     // at the centre: no direction, turned as x = 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.angle, ComputeFlareAngle(c.x, c.y, 320, 240), 1e-5f) << c.x << ", " << c.y;
}

TEST(LensFlareGeometry, FlaresLieOnTheLineFromTheSunThroughTheCentre)
{
    const D3DXVECTOR2 sun(100, 100), centre(320, 240);
    const D3DXVECTOR2 mirror(2 * centre.x - sun.x, 2 * centre.y - sun.y);
    const struct
    {
        float position, x, y;
    } cases[] = {
        {0.0f, 100, 100}, {1.0f, 540, 380}, {0.5f, 320, 240}, {-0.72f, 100 - 0.72f * 440, 100 - 0.72f * 280},
    };
    for (const auto& c : cases)
    {
        const D3DXVECTOR2 p = ComputeFlareCentre(sun, mirror, c.position);
        EXPECT_NEAR(c.x, p.x, 1e-3f) << c.position;
        EXPECT_NEAR(c.y, p.y, 1e-3f) << c.position;
    }
    // The sun at the centre: every flare sits on the sun.
    const D3DXVECTOR2 p = ComputeFlareCentre(centre, centre, 0.84f);
    EXPECT_FLOAT_EQ(320, p.x);
    EXPECT_FLOAT_EQ(240, p.y);
}

TEST(LensFlareGeometry, HideWeightAndFlareAlpha)
{
    const float d = 0.017453292f;
    const struct
    {
        float angle, min, max, weight;
    } weights[] = {
        {0.0f, 0, 0, 0.0f},       // shipped angles, looking straight at the sun
        {0.001f, 0, 0, 1.0f},     // shipped angles, any other view
        {2 * d, 3 * d, 10 * d, 0.0f}, {3 * d, 3 * d, 10 * d, 0.0f}, {6.5f * d, 3 * d, 10 * d, 0.5f},
        {10 * d, 3 * d, 10 * d, 1.0f}, {40 * d, 3 * d, 10 * d, 1.0f},
    };
    for (const auto& w : weights)
        EXPECT_NEAR(w.weight, ComputeHideWeight(w.angle, w.min, w.max), 1e-5f) << w.angle / d << " degrees";

    EXPECT_EQ(255, ComputeFlareAlpha(1.0f, 1.0f));
    EXPECT_EQ(255, ComputeFlareAlpha(1.0f, 3.0f)); // limited
    EXPECT_EQ(127, ComputeFlareAlpha(0.5f, 1.0f)); // truncated
    EXPECT_EQ(25, ComputeFlareAlpha(1.0f, 0.1f));
    EXPECT_EQ(0, ComputeFlareAlpha(-1.0f, 1.0f));
}

TEST(LensFlareGeometry, MatrixTranslationIsTheFourthRow)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, -2, 3);
    const D3DXVECTOR3 v = GetMatrixTranslation(m);
    EXPECT_EQ(D3DXVECTOR3(1, -2, 3), v);
}

// Runs the fade through a list of frames: (sun seen, seconds since the last
// frame, visibility expected).
struct FadeStep
{
    bool bSeen;
    double dAdvance;
    float fExpected;
};

void RunFade(LensFlareFade& fade, ManualTimer& timer, const std::vector<FadeStep>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        timer.m_dTime += steps[i].dAdvance;
        EXPECT_NEAR(steps[i].fExpected, fade.Update(steps[i].bSeen), 1e-4f) << "frame " << i;
    }
}

TEST(LensFlareFade, StartsAsTheSunIsThenFadesOverTheTunedTimes)
{
    ManualTimer timer;
    {
        LensFlareFade fade(&timer);
        fade.SetTimes(1.2f, 1.2f);
        // Seen from the start: fully shown at once. Hidden: the level holds for
        // the frame that notices, then falls over the hide time.
        RunFade(fade, timer,
                {{true, 0, 1.0f}, {true, 5, 1.0f}, {false, 0.1, 1.0f}, {false, 0.3, 0.75f}, {false, 0.6, 0.25f},
                 {false, 0.6, 0.0f}, {false, 1, 0.0f}});
        EXPECT_FALSE(fade.m_bFadingOut);
        // Seen again: it fades in from 0 over the show time.
        RunFade(fade, timer, {{true, 0.1, 0.0f}, {true, 0.6, 0.5f}, {true, 0.6, 1.0f}, {true, 0.1, 1.0f}});
        EXPECT_FALSE(fade.m_bFadingIn);
    }
    {
        LensFlareFade fade(&timer);
        fade.SetTimes(1.0f, 2.0f);
        // Hidden from the start: nothing at once.
        RunFade(fade, timer, {{false, 0, 0.0f}, {false, 1, 0.0f}});
    }
    {
        // Fade times of 0: each change lands on its end level at the next
        // frame, without dividing by zero.
        LensFlareFade fade(&timer);
        fade.SetTimes(0.0f, 0.0f);
        RunFade(fade, timer, {{true, 0, 1.0f}, {false, 0, 1.0f}, {false, 0, 0.0f}, {true, 0, 0.0f}, {true, 0, 1.0f},
                              {false, 0.1, 1.0f}, {true, 0, 1.0f}});
    }
}

TEST(LensFlareFade, TurningRoundHalfWayGoesOnFromTheLevelReached)
{
    ManualTimer timer;
    LensFlareFade fade(&timer);
    fade.SetTimes(1.0f, 2.0f); // hide 1 s, show 2 s
    // Half faded out, then the sun comes back: the fade-in starts at 0.5 (one
    // second of the two-second show time), not at 0.
    RunFade(fade, timer, {{true, 0, 1.0f}, {false, 0, 1.0f}, {false, 0.5, 0.5f}, {true, 0, 0.5f}, {true, 0.5, 0.75f},
                          {true, 0.5, 1.0f}});
    // Half faded in from nothing, then hidden: the fade-out goes on from 0.5.
    RunFade(fade, timer, {{false, 0, 1.0f}, {false, 1.0, 0.0f}, {true, 0, 0.0f}, {true, 1.0, 0.5f}, {false, 0, 0.5f},
                          {false, 0.25, 0.25f}, {false, 0.25, 0.0f}});
}

// A query that keeps a script of answers.
// An occlusion query whose answer the test sets. Counted like a real one: a
// query made on the heap lives until its last holder lets go of it, whatever
// the order in which the test's objects end (a sun query may still hold one
// when the test's frames are gone).
class ScriptedQuery : public IDirect3DQuery9
{
public:
    explicit ScriptedQuery(HRESULT hr, DWORD dwPixels = 0) : m_hr(hr), m_dwPixels(dwPixels) {}
    virtual ~ScriptedQuery() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    // Only for queries made with new; one on the stack is never released.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG nRefs = --m_nRefs;
        if (nRefs == 0)
            delete this;
        return nRefs;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    D3DQUERYTYPE STDMETHODCALLTYPE GetType() override { return D3DQUERYTYPE_OCCLUSION; }
    DWORD STDMETHODCALLTYPE GetDataSize() override { return sizeof(DWORD); }
    HRESULT STDMETHODCALLTYPE Issue(DWORD) override
    {
        ++m_nIssued;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetData(void* pData, DWORD dwSize, DWORD) override
    {
        ++m_nAsked;
        if (m_hr == S_OK && dwSize >= sizeof(DWORD))
            *static_cast<DWORD*>(pData) = m_dwPixels;
        return m_hr;
    }
    HRESULT m_hr;
    DWORD m_dwPixels;
    int m_nAsked = 0;
    int m_nIssued = 0;

private:
    ULONG m_nRefs = 1;
};

TEST(LensFlareQuery, AQueryThatNeverAnswersDoesNotHoldTheFrame)
{
    ScriptedQuery never(S_FALSE);
    DWORD dwPixels = 7;
    EXPECT_FALSE(LensFlaresSystem::ReadQueryResult(&never, 20, dwPixels));
    EXPECT_GT(never.m_nAsked, 1);
    EXPECT_EQ(7u, dwPixels);

    ScriptedQuery answers(S_OK, 12);
    EXPECT_TRUE(LensFlaresSystem::ReadQueryResult(&answers, 20, dwPixels));
    EXPECT_EQ(12u, dwPixels);

    ScriptedQuery lost(D3DERR_DEVICELOST, 12);
    EXPECT_TRUE(LensFlaresSystem::ReadQueryResult(&lost, 20, dwPixels));
    EXPECT_EQ(0u, dwPixels);
}

// The sun's count read a frame late, over scripted queries: each frame made
// by the test says what the query it makes answers, until the test changes it.
class SunQueryFrames
{
public:
    SunQueryFrames() = default;
    SunQueryFrames(const SunQueryFrames&) = delete;
    SunQueryFrames& operator=(const SunQueryFrames&) = delete;
    ~SunQueryFrames()
    {
        for (ScriptedQuery* pQuery : m_Queries)
            pQuery->Release();
    }

    // One frame; the answer the flares get.
    bool Step(LensFlareSunQuery& query, HRESULT hrFresh, DWORD dwPixels = 0)
    {
        m_nCreated = m_nDrawn = 0;
        bool bVisible = false;
        m_bStepped = query.Step(
            [&]() -> IDirect3DQuery9* {
                ++m_nCreated;
                // One reference for the sun query, as CreateQuery hands out,
                // and one the frames keep to look at it.
                ScriptedQuery* pQuery = new ScriptedQuery(hrFresh, dwPixels);
                pQuery->AddRef();
                m_Queries.push_back(pQuery);
                return pQuery;
            },
            [&] { ++m_nDrawn; }, bVisible);
        return bVisible;
    }
    ScriptedQuery& Last() { return *m_Queries.back(); }

    std::vector<ScriptedQuery*> m_Queries; // one reference each
    int m_nCreated = 0;
    int m_nDrawn = 0;
    bool m_bStepped = false;
};

TEST(LensFlareQuery, TheCountIsReadAFrameLateAndTheFirstIsWaitedFor)
{
    // The frames own the queries: they outlive the sun query, which lets go
    // of the one still out when it goes.
    SunQueryFrames frames;
    LensFlareSunQuery query;
    // The first frame waits for its own count: hidden at once.
    EXPECT_FALSE(frames.Step(query, S_OK, 0));
    EXPECT_TRUE(frames.m_bStepped);
    EXPECT_EQ(1, frames.m_nCreated);
    EXPECT_EQ(1, frames.m_nDrawn);
    EXPECT_EQ(2, frames.Last().m_nIssued); // begin and end round the point
    EXPECT_TRUE(query.HasAnswered());
    EXPECT_FALSE(query.IsCountOut());

    // Later counts are read the frame after, not waited for: the last answer
    // stands while one is out, and no second count is asked meanwhile.
    EXPECT_FALSE(frames.Step(query, S_FALSE, 9));
    EXPECT_EQ(1, frames.m_nCreated);
    EXPECT_TRUE(query.IsCountOut());
    ScriptedQuery& out = frames.Last();
    EXPECT_EQ(0, out.m_nAsked);
    EXPECT_FALSE(frames.Step(query, S_FALSE, 9));
    EXPECT_EQ(0, frames.m_nCreated);
    EXPECT_EQ(0, frames.m_nDrawn);
    EXPECT_EQ(1, out.m_nAsked);

    // It answers: the next frame takes it and counts again.
    out.m_hr = S_OK;
    EXPECT_TRUE(frames.Step(query, S_FALSE, 0));
    EXPECT_EQ(1, frames.m_nCreated);
    EXPECT_EQ(1, frames.m_nDrawn);

    // A lost device lets the count that is out go; the next frame asks anew
    // and keeps the answer it had.
    query.OnLostDevice();
    EXPECT_FALSE(query.IsCountOut());
    EXPECT_TRUE(frames.Step(query, S_FALSE, 0));
    EXPECT_EQ(1, frames.m_nCreated);

    // A lost device on the count's reading counts nothing.
    frames.Last().m_hr = D3DERR_DEVICELOST;
    EXPECT_FALSE(frames.Step(query, S_FALSE, 0));
}

TEST(LensFlareQuery, AFirstCountThatNeverAnswersIsWaitedForOnceAndTheSunCountsAsSeen)
{
    SunQueryFrames frames;
    LensFlareSunQuery query;
    query.m_dwFirstWaitMs = 20;
    const size_t nLogStart = g_Log.GetText().size();
    EXPECT_TRUE(frames.Step(query, S_FALSE));
    EXPECT_TRUE(frames.m_bStepped);
    ScriptedQuery& never = frames.Last();
    EXPECT_GT(never.m_nAsked, 1);
    const int nAskedFirst = never.m_nAsked;
    EXPECT_TRUE(frames.Step(query, S_FALSE));
    EXPECT_EQ(nAskedFirst + 1, never.m_nAsked);
    EXPECT_NE(std::string::npos, g_Log.GetText().find("did not answer in time", nLogStart));

    // No query at all: nothing is known.
    LensFlareSunQuery none;
    bool bVisible = false;
    EXPECT_FALSE(none.Step([]() -> IDirect3DQuery9* { return nullptr; }, [] {}, bVisible));
}

int Occurrences(const std::string& strText, const std::string& strPart)
{
    int n = 0;
    for (size_t at = strText.find(strPart); at != std::string::npos; at = strText.find(strPart, at + 1))
        ++n;
    return n;
}

class LensFlaresFakeDevice : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        m_pDevice->m_Viewport = D3DVIEWPORT9{0, 0, 640, 480, 0.0f, 1.0f};
        D3DXMatrixIdentity(&m_pCache->GetTransform(D3DTS_VIEW));
        D3DXMatrixPerspectiveFovLH(&m_pCache->GetTransform(D3DTS_PROJECTION), kPi / 4, 4.0f / 3.0f, 1.0f, 1000.0f);
    }

    static D3DXMATRIX SunAt(float x, float y, float z)
    {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return m;
    }
};

TEST_F(LensFlaresFakeDevice, SunProjectsToItsPixel)
{
    ScreenVertex v;
    ASSERT_TRUE(ProjectMatrixToScreen(m_pDevice, SunAt(0, 0, 500), v));
    EXPECT_FLOAT_EQ(320, v.x);
    EXPECT_FLOAT_EQ(240, v.y);
    EXPECT_NEAR(1.0f / 500, v.rhw, 1e-7f);
    EXPECT_GT(v.z, 0.99f);
    EXPECT_LE(v.z, 1.0f);

    // Up and to the right of the view: right of and above the centre.
    ASSERT_TRUE(ProjectMatrixToScreen(m_pDevice, SunAt(100, 100, 500), v));
    EXPECT_GT(v.x, 320);
    EXPECT_LT(v.y, 240);

    // Beyond the far plane: the depth is limited to the viewport's maximum.
    ASSERT_TRUE(ProjectMatrixToScreen(m_pDevice, SunAt(0, 0, 1e6f), v));
    EXPECT_FLOAT_EQ(1.0f, v.z);

    // Behind the eye.
    EXPECT_FALSE(ProjectMatrixToScreen(m_pDevice, SunAt(0, 0, -500), v));
    EXPECT_LT(v.rhw, 0.0f);
}

TEST_F(LensFlaresFakeDevice, TuningKeysDefaultsAndShippedValues)
{
    LensFlaresSystem flares(m_pDevice, SunAt(0, 0, 500));
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(i - 1, flares.AddFlare("Flare0" + std::to_string(i) + ".jpg", 256, i * 0.1f));
    {
        TuningControl tuning;
        flares.BindTuning(1.0f, "LensFlares.", tuning);
        EXPECT_FLOAT_EQ(1.0f, flares.m_Fade.m_fShowTime);
        EXPECT_FLOAT_EQ(1.0f, flares.m_Fade.m_fHideTime);
        EXPECT_NEAR(0.5f * 0.017453292f, flares.m_fHideAngleMin, 1e-7f);
        EXPECT_NEAR(7.0f * 0.017453292f, flares.m_fHideAngleMax, 1e-7f);
        EXPECT_EQ(200, flares.m_Flares[0]->m_nSize);
        EXPECT_FLOAT_EQ(0.1f, flares.m_Flares[0]->m_fPosition);
        EXPECT_FLOAT_EQ(0.9f, flares.m_Flares[8]->m_fPosition);
        EXPECT_FLOAT_EQ(1.0f, flares.m_Flares[8]->m_fAlpha);
        EXPECT_TRUE(tuning.HasKey("LensFlares.Flare08.Alpha"));
        EXPECT_FALSE(tuning.HasKey("LensFlares.Flare09.Alpha"));
        EXPECT_FALSE(flares.m_bShowDebugInfo);
    }
    {
        // The shipped values on a 720-line back buffer: half size.
        TuningControl tuning;
        *tuning.DefineValue("LensFlares.ShowTime", 0) = 1.2f;
        *tuning.DefineValue("LensFlares.HideTime", 0) = 1.5f;
        *tuning.DefineValue("LensFlares.HideAngleMin", 0) = 0.0f;
        *tuning.DefineValue("LensFlares.HideAngleMax", 0) = 0.0f;
        *tuning.DefineValue("LensFlares.Flare00.Size", 0) = 221.0f;
        *tuning.DefineValue("LensFlares.Flare00.Position", 0) = -0.72f;
        *tuning.DefineValue("LensFlares.Flare00.Alpha", 0) = 0.1f;
        flares.BindTuning(720.0f / 1440.0f, "LensFlares.", tuning);
        EXPECT_FLOAT_EQ(1.2f, flares.m_Fade.m_fShowTime);
        EXPECT_FLOAT_EQ(1.5f, flares.m_Fade.m_fHideTime);
        EXPECT_EQ(0.0f, flares.m_fHideAngleMin);
        EXPECT_EQ(0.0f, flares.m_fHideAngleMax);
        EXPECT_EQ(110, flares.m_Flares[0]->m_nSize);
        EXPECT_EQ(110u, flares.m_Flares[0]->m_pBillBoard->m_nSize);
        EXPECT_FLOAT_EQ(-0.72f, flares.m_Flares[0]->m_fPosition);
        EXPECT_FLOAT_EQ(0.1f, flares.m_Flares[0]->m_fAlpha);
        // A panel change reaches the flare at once.
        tuning.NotifyChange("LensFlares.Flare00.Size", 440.0f);
        EXPECT_EQ(220, flares.m_Flares[0]->m_nSize);
        tuning.NotifyChange("LensFlares.ShowDebugInfo", 1.0f);
        EXPECT_TRUE(flares.m_bShowDebugInfo);
    }
}

TEST_F(LensFlaresFakeDevice, WithoutOcclusionQueriesTheDepthTestAloneHidesTheFlares)
{
    m_pDevice->Refuse("CreateQuery", D3DERR_NOTAVAILABLE);
    Camera camera("Eye");
    ManualTimer timer;
    LensFlaresSystem flares(m_pDevice, SunAt(50, 30, 500), &timer);
    EXPECT_TRUE(flares.m_bDepthTestOnly);
    EXPECT_EQ(1, Occurrences(LogSinceStart(), "no occlusion queries"));
    flares.AddFlare("Flare01.jpg", 256, 0.1f);
    flares.AddFlare("Flare02.jpg", 256, 0.9f);
    TuningControl tuning;
    flares.BindTuning(1.0f, "LensFlares.", tuning);

    // The sun on screen: both flares drawn with the depth test on, at the
    // sun's depth.
    m_pDevice->ClearCalls();
    flares.Render(&camera);
    const std::vector<FakeCall> draws = CallsTo("DrawIndexedPrimitiveUP");
    ASSERT_EQ(2u, draws.size());
    for (const auto& pFlare : flares.m_Flares)
    {
        EXPECT_TRUE(pFlare->m_pBillBoard->m_bDepthTest);
        EXPECT_FLOAT_EQ(flares.m_SunVertex.z, pFlare->m_pBillBoard->m_Vertices[0].z);
    }
    EXPECT_GT(flares.m_SunVertex.z, 0.99f);

    // The sun behind the eye: nothing, once the fade is over.
    LensFlaresSystem behind(m_pDevice, SunAt(0, 0, -500), &timer);
    behind.AddFlare("Flare01.jpg", 256, 0.1f);
    behind.BindTuning(1.0f, "LensFlares.", tuning);
    m_pDevice->ClearCalls();
    behind.Render(&camera);
    EXPECT_EQ(0u, CallsTo("DrawIndexedPrimitiveUP").size());
    // The line is written once per system, not per frame.
    flares.Render(&camera);
    EXPECT_EQ(2, Occurrences(LogSinceStart(), "no occlusion queries"));
}
} // namespace
