// The real player under Wine, driven from outside as Windows and the
// settings program drive it: started in screensaver and test mode, sent
// keys, mouse messages and the reload message, taken over by a second
// instance, and checked through its log, the registry and its pictures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <shlobj.h>

#include "Audio/MusicPlayer.h"
#include "TestMusicTrack.h"
#include "Audio/SoundObject.h"
#include "D3DApplication/Screensaver/ProcessIdentity.h"
#include "Support/Pixels.h"
#include "Support/PlayerRunFixture.h"
#include "TestScreensaverApp.h"

namespace
{
const DWORD kStartMilliseconds = 60000;
const DWORD kEndMilliseconds = 20000;
// How long a message that must not end the run gets to prove it.
const DWORD kStillRunningMilliseconds = 1500;

class PlayerRunTest : public PlayerRunFixture
{
protected:
    // Starts the player and waits for its first frame, after which input
    // counts. Null when it did not get there.
    HWND StartToFirstFrame(PlayerProcess& player, const std::string& arguments = std::string())
    {
        if (!player.Start(arguments))
            return nullptr;
        if (!PlayerFiles::WaitForFileText(PlayerFiles::PlayerLogPath(), PlayerProcess::kFirstFrameLogLine,
                                          kStartMilliseconds))
            return nullptr;
        return player.WaitForWindow(kStartMilliseconds);
    }

    // Ends a player that is still running with a key, as a user would.
    static DWORD EndWithKey(PlayerProcess& player, HWND hWnd)
    {
        PostMessageA(hWnd, WM_KEYDOWN, 'X', 0);
        DWORD dwExitCode = 0xFFFFFFFF;
        EXPECT_TRUE(player.WaitForExit(kEndMilliseconds, dwExitCode));
        return dwExitCode;
    }
};

// Native Lua modules bind to the interpreter inside the player: its program
// file exports the Lua C API by name.
TEST(PlayerProgramFile, ExportsTheLuaCApi)
{
    HMODULE hPlayer = LoadLibraryExA(VELLUMAR_PLAYER_EXE, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(nullptr, hPlayer) << "error " << GetLastError();
    const char* names[] = {"lua_newstate", "lua_close", "lua_pushstring", "lua_pcall", "lua_gettop",
                           "luaL_newstate", "luaL_loadbuffer", "luaL_openlibs", "luaL_checklstring",
                           "luaopen_base", "luaopen_string", "luaJIT_setmode"};
    for (const char* pszName : names)
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(hPlayer, pszName))) << pszName;
    EXPECT_EQ(nullptr, reinterpret_cast<void*>(GetProcAddress(hPlayer, "lj_state_new")))
        << "the interpreter's insides stay private";
    FreeLibrary(hPlayer);
}

TEST_F(PlayerRunTest, ScreensaverStartsLogsItsRunAndEndsOnAKey)
{
    PlayerRegistry::DeleteKey(PlayerRegistry::kPlayerProductKey);
    PlayerProcess player;
    HWND hWnd = StartToFirstFrame(player);
    ASSERT_NE(hWnd, nullptr) << Log();

    char strTitle[256] = {};
    GetWindowTextA(hWnd, strTitle, sizeof(strTitle));
    EXPECT_EQ(std::string(strTitle).rfind("Vellumar 3D Screensaver", 0), 0u) << strTitle;

    EXPECT_EQ(EndWithKey(player, hWnd), 0u);
    const std::string log = Log();
    const char* kInOrder[] = {
        "Vellumar 3D Screensaver 1.1 (", "Build Hash: ", "Installation directory: ", "Reading m_Settings",
        "Warning: Can't load m_Settings!", "Setting graphics quality: 4", "Setting desktop resolution: ",
        "Using device: ", "Init sounds",
        "Total video memory used:", "Deleting resources...", "Delete m_pMainScene", "Releasing DirectSound",
        "Releasing managers", "Deleting resources completed", "FinalCleanup",
    };
    size_t position = 0;
    for (const char* pszLine : kInOrder)
    {
        const size_t found = log.find(pszLine, position);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << pszLine << "\n" << log;
        position = found;
    }
    EXPECT_EQ(log.find("Loading index:"), std::string::npos) << "the empty scene reports all its loading";
    std::string showFps;
    EXPECT_FALSE(PlayerRegistry::ReadText(PlayerRegistry::kPlayerProductKey, "ShowFPS", showFps))
        << "written without a toggle: " << showFps;
}

TEST_F(PlayerRunTest, KeysAndClicksEndTheRunUnlessBoundToACommand)
{
    struct Case
    {
        const char* pszName;
        const char* pszMakerSwitch; // set to "1" for the case, or none
        UINT message;
        WPARAM wParam;
        bool bEnds;
        const char* pszShowFpsAfter; // the registry value after the run, or none
    };
    const Case cases[] = {
        {"any other key", nullptr, WM_KEYDOWN, 'X', true, nullptr},
        {"left click", nullptr, WM_LBUTTONDOWN, MK_LBUTTON, true, nullptr},
        {"right click", nullptr, WM_RBUTTONDOWN, MK_RBUTTON, true, nullptr},
        {"middle click", nullptr, WM_MBUTTONDOWN, MK_MBUTTON, true, nullptr},
        {"F1 help", nullptr, WM_KEYDOWN, VK_F1, false, nullptr},
        {"M mute", nullptr, WM_KEYDOWN, 'M', false, nullptr},
        {"Print Screen", nullptr, WM_KEYDOWN, VK_SNAPSHOT, false, nullptr},
        {"F without the FPS display", nullptr, WM_KEYDOWN, 'F', true, nullptr},
        {"F with the FPS display", "EnableShowFPS", WM_KEYDOWN, 'F', false, "2: 1"},
        {"F9 without video recording", nullptr, WM_KEYDOWN, VK_F9, true, nullptr},
        {"F9 with video recording", "EnableVideoRecording", WM_KEYDOWN, VK_F9, false, nullptr},
        {"the system's close command", nullptr, WM_SYSCOMMAND, SC_CLOSE, false, nullptr},
        {"the system's screensaver command", nullptr, WM_SYSCOMMAND, SC_SCREENSAVE, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetUp();
        if (c.pszMakerSwitch != nullptr)
            PlayerRegistry::SetText(PlayerRegistry::kMakerKey, c.pszMakerSwitch, "1");
        PlayerProcess player;
        HWND hWnd = StartToFirstFrame(player);
        ASSERT_NE(hWnd, nullptr) << Log();

        PostMessageA(hWnd, c.message, c.wParam, 0);
        DWORD dwExitCode = 0xFFFFFFFF;
        const bool bEnded = player.WaitForExit(c.bEnds ? kEndMilliseconds : kStillRunningMilliseconds, dwExitCode);
        EXPECT_EQ(bEnded, c.bEnds);
        if (bEnded)
        {
            EXPECT_EQ(dwExitCode, 0u);
        }
        else
        {
            EXPECT_EQ(EndWithKey(player, hWnd), 0u);
        }

        std::string showFps;
        const bool bWritten = PlayerRegistry::ReadText(PlayerRegistry::kPlayerProductKey, "ShowFPS", showFps);
        EXPECT_EQ(bWritten, c.pszShowFpsAfter != nullptr) << showFps;
        if (bWritten && c.pszShowFpsAfter != nullptr)
        {
            EXPECT_EQ(showFps, c.pszShowFpsAfter);
        }
    }
}

TEST_F(PlayerRunTest, MouseMovesEndTheRunOnlyWhenTheSettingAllowsIt)
{
    struct Case
    {
        const char* pszName;
        const char* pszDisableOnMouseActivate; // registry text, or none for the default
        std::vector<POINTS> moves;
        bool bEnds;
    };
    const Case cases[] = {
        {"default: moves never end it", nullptr, {{10, 10}, {200, 300}, {5, 7}}, false},
        {"allowed: the first move only records", "2: 0", {{10, 10}}, false},
        {"allowed: the same place again", "2: 0", {{10, 10}, {10, 10}}, false},
        {"allowed: one pixel away", "2: 0", {{10, 10}, {11, 10}}, true},
        {"a text where a number belongs takes the default", "3: 1", {{10, 10}, {40, 40}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetUp();
        if (c.pszDisableOnMouseActivate != nullptr)
            PlayerRegistry::SetText(PlayerRegistry::kPlayerProductKey, "DisableOnMouseActivate",
                                    c.pszDisableOnMouseActivate);
        PlayerProcess player;
        HWND hWnd = StartToFirstFrame(player);
        ASSERT_NE(hWnd, nullptr) << Log();
        for (const POINTS& move : c.moves)
            PostMessageA(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(move.x, move.y));
        DWORD dwExitCode = 0xFFFFFFFF;
        EXPECT_EQ(player.WaitForExit(c.bEnds ? kEndMilliseconds : kStillRunningMilliseconds, dwExitCode), c.bEnds);
        if (player.IsRunning())
            EndWithKey(player, hWnd);
    }
}

TEST_F(PlayerRunTest, AnotherWindowComingToTheFrontEndsTheRun)
{
    PlayerProcess player;
    ASSERT_NE(StartToFirstFrame(player), nullptr) << Log();
    HWND hOther = CreateWindowExA(0, "STATIC", "Another program", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hOther, nullptr);
    SetForegroundWindow(hOther);
    DWORD dwExitCode = 0xFFFFFFFF;
    const DWORD dwStart = GetTickCount();
    bool bEnded = false;
    while (!(bEnded = player.WaitForExit(50, dwExitCode)) && GetTickCount() - dwStart < kEndMilliseconds)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    DestroyWindow(hOther);
    ASSERT_TRUE(bEnded);
    EXPECT_EQ(dwExitCode, 0u);
    EXPECT_NE(Log().find("WM_ACTIVATE received. New foreground window: Another program"), std::string::npos)
        << Log();
}

// Real key presses (not posted messages), so that the player sees the
// keyboard state: with Ctrl held, P is no command and ends the run.
TEST_F(PlayerRunTest, CtrlWithACommandKeyEndsTheRun)
{
    const struct
    {
        const char* pszName;
        bool bCtrl;
        bool bEnds;
    } cases[] = {{"P alone takes a screenshot", false, false}, {"Ctrl+P", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetUp();
        PlayerProcess player;
        HWND hWnd = StartToFirstFrame(player);
        ASSERT_NE(hWnd, nullptr) << Log();
        SetForegroundWindow(hWnd);
        std::vector<INPUT> inputs;
        auto key = [&inputs](WORD vk, bool bUp) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = vk;
            input.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        if (c.bCtrl)
            key(VK_LCONTROL, false);
        key('P', false);
        key('P', true);
        if (c.bCtrl)
            key(VK_LCONTROL, true);
        ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
        DWORD dwExitCode = 0xFFFFFFFF;
        EXPECT_EQ(player.WaitForExit(c.bEnds ? kEndMilliseconds : 3000, dwExitCode), c.bEnds);
        if (player.IsRunning())
            EndWithKey(player, hWnd);
    }
}

TEST_F(PlayerRunTest, ReloadMessageRereadsTheSettingsAtOnce)
{
    PlayerProcess player;
    HWND hWnd = StartToFirstFrame(player);
    ASSERT_NE(hWnd, nullptr) << Log();

    // The settings program saves, then announces it.
    PlayerRegistry::SetText(PlayerRegistry::kPlayerProductKey, "DisableOnMouseActivate", "2: 0");
    PostMessageA(hWnd, RegisterWindowMessageA("CorvantaReloadRegInfoMessage"), 0, 0);
    PostMessageA(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    PostMessageA(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(60, 20));
    DWORD dwExitCode = 0xFFFFFFFF;
    ASSERT_TRUE(player.WaitForExit(kEndMilliseconds, dwExitCode));
    EXPECT_EQ(dwExitCode, 0u);

    const std::string log = Log();
    const size_t firstFrame = log.find(PlayerProcess::kFirstFrameLogLine);
    EXPECT_NE(log.find("Reading m_Settings", firstFrame), std::string::npos) << log;
}

TEST_F(PlayerRunTest, SettingsKeyEndsTheRunAndStartsTheSettingsProgramByItsQuotedPath)
{
    char strSystem[MAX_PATH] = {};
    GetSystemDirectoryA(strSystem, MAX_PATH);
    const std::string settingsProgram = std::string(strSystem) + "\\Vellumar 3D Screensaver.scr";
    // What an unquoted path with blanks would start first.
    const std::string plantedProgram = std::string(strSystem) + "\\Vellumar.exe";
    DeleteFileA((std::string(strSystem) + "\\Vellumar_3D_Screensaver.scr").c_str());
    ASSERT_TRUE(CopyFileA(PlayerFiles::HelperPath().c_str(), settingsProgram.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(PlayerFiles::HelperPath().c_str(), plantedProgram.c_str(), FALSE));
    DeleteFileA((settingsProgram + ".cmdline").c_str());
    DeleteFileA((plantedProgram + ".cmdline").c_str());

    PlayerProcess player;
    HWND hWnd = StartToFirstFrame(player);
    ASSERT_NE(hWnd, nullptr) << Log();
    PostMessageA(hWnd, WM_KEYDOWN, 'S', 0);
    DWORD dwExitCode = 0xFFFFFFFF;
    EXPECT_TRUE(player.WaitForExit(kEndMilliseconds, dwExitCode));
    EXPECT_EQ(dwExitCode, 0u);

    EXPECT_EQ(PlayerFiles::ReadWholeFile(settingsProgram + ".cmdline"), "\"" + settingsProgram + "\"");
    EXPECT_EQ(GetFileAttributesA((plantedProgram + ".cmdline").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(Log().find("Opening settings window: " + settingsProgram + " ... succeeded"), std::string::npos)
        << Log();

    DeleteFileA(settingsProgram.c_str());
    DeleteFileA(plantedProgram.c_str());
    DeleteFileA((settingsProgram + ".cmdline").c_str());
}

TEST_F(PlayerRunTest, ScreenshotKeySavesThePictureIntoMyPictures)
{
    char strPictures[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, strPictures, CSIDL_MYPICTURES, TRUE));
    const std::string shot = std::string(strPictures) + "\\Vellumar Screenshot 01.jpg";
    DeleteFileA(shot.c_str());

    PlayerProcess player;
    HWND hWnd = StartToFirstFrame(player);
    ASSERT_NE(hWnd, nullptr) << Log();
    PostMessageA(hWnd, WM_KEYDOWN, 'P', 0);
    const DWORD dwStart = GetTickCount();
    while (GetFileAttributesA(shot.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - dwStart < 10000)
        Sleep(100);
    EXPECT_NE(GetFileAttributesA(shot.c_str()), INVALID_FILE_ATTRIBUTES) << Log();
    EXPECT_TRUE(player.IsRunning());
    EndWithKey(player, hWnd);
    DeleteFileA(shot.c_str());
}

TEST_F(PlayerRunTest, QuitEventOfTheModeEndsTheRunningInstance)
{
    PlayerProcess player;
    ASSERT_NE(StartToFirstFrame(player), nullptr) << Log();
    HANDLE hWallpaperQuit = OpenEventA(EVENT_MODIFY_STATE, FALSE, "Corvanta Animated Wallpaper event");
    EXPECT_EQ(hWallpaperQuit, nullptr) << "a screensaver makes only its own mode's objects";
    HANDLE hQuit = OpenEventA(EVENT_MODIFY_STATE, FALSE, "Corvanta Screensaver event");
    ASSERT_NE(hQuit, nullptr);
    SetEvent(hQuit);
    CloseHandle(hQuit);
    DWORD dwExitCode = 0xFFFFFFFF;
    ASSERT_TRUE(player.WaitForExit(kEndMilliseconds, dwExitCode));
    EXPECT_EQ(dwExitCode, 0u);
    EXPECT_NE(Log().find("Deleting resources completed"), std::string::npos);
}

TEST_F(PlayerRunTest, SecondScreensaverTakesOverFromTheRunningOne)
{
    PlayerProcess first;
    ASSERT_NE(StartToFirstFrame(first), nullptr) << Log();

    PlayerProcess second;
    ASSERT_TRUE(second.Start(std::string()));
    // The first one is told to quit; one whose shutdown takes longer than
    // the newcomer waits (hiding a window takes Wine two seconds without a
    // window manager) is ended.
    DWORD dwExitCode = 0xFFFFFFFF;
    ASSERT_TRUE(first.WaitForExit(kEndMilliseconds, dwExitCode));
    EXPECT_TRUE(dwExitCode == 0 || dwExitCode == 9) << dwExitCode;
    HWND hWnd = second.WaitForWindow(kStartMilliseconds);
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(PlayerFiles::WaitForFileText(PlayerFiles::PlayerLogPath(), PlayerProcess::kFirstFrameLogLine,
                                             kStartMilliseconds));
    EXPECT_EQ(EndWithKey(second, hWnd), 0u);
}

TEST_F(PlayerRunTest, HungScreensaverIsEndedButNotOtherProgramsNorTheOtherMode)
{
    // Another product whose file name ends the same way.
    const std::string otherProduct = PlayerFiles::CurrentFolder() + "\\Other Screensaver.exe";
    ASSERT_TRUE(CopyFileA(PlayerFiles::HelperPath().c_str(), otherProduct.c_str(), FALSE));
    PlayerProcess other;
    ASSERT_TRUE(other.Start("--wait", 0, otherProduct));
    // This program as the wallpaper: held before it runs, it is only an
    // instance of the other mode.
    PlayerProcess wallpaper;
    ASSERT_TRUE(wallpaper.Start("/w", CREATE_SUSPENDED));
    std::string wallpaperCommandLine;
    ASSERT_TRUE(ReadProcessCommandLine(wallpaper.GetHandle(), wallpaperCommandLine))
        << "the newcomer must be able to see the mode of this one";
    EXPECT_EQ(StripProgramPath(wallpaperCommandLine), " /w");

    PlayerProcess hung;
    ASSERT_NE(StartToFirstFrame(hung), nullptr) << Log();
    hung.Suspend();

    PlayerProcess newcomer;
    ASSERT_TRUE(newcomer.Start(std::string()));
    DWORD dwExitCode = 0;
    ASSERT_TRUE(hung.WaitForExit(kEndMilliseconds, dwExitCode));
    EXPECT_EQ(dwExitCode, 9u);
    HWND hWnd = newcomer.WaitForWindow(kStartMilliseconds);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_TRUE(other.IsRunning());
    EXPECT_TRUE(wallpaper.IsRunning());

    ASSERT_TRUE(PlayerFiles::WaitForFileText(PlayerFiles::PlayerLogPath(), PlayerProcess::kFirstFrameLogLine,
                                             kStartMilliseconds));
    EndWithKey(newcomer, hWnd);
    other.Kill();
    wallpaper.Kill();
    DeleteFileA(otherProduct.c_str());
}

// The named objects are shared by all of the maker's screensavers: a hung one
// of another product, installed elsewhere, is ended when it holds ours, but
// no program of another maker, none without a version resource, none of the
// maker's that is no screensaver and none in the other mode.
TEST_F(PlayerRunTest, HungScreensaverOfAnotherOfTheMakersProductsIsEndedButNoOtherProgram)
{
    const std::string makerHelper = PlayerFiles::FromBuildPath(VELLUMAR_MAKER_TEST_HELPER_EXE);
    const std::string otherMakerHelper = PlayerFiles::FromBuildPath(VELLUMAR_OTHER_MAKER_TEST_HELPER_EXE);
    const std::string folder = PlayerFiles::CurrentFolder() + "\\Another Install";
    CreateDirectoryA(folder.c_str(), nullptr);
    struct StandIn
    {
        std::string program; // copied as...
        const char* pszName;
        const char* pszArguments;
        bool bEnded;
    };
    const StandIn standIns[] = {
        {makerHelper, "Another Screensaver.exe", "--hold-mutex --wait", true},
        {makerHelper, "Another Tool.exe", "--wait", false},
        {makerHelper, "Another Wallpaper Screensaver.exe", "/w --wait", false},
        {otherMakerHelper, "Elsewhere Screensaver.exe", "--wait", false},
        {PlayerFiles::HelperPath(), "Unversioned Screensaver.exe", "--wait", false},
    };
    std::vector<std::unique_ptr<PlayerProcess>> processes;
    for (const StandIn& standIn : standIns)
    {
        const std::string path = folder + "\\" + standIn.pszName;
        ASSERT_TRUE(CopyFileA(standIn.program.c_str(), path.c_str(), FALSE)) << path;
        DeleteFileA((path + ".cmdline").c_str());
        processes.emplace_back(new PlayerProcess);
        ASSERT_TRUE(processes.back()->Start(standIn.pszArguments, 0, path)) << path;
        // The record is written once the stand-in holds what it is told to hold.
        ASSERT_TRUE(PlayerFiles::WaitForFileText(path + ".cmdline", "--wait", kStartMilliseconds)) << path;
    }

    PlayerProcess newcomer;
    ASSERT_TRUE(newcomer.Start(std::string()));
    HWND hWnd = newcomer.WaitForWindow(kStartMilliseconds);
    ASSERT_NE(hWnd, nullptr) << Log();
    for (size_t i = 0; i < processes.size(); ++i)
    {
        if (standIns[i].bEnded)
        {
            DWORD dwExitCode = 0;
            EXPECT_TRUE(processes[i]->WaitForExit(kEndMilliseconds, dwExitCode)) << standIns[i].pszName;
            EXPECT_EQ(dwExitCode, 9u) << standIns[i].pszName;
        }
        else
            EXPECT_TRUE(processes[i]->IsRunning()) << standIns[i].pszName << " must keep running";
    }

    ASSERT_TRUE(PlayerFiles::WaitForFileText(PlayerFiles::PlayerLogPath(), PlayerProcess::kFirstFrameLogLine,
                                             kStartMilliseconds));
    EndWithKey(newcomer, hWnd);
    for (size_t i = 0; i < processes.size(); ++i)
    {
        processes[i]->Kill();
        const std::string path = folder + "\\" + standIns[i].pszName;
        DeleteFileA(path.c_str());
        DeleteFileA((path + ".cmdline").c_str());
    }
    RemoveDirectoryA(folder.c_str());
}

// A wallpaper in this process, without window or device: its named objects
// and the pause protocol are all that is used.
TEST_F(PlayerRunTest, StartingScreensaverPausesTheWallpaperUntilItEnds)
{
    TestScreensaverApp wallpaper("/w");
    ASSERT_TRUE(wallpaper.m_bWallpaperMode);
    ASSERT_EQ(wallpaper.TakeSingleInstance(), S_OK);
    ASSERT_NE(wallpaper.m_hPauseEvent, nullptr);
    wallpaper.m_bActive = TRUE;
    wallpaper.m_Settings.GetNode("SoundsInWallpaper") = SettingsEntry(1);
    wallpaper.m_Settings.GetNode("MusicInWallpaper") = SettingsEntry(0);
    wallpaper.m_bSoundsReady = true;
    SoundObject sound;
    CMusicPlayer* pMusic = new CMusicPlayer();
    TestMusicTrack* pTrack = new TestMusicTrack();
    pMusic->AppendTrack(pTrack);
    wallpaper.m_pMusicPlayer = pMusic;

    auto pollUntil = [&wallpaper](const std::function<bool()>& done) {
        const DWORD dwStart = GetTickCount();
        while (!done() && GetTickCount() - dwStart < 30000)
        {
            wallpaper.PollEvents();
            Sleep(50);
        }
        return done();
    };

    PlayerProcess screensaver;
    HWND hWnd = StartToFirstFrame(screensaver);
    ASSERT_NE(hWnd, nullptr) << Log();
    ASSERT_TRUE(pollUntil([&]() { return !wallpaper.m_bActive; }));
    EXPECT_TRUE(wallpaper.m_bWallpaperPaused);
    EXPECT_TRUE(sound.m_bMuted) << "sounds in wallpaper mode are on: muted by the pause";
    EXPECT_FALSE(pTrack->m_bMuted) << "music in wallpaper mode is off: left alone";

    // Still paused while the screensaver runs.
    for (int i = 0; i < 30; ++i)
    {
        wallpaper.PollEvents();
        Sleep(50);
    }
    EXPECT_FALSE(wallpaper.m_bActive);

    EndWithKey(screensaver, hWnd);
    ASSERT_TRUE(pollUntil([&]() { return wallpaper.m_bActive != FALSE; }));
    EXPECT_FALSE(wallpaper.m_bWallpaperPaused);
    EXPECT_FALSE(sound.m_bMuted);
    EXPECT_FALSE(wallpaper.m_bSoundsMutedByPause);
}

TEST_F(PlayerRunTest, TestModePicturesShowTheLoadingScreenFadingIntoTheScene)
{
    DeleteFileA("logo.jpg");
    // The first frame: the first camera shot starts black, so the loading
    // screen covers it whole; four seconds in, past the shot's rise out of
    // black, the landscape is all there is.
    ASSERT_TRUE(RunTestMode("/TESTINGMODE=2,0,4"));

    const Pixels faded = LoadJpegPixels(PictureName(1));
    const Pixels scene = LoadJpegPixels(PictureName(2));
    ASSERT_FALSE(faded.Empty());
    ASSERT_FALSE(scene.Empty());
    const int w = faded.width;
    const int h = faded.height;

    // The picture fills the width (its height follows the screen's) and is
    // lifted to end at three quarters of the height: its moon, a round
    // light, lies in the upper right; under the picture's black ground edge
    // come the red percentage bar and the blue key help.
    const float scale = h / 1080.0f;
    const int left = static_cast<int>((w - static_cast<int>(1920 * scale)) * 0.5f);
    const int bottom = h * 450 / 600;
    const int top = bottom - static_cast<int>(1080 * scale);
    const int moonX = left + static_cast<int>(1480 * scale);
    const int moonY = top + static_cast<int>(450 * scale);
    auto bright = [](uint32_t c) { return Pixels::Red(c) > 90 && Pixels::Green(c) > 90 && Pixels::Blue(c) > 70; };
    auto red = [](uint32_t c) { return Pixels::Red(c) > 70 && Pixels::Green(c) < 40 && Pixels::Blue(c) < 40; };
    auto blue = [](uint32_t c) { return Pixels::Blue(c) > 35 && Pixels::Blue(c) > Pixels::Red(c) + 10; };
    EXPECT_TRUE(faded.AnyIn(moonX - 5, moonY - 5, moonX + 5, moonY + 5, bright));
    const int barY = h * 499 / 600;
    EXPECT_TRUE(faded.AnyIn(w * 340 / 800, barY - 3, w * 460 / 800, barY + 6, red));
    EXPECT_TRUE(faded.AnyIn(0, h * 640 / 768, w / 3, h * 730 / 768, blue));

    auto notBlack = [](uint32_t c) { return Pixels::Red(c) + Pixels::Green(c) + Pixels::Blue(c) > 60; };
    EXPECT_TRUE(scene.AnyIn(0, 0, w, h, notBlack)) << "the landscape shows once the fade is over";
    EXPECT_FALSE(scene.AnyIn(w * 340 / 800, barY - 3, w * 460 / 800, barY + 6, red) &&
                 scene.AnyIn(moonX - 5, moonY - 5, moonX + 5, moonY + 5, bright) &&
                 scene.AnyIn(0, h * 640 / 768, w / 3, h * 730 / 768, blue))
        << "the loading screen is gone once the fade is over";
}

TEST_F(PlayerRunTest, LogoFileInTheCurrentFolderReplacesTheBuiltInPicture)
{
    // A white picture a tenth of the reference size, made by the build.
    const std::string logo = PlayerFiles::CurrentFolder() + "\\logo.jpg";
    ASSERT_TRUE(CopyFileA(PlayerFiles::FromBuildPath(VELLUMAR_WHITE_LOGO).c_str(), logo.c_str(), FALSE));
    // The first frame: the first camera shot starts black, so the loading
    // picture covers it whole.
    const bool bRan = RunTestMode("/TESTINGMODE=1,0,1");
    DeleteFileA(logo.c_str());
    ASSERT_TRUE(bRan);

    const Pixels faded = LoadJpegPixels(PictureName(1));
    ASSERT_FALSE(faded.Empty());
    // Small enough to stay centred, and white.
    const int cx = faded.width / 2;
    const int cy = faded.height / 2;
    const uint32_t centre = faded.At(cx, cy);
    EXPECT_GT(Pixels::Red(centre), 200);
    EXPECT_GT(Pixels::Green(centre), 200);
    EXPECT_GT(Pixels::Blue(centre), 200);
    const int halfHeight = static_cast<int>(108 * faded.height / 1080.0f) / 2;
    EXPECT_LT(Pixels::Red(faded.At(cx, cy - halfHeight - 20)), 40) << "black around the small picture";
}

TEST_F(PlayerRunTest, FrameRateOverlayShowsWhenTheMakerAllowsIt)
{
    struct Case
    {
        const char* pszName;
        bool bEnableShowFps;
        bool bOverlay;
    };
    const Case cases[] = {
        {"allowed and switched on", true, true},
        {"switched on but not allowed", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetUp();
        if (c.bEnableShowFps)
            PlayerRegistry::SetText(PlayerRegistry::kMakerKey, "EnableShowFPS", "1");
        PlayerRegistry::SetText(PlayerRegistry::kPlayerProductKey, "ShowFPS", "2: 1");
        ASSERT_TRUE(RunTestMode("/TESTINGMODE=1,4,1"));
        const Pixels shot = LoadJpegPixels(PictureName(1));
        ASSERT_FALSE(shot.Empty());
        // The text in the logo colour (orange) at the top left, on black.
        auto orange = [](uint32_t c) {
            return Pixels::Red(c) > 150 && Pixels::Green(c) > 40 && Pixels::Green(c) < 140 && Pixels::Blue(c) < 70;
        };
        EXPECT_EQ(shot.AnyIn(0, 0, shot.width / 4, shot.height / 16, orange), c.bOverlay);
    }
}

// Settings a hand, a policy or a damaged disk put out of reach of the player
// (values past 32 bits, far below every range, an antialiasing level the
// device does not support) made device creation fail in every fall-back and
// the player end in its crash report. It runs its test mode with them and
// shows the scene.
TEST_F(PlayerRunTest, OutOfRangeSettingsStillShowTheScene)
{
    const char* const kEverySetting[] = {
        "EnableMultiMonitorMode", "ShowBlackScreens", "CurMonitor", "ShowFPS", "GammaControl",
        "DisableOnMouseActivate", "SoundsVolumePercentage", "MusicVolumePercentage", "DisableSound", "DisableMusic",
        "MonitorAspectRatio", "WidescreenMode", "HighQualityTextures", "GraphicsQuality", "UseDesktopRes",
        "UseDesktopRes0", "ModeWidth", "ModeWidth0", "ModeHeight", "ModeHeight0", "ModeFormat", "ModeFormat0",
        "AntialisingLevel", "EnableAntialiasing", "AntialiasingQualityLevel", "DisableMonitorSleep",
        "DisableAnisotropicFiltering", "SoundsInWallpaper", "MusicInWallpaper", "UsePlaylist",
    };
    const struct
    {
        const char* pszName;
        const char* pszSetting; // null: every setting
        const char* pszStored;
    } cases[] = {
        {"every setting past 32 bits", nullptr, "2: 99999999999"},
        {"every setting far below its range", nullptr, "2: -99999"},
        {"eight samples asked for", "AntialisingLevel", "2: 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        SetUp();
        if (c.pszSetting != nullptr)
        {
            PlayerRegistry::SetText(PlayerRegistry::kPlayerProductKey, c.pszSetting, c.pszStored);
        }
        else
        {
            for (const char* pszSetting : kEverySetting)
                PlayerRegistry::SetText(PlayerRegistry::kPlayerProductKey, pszSetting, c.pszStored);
        }
        ASSERT_TRUE(RunTestMode("/TESTINGMODE=1,4,1"));
        const std::string log = Log();
        EXPECT_EQ(log.find("Error in "), std::string::npos) << log;
        EXPECT_EQ(log.find("Can't CreateDevice"), std::string::npos) << log;
        const Pixels shot = LoadJpegPixels(PictureName(1));
        ASSERT_FALSE(shot.Empty()) << log;
        EXPECT_TRUE(shot.AnyIn(0, 0, shot.width, shot.height,
                               [](uint32_t p) { return Pixels::Red(p) + Pixels::Green(p) + Pixels::Blue(p) > 150; }))
            << "the scene is drawn";
    }
}

} // namespace
