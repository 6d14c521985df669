// The camera shots: which scene cameras take part and how their names read,
// the order of the shots with the C library generator's draws, paths that
// restart or continue across shots, the fade over a shot, and the scenes
// that have nothing usable to rotate through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Fakes/FakeDirect3DDevice9.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Scenery/Cameras/CameraSelector.h"
#include "Scenery/Cameras/SceneCameras.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"
#include "Utils/Timers/GlobalDebugTimer.h"

namespace
{
// The tests drive the test-mode clock by hand; it is chosen before any timer
// exists.
struct TestModeClock
{
    TestModeClock() { g_TimerMode = 1; }
} g_TestModeClock;

void SetClock(double dSeconds)
{
    static_cast<CGlobalDebugTimer*>(GetGlobalTimer())->SetTimeExact(dSeconds);
}

// A camera whose path runs from 0 to the end time, its local X being the path
// time in milliseconds; no path at all with an end of 0.
Camera* MakeCamera(const std::string& strName, int nEndMs)
{
    ScenePack::Camera message;
    ScenePack::ObjectProperties* pObject = message.mutable_object();
    pObject->set_name(strName);
    pObject->set_animtimestart(0);
    pObject->set_animtimeend(nEndMs);
    if (nEndMs > 0)
    {
        for (int nTime : {0, nEndMs})
        {
            D3DXMATRIX m;
            D3DXMatrixTranslation(&m, static_cast<float>(nTime), 0.0f, 0.0f);
            ScenePack::MatrixFrame* pFrame = pObject->add_matrixframe();
            pFrame->set_time(nTime);
            const float* pValues = m;
            for (int k = 0; k < 16; ++k)
                pFrame->mutable_matrix()->add_values(pValues[k]);
        }
    }
    const float projection[16] = {1.5f, 0, 0, 0, 0, 2.0f, 0, 0, 0, 0, 1.001f, 1, 0, 0, -1.001f, 0};
    for (float v : projection)
        message.mutable_projectionmatrix()->add_values(v);
    return new Camera(message);
}

class CameraSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetClock(0.0);
        m_pDevice = new FakeDirect3DDevice9();
        m_pScene.reset(new Scene(m_pDevice));
    }
    void TearDown() override
    {
        m_pScene.reset();
        m_pDevice->Release();
    }

    Camera* Add(const std::string& strName, int nEndMs = 0)
    {
        Camera* pCamera = MakeCamera(strName, nEndMs);
        m_pScene->AddObject(pCamera);
        return pCamera;
    }
    size_t Fill(CCameraSelector& selector)
    {
        return AddSceneCameras(*m_pScene, CameraProjection{1.6f, 30.0f, 890000.0f}, selector);
    }
    // One frame at that time: the selector's update, then the scene's
    // animation.
    Camera* Frame(CCameraSelector& selector, double dSeconds)
    {
        SetClock(dSeconds);
        Camera* pCamera = selector.Update();
        m_pScene->GetRootObject()->UpdateTree();
        return pCamera;
    }
    static std::string NameOf(const Camera* pCamera) { return pCamera != nullptr ? pCamera->GetName() : "(none)"; }

    FakeDirect3DDevice9* m_pDevice = nullptr;
    std::unique_ptr<Scene> m_pScene;
};

std::string LogSince(size_t nMark)
{
    return g_Log.GetText().substr(nMark);
}
} // namespace

TEST(CameraNames, TheWholeNameMustReadGroupLengthAndOptionalPathTime)
{
    struct Case
    {
        const char* pszName;
        bool bMatches;
        int nGroup, nShot;
        bool bResume;
        int nPath;
    };
    const Case cases[] = {
        {"Camera01_65_01", true, 1, 65, false, 0},
        {"Camera03_65c240_01", true, 3, 65, true, 240},
        {"Camera7_10", true, 7, 10, false, 0},
        {"Camera02_30c", true, 2, 30, false, 0}, // "c" without a number is just the tail
        {"Camera12_5xc40", true, 12, 5, false, 0},
        {"Camera00_10", true, 0, 10, false, 0},      // read, refused by the selector
        {"Camera01_0_01", true, 1, 0, false, 0},     // likewise
        {"Camera01_99999999999", true, 1, 0, false, 0}, // too large: 0
        {"camera01_65_01", false},
        {"MyCamera01_65", false},
        {"Camera_65", false},
        {"Camera01", false},
        {"Camera01_", false},
        {"Camera01-65", false},
        {"CameraA1_65", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CameraName name;
        ASSERT_EQ(ParseCameraName(c.pszName, &name), c.bMatches);
        if (!c.bMatches)
            continue;
        EXPECT_EQ(name.nGroup, c.nGroup);
        EXPECT_EQ(name.nShotSeconds, c.nShot);
        EXPECT_EQ(name.bResume, c.bResume);
        EXPECT_EQ(name.nPathSeconds, c.nPath);
    }
}

TEST_F(CameraSelectorTest, MatchingCamerasJoinTheirGroupsTheOthersAreLogged)
{
    Camera* pPlain = Add("Camera01_10_01", 20000);
    Camera* pResuming = Add("Camera02_10c40_01", 20000);
    Camera* pOverview = Add("Overview", 20000);
    Add("Camera00_10_01", 20000);
    Add("Camera02_0_02", 20000);
    Add("Camera02_10c0_03", 20000);
    // Not a camera: never looked at.
    m_pScene->AddObject(new Object("Camera09_10_01"));

    const size_t nMark = g_Log.GetText().size();
    CCameraSelector selector;
    ASSERT_EQ(Fill(selector), 2u);
    const std::string log = LogSince(nMark);
    for (const char* pszLine : {"FAILED to match camera name: Overview\n", "Bad camera Camera00_10_01.\n",
                                "Bad camera Camera02_0_02.\n", "Bad camera Camera02_10c0_03.\n"})
        EXPECT_NE(log.find(pszLine), std::string::npos) << pszLine << " in\n" << log;
    EXPECT_EQ(log.find("Camera09"), std::string::npos);

    ASSERT_EQ(selector.GetGroup(0).GetCount(), 1u);
    ASSERT_EQ(selector.GetGroup(1).GetCount(), 1u);
    const TCameraInfo& plain = selector.GetGroup(0).GetEntry(0);
    EXPECT_EQ(plain.m_pCamera, pPlain);
    EXPECT_FLOAT_EQ(plain.m_fSpeed, 2.0f); // 20 s of path in a 10 s shot
    EXPECT_FLOAT_EQ(plain.m_fDuration, 10.0f);
    EXPECT_FALSE(plain.m_bResume);
    const TCameraInfo& resuming = selector.GetGroup(1).GetEntry(0);
    EXPECT_EQ(resuming.m_pCamera, pResuming);
    EXPECT_FLOAT_EQ(resuming.m_fSpeed, 0.5f); // 20 s of path over 40 s
    EXPECT_FLOAT_EQ(resuming.m_fDuration, 10.0f);
    EXPECT_TRUE(resuming.m_bResume);

    // Every camera gets the screen's shape and the planes, matched or not.
    for (Camera* pCamera : {pPlain, pResuming, pOverview})
    {
        EXPECT_FLOAT_EQ(pCamera->m_fAspectRatio, 1.6f);
        EXPECT_FLOAT_EQ(pCamera->m_fNearPlane, 30.0f);
        EXPECT_FLOAT_EQ(pCamera->m_fFarPlane, 890000.0f);
    }
}

// The pack's seven groups of three, group 3 resuming along a 240 s path.
// Without a seed (the screenshot test mode) the runtime's first draws are
// 41, 18467, 6334, ...: the start index is 41 % 10 = 1, so the first shot
// comes from group 3; each pick draws among the least shown of the group
// but the last, and a resuming camera's first shot draws its start point.
TEST_F(CameraSelectorTest, ShotsFollowTheRuntimesFirstDrawsAfterItsSeed)
{
    std::srand(1);
    EXPECT_EQ(std::rand(), 41);
    EXPECT_EQ(std::rand(), 18467);
    EXPECT_EQ(std::rand(), 6334);

    for (int g = 1; g <= 7; ++g)
    {
        for (int i = 1; i <= 3; ++i)
        {
            char szName[32];
            std::snprintf(szName, sizeof(szName), "Camera%02d_65%s_%02d", g, g == 3 ? "c240" : "", i);
            Add(szName, g == 3 ? 240000 : 65000);
        }
    }
    std::srand(1);
    CCameraSelector selector;
    EXPECT_EQ(selector.GetCurrentGroup(), 1);
    ASSERT_EQ(Fill(selector), 7u);
    selector.StartWithGroup(0); // not a group: the start index stays

    const char* const expected[] = {
        "Camera03_65c240_03", "Camera04_65_02", "Camera05_65_03",     "Camera06_65_02",
        "Camera07_65_01",     "Camera01_65_01", "Camera02_65_02",     "Camera03_65c240_01",
        "Camera04_65_03",     "Camera05_65_02", "Camera06_65_03",     "Camera07_65_03",
    };
    for (size_t n = 0; n < sizeof(expected) / sizeof(expected[0]); ++n)
    {
        SCOPED_TRACE(n);
        Camera* pCamera = Frame(selector, 65.0 * static_cast<double>(n));
        EXPECT_EQ(NameOf(pCamera), expected[n]);
        if (n == 0)
        {
            // The resuming camera's first shot starts at 6334 / 32767 of its path.
            EXPECT_NEAR(pCamera->m_LocalMatrix._41, 6334.0f / 32767.0f * 240000.0f, 1.0f);
        }
        // Within a shot the camera stays.
        EXPECT_EQ(Frame(selector, 65.0 * static_cast<double>(n) + 64.9), pCamera);
    }
}

TEST_F(CameraSelectorTest, AGroupNeverShowsOneCameraTwiceInARowAndShowsEachAsOften)
{
    for (const char* pszName : {"Camera01_10_01", "Camera01_10_02", "Camera01_10_03"})
        Add(pszName, 10000);
    for (unsigned nSeed : {1u, 7u, 12345u})
    {
        SCOPED_TRACE(nSeed);
        SetClock(0.0);
        std::srand(nSeed);
        CCameraSelector selector;
        Fill(selector);
        const CCameraSelector::CameraGroup& group = selector.GetGroup(0);
        Camera* pPrevious = nullptr;
        for (int nTurn = 1; nTurn <= 12; ++nTurn)
        {
            Camera* pCamera = Frame(selector, 10.0 * nTurn);
            EXPECT_NE(pCamera, pPrevious) << "turn " << nTurn;
            pPrevious = pCamera;
            if (nTurn % 3 == 0)
            {
                for (int i = 0; i < 3; ++i)
                {
                    EXPECT_EQ(group.GetEntry(i).m_nShown, nTurn / 3);
                    EXPECT_EQ(group.GetUseCount(i), nTurn / 3);
                }
            }
        }
    }
}

TEST_F(CameraSelectorTest, GroupsTakeTurnsFromTheInitialGroup)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<const char*> cameras;
        int nInitialGroup;
        std::vector<const char*> shots;
    };
    const Case cases[] = {
        {"initial group 3 of four",
         {"Camera01_10", "Camera02_10", "Camera03_10", "Camera04_10"},
         3,
         {"Camera03_10", "Camera04_10", "Camera01_10", "Camera02_10", "Camera03_10"}},
        {"two groups of one alternate", {"Camera01_10", "Camera02_10"}, 1,
         {"Camera01_10", "Camera02_10", "Camera01_10", "Camera02_10"}},
        {"a group of one shows its camera every turn", {"Camera01_10"}, 1, {"Camera01_10", "Camera01_10"}},
        {"initial group past the last: start index 1 + 1", {"Camera01_10", "Camera02_10", "Camera03_10"}, 4,
         {"Camera03_10", "Camera01_10"}},
        {"a gap in the numbers: no camera for the default 10 s", {"Camera01_10", "Camera03_10"}, 1,
         {"Camera01_10", "(none)", "Camera03_10", "Camera01_10"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // A fresh scene for each case.
        TearDown();
        SetUp();
        for (const char* pszName : c.cameras)
            Add(pszName, 10000);
        std::srand(1); // start index 41 % 10 = 1
        CCameraSelector selector;
        Fill(selector);
        selector.StartWithGroup(c.nInitialGroup);
        const size_t nMark = g_Log.GetText().size();
        for (size_t n = 0; n < c.shots.size(); ++n)
            EXPECT_EQ(NameOf(Frame(selector, 10.0 * static_cast<double>(n))), c.shots[n]) << "shot " << n;

        // Each shot's start is one line of the log: its camera and length.
        std::string expected, logged;
        for (const char* pszShot : c.shots)
            expected += std::string("Camera shot: ") + pszShot + ", 10 s\n";
        const std::string log = LogSince(nMark);
        for (size_t at = log.find("Camera shot: "); at != std::string::npos; at = log.find("Camera shot: ", at + 1))
            logged += log.substr(at, log.find('\n', at) + 1 - at);
        EXPECT_EQ(logged, expected);
    }
}

// A plain camera plays its whole path over every shot from the start; a
// resuming one is held while the other group shows and goes on from there.
TEST_F(CameraSelectorTest, PathsRestartOrContinueAcrossShots)
{
    Camera* pResuming = Add("Camera01_5c20_01", 20000); // 1 ms of path a millisecond
    Camera* pPlain = Add("Camera02_5_01", 10000);       // 2 ms of path a millisecond
    std::srand(1);
    CCameraSelector selector;
    Fill(selector);
    selector.StartWithGroup(1);

    ASSERT_EQ(Frame(selector, 0.0), pResuming);
    const float fStart = pResuming->m_LocalMatrix._41;
    // Draws: the start index (41), the pick in the group of one (18467), the
    // start point (6334).
    EXPECT_NEAR(fStart, 6334.0f / 32767.0f * 20000.0f, 1.0f);
    Frame(selector, 4.0);
    EXPECT_NEAR(pResuming->m_LocalMatrix._41, std::fmod(fStart + 4000.0f, 20000.0f), 1.0f);

    ASSERT_EQ(Frame(selector, 5.0), pPlain);
    EXPECT_NEAR(pPlain->m_LocalMatrix._41, 0.0f, 1.0f);
    Frame(selector, 7.5);
    EXPECT_NEAR(pPlain->m_LocalMatrix._41, 5000.0f, 1.0f);
    // Held where its shot ended.
    EXPECT_NEAR(pResuming->m_LocalMatrix._41, std::fmod(fStart + 5000.0f, 20000.0f), 1.0f);

    ASSERT_EQ(Frame(selector, 10.0), pResuming);
    Frame(selector, 12.5);
    EXPECT_NEAR(pResuming->m_LocalMatrix._41, std::fmod(fStart + 7500.0f, 20000.0f), 1.5f);

    ASSERT_EQ(Frame(selector, 15.0), pPlain);
    EXPECT_NEAR(pPlain->m_LocalMatrix._41, 0.0f, 1.0f);
}

TEST_F(CameraSelectorTest, EachShotRisesOutOfBlackAndFallsBackOverTheBlackTime)
{
    struct Case
    {
        float fBlackTime;
        double t;
        float fBrightness;
    };
    // A 10 s shot.
    const Case cases[] = {
        {1.0f, 0.0, 0.0f},   {1.0f, 0.25, 0.1464466f}, {1.0f, 0.5, 0.5f},  {1.0f, 1.0, 1.0f},
        {1.0f, 5.0, 1.0f},   {1.0f, 9.0, 1.0f},        {1.0f, 9.5, 0.5f},  {1.0f, 9.75, 0.1464466f},
        {1.0f, 10.0, 0.0f},  {2.5f, 1.25, 0.5f},       {2.5f, 8.75, 0.5f}, {0.0f, 0.0, 1.0f},
        {0.0f, 10.0, 1.0f},  {-1.0f, 0.0, 1.0f},
    };
    Add("Camera01_10_01", 10000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "black " << c.fBlackTime << " at " << c.t);
        SetClock(100.0);
        CCameraSelector selector;
        Fill(selector);
        selector.SetBlackTime(c.fBlackTime);
        ASSERT_NE(selector.Update(), nullptr);
        SetClock(100.0 + c.t);
        EXPECT_NEAR(selector.GetBrightness(), c.fBrightness, 1e-5f);
    }
}

// A scene whose cameras are all unusable keeps its own camera: one endless
// shot that rises out of the splash picture once, started on the first
// frame and never again.
TEST_F(CameraSelectorTest, WithoutUsableCamerasTheViewStaysAndRisesOnce)
{
    Camera* pFixed = Add("Camera00_10_01", 10000);
    Add("Camera01_0_01", 10000);
    m_pScene->SetCurrentCamera(pFixed);
    CCameraSelector selector;
    ASSERT_EQ(Fill(selector), 0u);
    const double times[] = {0.0, 0.5, 1.0, 30.0, 1000.0};
    const float brightness[] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f};
    for (size_t n = 0; n < 5; ++n)
    {
        SCOPED_TRACE(times[n]);
        EXPECT_EQ(Frame(selector, times[n]), nullptr);
        EXPECT_NEAR(selector.GetBrightness(), brightness[n], 1e-5f);
    }
    EXPECT_EQ(m_pScene->GetCurrentCamera(), pFixed);
}
