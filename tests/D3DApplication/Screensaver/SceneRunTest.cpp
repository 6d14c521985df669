// The player's own world under Wine: the real player in its test mode loads
// the packs it carries, names every loading step in its log and shows the
// landscape, sky and sun in its test-mode pictures; a copy of it whose pack
// lacks one of the objects the scenery looks up still runs and says what is
// missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "PlayerProcess.h"
#include "Scene/Scene.pb.h"
#include "Support/PlayerRegistry.h"
#include "Support/Pixels.h"

namespace
{
// Loading the packs under Wine's software renderer takes its time on a busy
// machine: bounds, not expectations.
const DWORD kRunMilliseconds = 300000;
// Two pictures: 10 s into the first shot (risen out of the splash), then
// 40 s later, inside the next shot (the packs' shots last 30 to 45 s), which
// comes from the next camera group.
const char kTestMode[] = "/TESTINGMODE=2,10,40";
const int kTestShots = 2;

class SceneRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlayerRegistry::ClearMakerSwitches();
        PlayerRegistry::DeleteKey(PlayerRegistry::kPlayerProductKey);
        PlayerRegistry::SetReportedToday(PlayerRegistry::kPlayerProductKey);
        PlayerRegistry::LogIntoCurrentFolder();
        DeleteFileA(PlayerFiles::PlayerLogPath().c_str());
        DeletePictures();
    }

    void TearDown() override
    {
        DeletePictures();
        PlayerRegistry::ClearMakerSwitches();
    }

    static std::string PictureName(int nShot)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Vellumar%02d.jpg", nShot);
        return szName;
    }

    static void DeletePictures()
    {
        for (int i = 1; i <= 9; ++i)
            DeleteFileA(PictureName(i).c_str());
    }

    std::string Log() const { return PlayerFiles::ReadWholeFile(PlayerFiles::PlayerLogPath()); }

    // Runs a player program in the test mode to its end; false when it did
    // not end in time or ended with a failure.
    bool RunTestMode(const std::string& arguments, const std::string& program = std::string())
    {
        PlayerProcess player;
        if (!player.Start(arguments, 0, program))
            return false;
        DWORD dwExitCode = 0xFFFFFFFF;
        const bool bEnded = player.WaitForExit(kRunMilliseconds, dwExitCode);
        EXPECT_TRUE(bEnded) << Log();
        EXPECT_EQ(0u, dwExitCode) << Log();
        return bEnded && dwExitCode == 0;
    }
};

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

std::string ReadProgramResource(const std::string& program, const char* pszName);

// The packs are made by the build; a build without them has nothing to show.
bool PlayerCarriesItsPacks()
{
    for (const char* pszPack : {"VELLUMAR.SSS", "SPACE.SSS", "PLANETS.SSS", "SKYBOX2048.SSS"})
    {
        if (ReadProgramResource(PlayerFiles::PlayerPath(), pszPack).empty())
            return false;
    }
    return true;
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
    if (!PlayerCarriesItsPacks())
        GTEST_SKIP() << "the player carries no packs";
    ASSERT_TRUE(RunTestMode(kTestMode));
    const std::string log = Log();
    ExpectLoadingStepsInOrder(log);
    EXPECT_EQ(std::string::npos, log.find("FAILED to load scene file")) << log;
    EXPECT_EQ(std::string::npos, log.find("FAILED to parse scene file")) << log;
    EXPECT_EQ(std::string::npos, log.find("No object")) << log;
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
// The bytes of one RCDATA resource of a program file; empty when it has none.
std::string ReadProgramResource(const std::string& program, const char* pszName)
{
    std::string bytes;
    HMODULE hModule = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule == nullptr)
        return bytes;
    if (HRSRC hResource = FindResourceA(hModule, pszName, MAKEINTRESOURCEA(10)))
    {
        HGLOBAL hData = LoadResource(hModule, hResource);
        const void* pData = hData != nullptr ? LockResource(hData) : nullptr;
        if (pData != nullptr)
            bytes.assign(static_cast<const char*>(pData), SizeofResource(hModule, hResource));
    }
    FreeLibrary(hModule);
    return bytes;
}

BOOL CALLBACK RememberLanguage(HMODULE, LPCSTR, LPCSTR, WORD wLanguage, LONG_PTR lParam)
{
    *reinterpret_cast<WORD*>(lParam) = wLanguage;
    return FALSE;
}

WORD ResourceLanguage(const std::string& program, const char* pszName)
{
    WORD wLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    if (HMODULE hModule = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE))
    {
        EnumResourceLanguagesA(hModule, MAKEINTRESOURCEA(10), pszName, RememberLanguage,
                               reinterpret_cast<LONG_PTR>(&wLanguage));
        FreeLibrary(hModule);
    }
    return wLanguage;
}

// The pack without its geometry object of that name; empty when the pack
// does not parse or has no such object.
std::string PackWithoutObject(const std::string& pack, const std::string& objectName)
{
    ScenePack::Scene scene;
    if (!scene.ParseFromString(pack))
        return std::string();
    auto* pObjects = scene.mutable_geomobject();
    int nFound = -1;
    for (int i = 0; i < pObjects->size() && nFound < 0; ++i)
    {
        if (pObjects->Get(i).object().name() == objectName)
            nFound = i;
    }
    if (nFound < 0)
        return std::string();
    // Moved to the end keeping the others' order, then dropped.
    for (int i = nFound; i + 1 < pObjects->size(); ++i)
        pObjects->SwapElements(i, i + 1);
    pObjects->RemoveLast();
    return scene.SerializeAsString();
}

// A copy of the player in a folder of its own whose pack resource is replaced.
bool WritePlayerWithPack(const std::string& copy, const char* pszResource, const std::string& pack)
{
    const std::string player = PlayerFiles::PlayerPath();
    const WORD wLanguage = ResourceLanguage(player, pszResource);
    if (!CopyFileA(player.c_str(), copy.c_str(), FALSE))
        return false;
    HANDLE hUpdate = BeginUpdateResourceA(copy.c_str(), FALSE);
    if (hUpdate == nullptr)
        return false;
    const bool bUpdated = UpdateResourceA(hUpdate, MAKEINTRESOURCEA(10), pszResource, wLanguage,
                                          const_cast<char*>(pack.data()), static_cast<DWORD>(pack.size())) != FALSE;
    return EndUpdateResourceA(hUpdate, !bUpdated) != FALSE && bUpdated;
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
    };
    const std::string folder = PlayerFiles::CurrentFolder() + "\\PlayerWithTrimmedPack";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string copy = folder + "\\Vellumar 3D Screensaver.exe";
    if (!PlayerCarriesItsPacks())
        GTEST_SKIP() << "the player carries no packs";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszObject);
        const std::string pack = ReadProgramResource(PlayerFiles::PlayerPath(), c.pszResource);
        ASSERT_FALSE(pack.empty()) << "the player carries no " << c.pszResource;
        const std::string trimmed = PackWithoutObject(pack, c.pszObject);
        ASSERT_FALSE(trimmed.empty()) << c.pszResource << " holds no " << c.pszObject;
        ASSERT_TRUE(WritePlayerWithPack(copy, c.pszResource, trimmed));

        DeleteFileA(PlayerFiles::PlayerLogPath().c_str());
        DeletePictures();
        ASSERT_TRUE(RunTestMode("/TESTINGMODE=1,8,1", copy));
        const std::string log = Log();
        ExpectLoadingStepsInOrder(log);
        EXPECT_NE(std::string::npos, log.find(c.pszLogLine)) << log;
        const Pixels picture = LoadJpegPixels(PictureName(1));
        ASSERT_FALSE(picture.Empty());
        EXPECT_GT(Describe(picture).dMeanBrightness, 20.0) << "the rest of the world is still drawn";
    }
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(folder.c_str());
}
