// The player's own world under Wine: the real player in its test mode loads
// the packs it carries, names every loading step in its log and shows the
// landscape and the sky in its test-mode pictures, the sun set behind the
// land; its shots change through a black pause, fading out and in; a copy of
// it whose pack lacks one of the objects the scenery looks up, or any camera
// that makes a shot, still runs and says what is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include <d3dx9math.h>

#include "../../Effects/MemoryStorage.h"
#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Scenery/Cameras/CameraSelector.h"
#include "Scenery/Cameras/SceneCameras.h"
#include "Support/Pixels.h"
#include "Support/PlayerCopy.h"
#include "Support/PlayerRunFixture.h"
#include "Support/ScenePackEdits.h"
#include "Support/TuningText.h"
#include "Utils/Storage/MainStorage.h"
#include "Utils/Timer.h"
#include "Utils/Timers/GlobalDebugTimer.h"

namespace
{
// Two pictures: 10 s into the first shot (risen out of the splash), then
// 40 s later, inside the next shot (the packs' shots last 30 to 45 s), which
// comes from the next camera group.
const char kTestMode[] = "/TESTINGMODE=2,10,40";
const int kTestShots = 2;

using SceneRunTest = PlayerRunFixture;

// How much of a picture is neither black nor one flat colour.
struct PictureFacts
{
    double dMeanBrightness = 0.0;
    int nDistinctColours = 0;
};

PictureFacts Describe(const Pixels& picture)
{
    PictureFacts facts;
    std::set<uint32_t> colours;
    double dSum = 0.0;
    for (int y = 0; y < picture.height; y += 2)
    {
        for (int x = 0; x < picture.width; x += 2)
        {
            const uint32_t c = picture.At(x, y);
            dSum += (Pixels::Red(c) + Pixels::Green(c) + Pixels::Blue(c)) / 3.0;
            // Coarse colours: JPEG noise does not count as variety.
            colours.insert(c & 0xF0F0F0);
        }
    }
    const int nSamples = ((picture.height + 1) / 2) * ((picture.width + 1) / 2);
    facts.dMeanBrightness = nSamples > 0 ? dSum / nSamples : 0.0;
    facts.nDistinctColours = static_cast<int>(colours.size());
    return facts;
}

// Mean absolute difference of two pictures of the same size, 0..255.
double Difference(const Pixels& a, const Pixels& b)
{
    if (a.width != b.width || a.height != b.height || a.Empty())
        return 0.0;
    double dSum = 0.0;
    for (int y = 0; y < a.height; y += 2)
    {
        for (int x = 0; x < a.width; x += 2)
        {
            const uint32_t ca = a.At(x, y);
            const uint32_t cb = b.At(x, y);
            dSum += (std::abs(Pixels::Red(ca) - Pixels::Red(cb)) + std::abs(Pixels::Green(ca) - Pixels::Green(cb)) +
                     std::abs(Pixels::Blue(ca) - Pixels::Blue(cb))) / 3.0;
        }
    }
    return dSum / (((a.height + 1) / 2) * ((a.width + 1) / 2));
}

// The lines of the loading sequence, in their order.
const char* const kLoadingSteps[] = {
    "Loading scene...", "Init skybox", "Loading Skybox2048.sss", "Init backgrounds", "InitCameras", "Init sounds",
    "Init clouds", "Init starry sky", "Init sun", "Init lens flares", "Init glow", "Init falling star",
};

void ExpectLoadingStepsInOrder(const std::string& log)
{
    size_t position = 0;
    for (const char* pszLine : kLoadingSteps)
    {
        // A whole line: the time stamp before it, the line's end after it.
        const std::string line = std::string(" - ") + pszLine;
        size_t found = log.find(line, position);
        while (found != std::string::npos && found + line.size() < log.size() &&
               log[found + line.size()] != '\r' && log[found + line.size()] != '\n')
            found = log.find(line, found + 1);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << pszLine << "\n" << log;
        position = found;
    }
}
} // namespace

TEST_F(SceneRunTest, PlayerLoadsItsPacksAndItsPicturesShowTheWorld)
{
    if (!PlayerResources::CarriesItsPacks())
        GTEST_SKIP() << "the player carries no packs";
    ASSERT_TRUE(RunTestMode(kTestMode));
    const std::string log = Log();
    ExpectLoadingStepsInOrder(log);
    EXPECT_EQ(std::string::npos, log.find("FAILED to load scene file")) << log;
    EXPECT_EQ(std::string::npos, log.find("FAILED to parse scene file")) << log;
    EXPECT_EQ(std::string::npos, log.find("No object")) << log;
    EXPECT_EQ(std::string::npos, log.find("FAILED to match camera name")) << log;
    EXPECT_EQ(std::string::npos, log.find("Loading index:")) << "the loading total and the items loaded differ\n"
                                                            << log;

    std::vector<Pixels> pictures;
    for (int i = 1; i <= kTestShots; ++i)
    {
        pictures.push_back(LoadJpegPixels(PictureName(i)));
        ASSERT_FALSE(pictures.back().Empty()) << PictureName(i);
        const PictureFacts facts = Describe(pictures.back());
        EXPECT_GT(facts.dMeanBrightness, 20.0) << PictureName(i) << " is black";
        EXPECT_GT(facts.nDistinctColours, 30) << PictureName(i) << " is one flat colour";
    }
    for (size_t i = 1; i < pictures.size(); ++i)
        EXPECT_GT(Difference(pictures[i - 1], pictures[i]), 8.0) << "shots " << i << " and " << i + 1 << " alike";
}

namespace
{
// The pack without its geometry object of that name; empty when the pack
// does not parse or has no such object.
std::string PackWithoutObject(const std::string& pack, const std::string& objectName)
{
    ScenePack::Scene scene;
    if (!scene.ParseFromString(pack) || !ScenePackEdits::RemoveGeomObject(scene, objectName))
        return std::string();
    return scene.SerializeAsString();
}

// The pack with its cameras renamed out of the shot names ("Fixed" before
// each name), or without any camera; empty when it does not parse.
std::string PackWithCameras(const std::string& pack, bool bKeepRenamed)
{
    ScenePack::Scene scene;
    if (!scene.ParseFromString(pack))
        return std::string();
    if (!bKeepRenamed)
        scene.clear_camera();
    for (ScenePack::Camera& camera : *scene.mutable_camera())
        camera.mutable_object()->set_name("Fixed" + camera.object().name());
    return scene.SerializeAsString();
}

} // namespace

// Each case takes one looked-up object out of the pack that holds it.
TEST_F(SceneRunTest, PackWithoutANamedObjectStillRunsAndLogsWhatIsMissing)
{
    struct Case
    {
        const char* pszResource;
        const char* pszObject;
        const char* pszLogLine;
    };
    const Case cases[] = {
        {"PLANETS.SSS", "PLANET_Moon", "No object \"PLANET_Moon\""},
        {"VELLUMAR.SSS", "bb_Sun01", "No object \"bb_Sun01\""},
        {"VELLUMAR.SSS", "bb_SunGlare01", "No object \"bb_SunGlare01\""},
    };
    if (!PlayerResources::CarriesItsPacks())
        GTEST_SKIP() << "the player carries no packs";
    const PlayerCopy copy("PlayerWithTrimmedPack");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszObject);
        const std::string pack = PlayerResources::Read(c.pszResource);
        ASSERT_FALSE(pack.empty()) << "the player carries no " << c.pszResource;
        const std::string trimmed = PackWithoutObject(pack, c.pszObject);
        ASSERT_FALSE(trimmed.empty()) << c.pszResource << " holds no " << c.pszObject;
        ASSERT_TRUE(copy.Write({{c.pszResource, ProgramResources::kRawDataType, trimmed}}));

        ASSERT_TRUE(RunTestMode("/TESTINGMODE=1,8,1", copy.Path()));
        const std::string log = Log();
        ExpectLoadingStepsInOrder(log);
        EXPECT_NE(std::string::npos, log.find(c.pszLogLine)) << log;
        const Pixels picture = LoadJpegPixels(PictureName(1));
        ASSERT_FALSE(picture.Empty());
        EXPECT_GT(Describe(picture).dMeanBrightness, 20.0) << "the rest of the world is still drawn";
    }
}

// A pack whose cameras make no shot still runs: with cameras named outside
// the scheme the view stays on the scene's first camera, without any camera
// the frame is drawn from nowhere (black is fine); either way the log says so.
TEST_F(SceneRunTest, PackWithoutShotCamerasRunsWithAFixedView)
{
    struct Case
    {
        const char* pszWhat;
        bool bKeepRenamed;
        bool bLandscapeInView;
    };
    const Case cases[] = {
        {"cameras named outside the scheme", true, true},
        {"no camera at all", false, false},
    };
    if (!PlayerResources::CarriesItsPacks())
        GTEST_SKIP() << "the player carries no packs";
    const PlayerCopy copy("PlayerWithoutShots");
    const std::string pack = PlayerResources::Read(PlayerResources::kMainPack);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        const std::string changed = PackWithCameras(pack, c.bKeepRenamed);
        ASSERT_FALSE(changed.empty());
        ASSERT_TRUE(copy.Write({{PlayerResources::kMainPack, ProgramResources::kRawDataType, changed}}));

        ASSERT_TRUE(RunTestMode("/TESTINGMODE=1,3,1", copy.Path()));
        const std::string log = Log();
        ExpectLoadingStepsInOrder(log);
        EXPECT_NE(std::string::npos, log.find("No camera of the scene makes a shot")) << log;
        EXPECT_EQ(std::string::npos, log.find("Camera shot:")) << log;
        const Pixels picture = LoadJpegPixels(PictureName(1));
        ASSERT_FALSE(picture.Empty());
        if (c.bLandscapeInView)
        {
            EXPECT_GT(Describe(picture).dMeanBrightness, 20.0) << "the fixed view shows the world";
        }
    }
}

namespace
{
// A shot as the player's log names it: "Camera shot: <camera>, <seconds> s".
struct LoggedShot
{
    std::string camera;
    double dSeconds;
};

std::vector<LoggedShot> ShotsInLog(const std::string& log)
{
    static const char kPrefix[] = "Camera shot: ";
    std::vector<LoggedShot> shots;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find(kPrefix);
        const size_t comma = line.rfind(", ");
        if (at == std::string::npos || comma == std::string::npos || comma < at)
            continue;
        LoggedShot shot;
        shot.camera = line.substr(at + sizeof(kPrefix) - 1, comma - (at + sizeof(kPrefix) - 1));
        shot.dSeconds = std::atof(line.c_str() + comma + 2);
        shots.push_back(shot);
    }
    return shots;
}

} // namespace

// Between two shots the picture goes through black: it falls over the black
// time before a shot's end and rises out of black into the next shot. The
// first shot's length is what the player logs for it; pictures are taken
// every second from a few seconds before that shot's end to as many after
// it, with the shipped black time and, on a copy of the player, a longer one
// that spreads each fade over several pictures.
TEST_F(SceneRunTest, ShotsChangeThroughABlackPauseThatFadesOutAndIn)
{
    if (!PlayerResources::CarriesItsPacks())
        GTEST_SKIP() << "the player carries no packs";
    ASSERT_TRUE(RunTestMode("/TESTINGMODE=1,1,1"));
    const std::vector<LoggedShot> firstRun = ShotsInLog(Log());
    ASSERT_FALSE(firstRun.empty()) << "no shot in the log\n" << Log();
    const LoggedShot first = firstRun.front();
    const int nShotEnd = static_cast<int>(first.dSeconds);
    ASSERT_EQ(static_cast<double>(nShotEnd), first.dSeconds) << "the packs' shots last whole seconds";

    const PlayerCopy copy("PlayerWithLongFades");
    const std::string longFades =
        TuningText::WithValues(PlayerResources::Tuning(), {{"CameraSelector.BlackTime", "3.0"}});
    ASSERT_FALSE(longFades.empty()) << "the player's tuning has no black time";
    ASSERT_TRUE(copy.Write(PlayerResources::TuningReplacements(longFades)));

    struct Case
    {
        const char* pszWhat;
        std::string program;
        int nSide; // pictures on each side of the shot's end
    };
    const Case cases[] = {
        {"the shipped black time of 1 s", PlayerFiles::PlayerPath(), 1},
        {"a black time of 3 s", copy.Path(), 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_GT(nShotEnd, c.nSide) << first.camera;
        const int nPictures = 2 * c.nSide + 1;
        ASSERT_TRUE(RunTestMode("/TESTINGMODE=" + std::to_string(nPictures) + "," +
                                    std::to_string(nShotEnd - c.nSide) + ",1",
                                c.program));
        const std::vector<LoggedShot> shots = ShotsInLog(Log());
        ASSERT_GE(shots.size(), 2u) << "no shot change\n" << Log();
        EXPECT_EQ(first.camera, shots[0].camera) << "test-mode runs start alike";
        EXPECT_NE(shots[0].camera, shots[1].camera);

        std::vector<Pixels> pictures;
        std::vector<double> brightness;
        for (int i = 1; i <= nPictures; ++i)
        {
            pictures.push_back(LoadJpegPixels(PictureName(i)));
            ASSERT_FALSE(pictures.back().Empty()) << PictureName(i);
            brightness.push_back(Describe(pictures.back()).dMeanBrightness);
        }
        std::string seen;
        for (double b : brightness)
            seen += std::to_string(b) + " ";
        SCOPED_TRACE("mean brightness every second: " + seen);
        const int nMiddle = c.nSide;
        EXPECT_LT(brightness[nMiddle], 4.0) << "the pause between the shots is black";
        for (int i = 0; i < nMiddle; ++i)
            EXPECT_GT(brightness[i], brightness[i + 1]) << "darker toward the shot's end: " << i + 1;
        for (int i = nMiddle + 1; i < nPictures; ++i)
            EXPECT_GT(brightness[i], brightness[i - 1]) << "brighter into the next shot: " << i + 1;
        EXPECT_GT(brightness.front(), 20.0) << "the shot before its fade";
        EXPECT_GT(brightness.back(), 20.0) << "the next shot once risen";
        EXPECT_GT(Difference(pictures.front(), pictures.back()), 8.0) << "the next shot shows another view";
    }
}

namespace
{
// Where a point of the world falls in a picture taken through the camera;
// false when it is behind the camera or outside the picture's inner part.
bool ProjectIntoPicture(Camera& camera, const D3DXVECTOR3& world, int nWidth, int nHeight, int* pX, int* pY)
{
    camera.SetAspectRatio(static_cast<float>(nWidth) / static_cast<float>(nHeight));
    camera.UpdateViewMatrix();
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &camera.m_ViewMatrix, &camera.m_ProjectionMatrix);
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &world, &viewProjection);
    if (clip.w <= 0.0f)
        return false;
    const float x = clip.x / clip.w;
    const float y = clip.y / clip.w;
    if (std::fabs(x) > 0.9f || std::fabs(y) > 0.9f)
        return false;
    *pX = static_cast<int>((x + 1.0f) * 0.5f * nWidth);
    *pY = static_cast<int>((1.0f - y) * 0.5f * nHeight);
    return true;
}

// The brightest and the mean brightness of the square round a point.
void BrightnessAround(const Pixels& picture, int cx, int cy, int nRadius, double* pBrightest, double* pMean)
{
    double dSum = 0.0, dBrightest = 0.0;
    int nCount = 0;
    for (int y = std::max(0, cy - nRadius); y <= std::min(picture.height - 1, cy + nRadius); ++y)
    {
        for (int x = std::max(0, cx - nRadius); x <= std::min(picture.width - 1, cx + nRadius); ++x)
        {
            const uint32_t c = picture.At(x, y);
            const double b = (Pixels::Red(c) + Pixels::Green(c) + Pixels::Blue(c)) / 3.0;
            dSum += b;
            dBrightest = std::max(dBrightest, b);
            ++nCount;
        }
    }
    *pBrightest = dBrightest;
    *pMean = nCount > 0 ? dSum / nCount : 0.0;
}
} // namespace

// The land hides the sun where the shot's camera looks toward it, and the
// afterglow stands over the place. At the sky's dusk moment the sun billboard
// "bb_Sun01" stands below the horizon. The first shot (the one that looks
// toward the sunset) is pictured every few seconds; for each picture the
// camera's path is played here as the shot plays it, from the pack the
// player carries, up to the picture's moment, and the billboard is projected
// through it. Wherever it falls inside the picture, no sun's disc shows
// through the land there, and the sky straight above it is warm.
TEST_F(SceneRunTest, TheLandHidesTheSunBelowTheAfterglowWhereTheShotLooks)
{
    if (!PlayerResources::CarriesItsPacks())
        GTEST_SKIP() << "the player carries no packs";
    // Pictures over the whole first shot: a path may turn to the sun only
    // toward its end.
    const int kWarmUp = 4, kInterval = 5, kPictures = 7;
    ASSERT_TRUE(RunTestMode("/TESTINGMODE=" + std::to_string(kPictures) + "," + std::to_string(kWarmUp) + "," +
                            std::to_string(kInterval)));
    const std::vector<LoggedShot> shots = ShotsInLog(Log());
    ASSERT_FALSE(shots.empty()) << Log();
    ASSERT_GT(shots[0].dSeconds, kWarmUp + (kPictures - 1) * kInterval) << "the pictures fall into one shot";

    // The player's main pack, loaded here on a fake device.
    static MemoryStorage s_Packs; // the main storage keeps it to the end of the program
    s_Packs.Add("Vellumar.SSS", PlayerResources::Read(PlayerResources::kMainPack));
    Storage::GetMainStorage()->AddStorage(&s_Packs, true);
    // The test-mode clock, before any object takes its timer.
    g_TimerMode = 1;
    FakeDirect3DDevice9* pDevice = new FakeDirect3DDevice9();
    CDeviceStateCache::Instance()->SetDevice(pDevice);
    {
        Scene scene(pDevice);
        ASSERT_GT(scene.ParseScenePack("Vellumar.SSS"), 0);
        scene.LoadScenePack("Vellumar.SSS", nullptr);
        Object* pCameraObject = scene.FindObject(shots[0].camera);
        const Object* pSun = scene.FindObject("bb_Sun01");
        ASSERT_NE(pCameraObject, nullptr) << shots[0].camera;
        ASSERT_EQ(pCameraObject->GetType(), Object::kCamera);
        ASSERT_NE(pSun, nullptr);
        Camera& camera = *static_cast<Camera*>(pCameraObject);
        CameraName name;
        ASSERT_TRUE(ParseCameraName(camera.GetName(), &name));
        ASSERT_FALSE(name.bResume) << "a resuming camera starts at a random point of its path";

        // The shot as the player starts it, on the test-mode clock: each
        // picture shows the last frame drawn before it, one frame step before
        // its whole second.
        CGlobalDebugTimer* pClock = static_cast<CGlobalDebugTimer*>(GetGlobalTimer());
        pClock->SetTimeExact(0.0);
        CCameraSelector selector;
        selector.AddCamera(MakeCameraInfo(&camera, name));
        selector.StartWithGroup(name.nGroup);
        ASSERT_EQ(selector.Update(), &camera);
        camera.SetNearPlane(30.0f);
        camera.SetFarPlane(890000.0f);

        int nSunsSeen = 0;
        for (int i = 1; i <= kPictures; ++i)
        {
            const Pixels picture = LoadJpegPixels(PictureName(i));
            ASSERT_FALSE(picture.Empty()) << PictureName(i);
            pClock->SetTimeExact(kWarmUp + (i - 1) * kInterval - 0.04);
            scene.GetRootObject()->UpdateTree();
            int x = 0, y = 0;
            if (!ProjectIntoPicture(camera, *pSun->GetPosition(), picture.width, picture.height, &x, &y))
                continue;
            ++nSunsSeen;
            double dBrightest = 0.0, dMean = 0.0;
            // The sky pass draws the sun from the camera's place without its
            // height over the ground: a few pixels off the projected point.
            // Its disc's white core would be near 250 there.
            BrightnessAround(picture, x, y, picture.width / 40, &dBrightest, &dMean);
            EXPECT_LT(dBrightest, 230.0) << PictureName(i) << ": a sun's disc at " << x << "," << y;
            // The warmest pixel of the column above it: the afterglow's
            // orange over the ridge, red well over blue.
            int nWarmest = -255;
            for (int yAbove = std::min(y, picture.height - 1); yAbove >= 0; --yAbove)
            {
                const uint32_t c = picture.At(x, yAbove);
                nWarmest = std::max(nWarmest, static_cast<int>(Pixels::Red(c)) - static_cast<int>(Pixels::Blue(c)));
            }
            EXPECT_GT(nWarmest, 40) << PictureName(i) << ": no afterglow over the sun at " << x << "," << y;
        }
        EXPECT_GT(nSunsSeen, 0) << shots[0].camera << " never looks where the sun went down";
    }
    CDeviceStateCache::Instance()->SetDevice(nullptr);
    pDevice->Release();
}
