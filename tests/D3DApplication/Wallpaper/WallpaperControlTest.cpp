// Starting and stopping the wallpaper through a stand-in application: the
// window behind the icons, the overlay's desktop settings and composition,
// the sounds and music that a stop mutes, the tray messages, and the watch
// on the user's desktop wallpaper.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <windows.h>

#include "D3DApplication/Wallpaper/DesktopComposition.h"
#include "D3DApplication/Wallpaper/DesktopWallpaperBackup.h"
#include "D3DApplication/Wallpaper/DesktopWallpaperWatch.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "D3DApplication/Wallpaper/TrayIcon.h"
#include "D3DApplication/Wallpaper/WallpaperControl.h"
#include "DesktopSettingsFixture.h"
#include "StandInDwmState.h"
#include "Utils/Registry.h"

namespace
{
// The stand-in window manager beside the copies of the player answers for
// this process too, so that the composition switch can be seen: once loaded
// from there, it is the library the process finds by name.
bool UseStandInDwm()
{
    // Swaps the test's file name for the library's place: C:\t\Tests.exe becomes
    // C:\t\composited\dwmapi.dll.
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string path = module;
    path = path.substr(0, path.find_last_of('\\')) + "\\composited\\dwmapi.dll";
    // The handle is not kept or freed, so the library stays loaded for the rest of the process.
    return LoadLibraryA(path.c_str()) != nullptr;
}
const bool g_bStandInDwm = UseStandInDwm();

// The application as WallpaperControl sees it. Tests set the public fields to choose the situation
// and read them afterwards to see what the control did; the defaults are a running wallpaper
// behind the icons with sounds and music on.
class FakeHost : public WallpaperHost
{
public:
    FakeHost()
    {
        // Created visible, so a hidden window later means that a stop has run.
        m_hWnd = CreateWindowA("Static", "wallpaper", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                               nullptr);
    }
    ~FakeHost() override { DestroyWindow(m_hWnd); }

    bool IsWallpaperActive() override { return bActive; }
    void SetWallpaperActive(bool b) override { bActive = b; }
    void CloseWallpaper() override { ++nCloses; }
    void StartNewPlayer() override { ++nNewPlayers; }
    HWND GetWallpaperWindow() override { return m_hWnd; }
    bool IsBehindIcons() override { return bBehindIcons; }
    RenderToDesktop* GetRenderToDesktop() override { return pDesktop; }
    bool HasDisplaySizeChanged() override { return bDisplaySizeChanged; }
    void RebaseTimer() override { ++nRebases; }
    bool AreSoundsReady() override { return bSoundsReady; }
    bool AreWallpaperSoundsOn() override { return bSoundsOn; }
    // Flips instead of setting, as the interface asks for a toggle: one call too many from the
    // control leaves the sounds in the wrong state and shows up in the tests.
    void ToggleMuteAllSounds() override { bSoundsMuted = !bSoundsMuted; }
    bool HasMusicPlayer() override { return bMusicPlayer; }
    bool IsWallpaperMusicOn() override { return bMusicOn; }
    void ToggleMusicMute() override { bMusicMuted = !bMusicMuted; }
    // Hands out a reference, so the control writes its mark straight into the field the tests
    // read; the same goes for the music below.
    bool& SoundsMutedByWallpaper() override { return bSoundsMutedByWallpaper; }
    bool& MusicMutedByWallpaper() override { return bMusicMutedByWallpaper; }
    bool IsAutorunWanted() override { return false; }
    std::string TranslateText(const std::string& text) override { return text; }
    std::string GetWallpaperName() override { return "Test Wallpaper"; }

    HWND m_hWnd;
    bool bActive = true;
    bool bBehindIcons = true;
    // Not owned. It stays null for the window behind the icons and is set by the overlay test,
    // whose desktop outlives the host.
    RenderToDesktop* pDesktop = nullptr;
    int nCloses = 0;
    int nNewPlayers = 0;
    bool bDisplaySizeChanged = false;
    int nRebases = 0;
    bool bSoundsReady = true, bSoundsOn = true, bSoundsMuted = false, bSoundsMutedByWallpaper = false;
    bool bMusicPlayer = true, bMusicOn = true, bMusicMuted = false, bMusicMutedByWallpaper = false;
};

// Records what the overlay was asked to do.
class RecordingRenderer : public DesktopRenderer
{
public:
    HRESULT UpdateFrame(const void*, int) override { return S_OK; }
    HRESULT ShowOverlay(COLORREF colorKey) override
    {
        // Keeps each key in order, so a test can tell how often the overlay was shown as well as
        // with which colour.
        shownKeys.push_back(colorKey);
        return S_OK;
    }
    bool IsInitialized() const override { return true; }
    void SetFastConversion(bool) override {}
    std::vector<COLORREF> shownKeys;
};

// Composition on, as the stand-in window manager reports it when asked.
class WallpaperControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_bStandInDwm);
        m_Dwm.Reset(false);
        ASSERT_FALSE(IsDesktopCompositionEnabled());
        m_Dwm.Reset(true);
        ASSERT_TRUE(IsDesktopCompositionEnabled()) << "the stand-in window manager answers";
    }
    void TearDown() override { m_Dwm.Clear(); }
    StandInDwmState m_Dwm;
};

TEST_F(WallpaperControlTest, StopHidesTheWindowBehindTheIconsAndStartShowsIt)
{
    FakeHost host;
    WallpaperControl control(host);
    ASSERT_TRUE(IsWindowVisible(host.m_hWnd));
    // Stopping hides the window but keeps it, so the same player can carry on at the start without
    // being closed or replaced.
    control.StopWallpaper();
    EXPECT_FALSE(host.bActive);
    EXPECT_FALSE(IsWindowVisible(host.m_hWnd));

    control.StartWallpaper();
    EXPECT_TRUE(host.bActive);
    EXPECT_EQ(host.nRebases, 1) << "the stopped time does not count";
    EXPECT_TRUE(IsWindowVisible(host.m_hWnd));
    EXPECT_EQ(host.nCloses, 0);
    EXPECT_EQ(host.nNewPlayers, 0);
    // The record of composition switches is still empty after both a stop and a start; only the
    // overlay path is expected to switch it.
    EXPECT_EQ(m_Dwm.SwitchCalls(), "") << "composition is not the window's business";
}

TEST_F(WallpaperControlTest, StartRestartsThePlayerWhenTheDesktopNoLongerFits)
{
    // Each case changes one condition and leaves the other as it was, so either one alone must be
    // enough to replace the player.
    struct Case
    {
        const char* name;
        bool bDisplaySizeChanged;
        bool bCompositionAtStart;
    };
    const Case cases[] = {
        {"resolution changed while stopped", true, true},
        {"composition switched off under the window behind the icons", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeHost host;
        WallpaperControl control(host);
        control.StopWallpaper();
        // Both changes are made after the stop, since it is the start that has to notice them.
        host.bDisplaySizeChanged = c.bDisplaySizeChanged;
        m_Dwm.SetComposition(c.bCompositionAtStart);

        control.StartWallpaper();
        // This player gives way to a new one: it is closed once, stays inactive and hidden, and
        // its timer is not rebased because it does not go on.
        EXPECT_EQ(host.nNewPlayers, 1);
        EXPECT_EQ(host.nCloses, 1);
        EXPECT_FALSE(host.bActive);
        EXPECT_EQ(host.nRebases, 0);
        EXPECT_FALSE(IsWindowVisible(host.m_hWnd));
        EXPECT_FALSE(host.bSoundsMuted) << "what the stop muted is unmuted all the same";
    }
}

TEST_F(WallpaperControlTest, StartUnmutesExactlyWhatStopMuted)
{
    // The first four flags are the situation, the last two what the stop should mute. Sounds are
    // muted only if they are both loaded and switched on, and music only if there is a player and
    // it is switched on.
    struct Case
    {
        const char* name;
        bool bSoundsReady, bSoundsOn, bMusicPlayer, bMusicOn;
        bool bSoundsMutedWhileStopped, bMusicMutedWhileStopped;
    };
    const Case cases[] = {
        {"both on", true, true, true, true, true, true},
        {"sounds switched off", true, false, true, true, false, true},
        {"music switched off", true, true, true, false, true, false},
        {"no sounds loaded, no music player", false, true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.bSoundsReady = c.bSoundsReady;
        host.bSoundsOn = c.bSoundsOn;
        host.bMusicPlayer = c.bMusicPlayer;
        host.bMusicOn = c.bMusicOn;
        WallpaperControl control(host);

        control.StopWallpaper();
        EXPECT_EQ(host.bSoundsMuted, c.bSoundsMutedWhileStopped);
        EXPECT_EQ(host.bMusicMuted, c.bMusicMutedWhileStopped);
        // The marks must match what was really muted, because the start goes by them.
        EXPECT_EQ(host.bSoundsMutedByWallpaper, c.bSoundsMutedWhileStopped);
        EXPECT_EQ(host.bMusicMutedByWallpaper, c.bMusicMutedWhileStopped);

        // Since muting is a toggle, unmuting something the stop had left alone would mute it: in
        // "sounds switched off" bSoundsMuted would turn true here.
        control.StartWallpaper();
        EXPECT_FALSE(host.bSoundsMuted);
        EXPECT_FALSE(host.bMusicMuted);
        EXPECT_FALSE(host.bSoundsMutedByWallpaper);
        EXPECT_FALSE(host.bMusicMutedByWallpaper);
    }
}

TEST_F(WallpaperControlTest, SoundsSwitchedOnWhileStoppedComeOnWithTheStart)
{
    // Muted at start because the switch was off; the switch then turned on
    // while stopped marks them as muted by the wallpaper.
    FakeHost host;
    host.bSoundsOn = false;
    host.bSoundsMuted = true;
    WallpaperControl control(host);
    control.StopWallpaper();
    // The stop has to leave sounds alone that are switched off; a toggle here would have unmuted
    // them.
    EXPECT_TRUE(host.bSoundsMuted);
    host.bSoundsOn = true;
    // Set by hand, in place of the code that handles the switch. Without the mark the start would
    // have no reason to touch the sounds.
    host.bSoundsMutedByWallpaper = true;
    control.StartWallpaper();
    EXPECT_FALSE(host.bSoundsMuted);
}

// For the path that draws through an overlay on the real desktop: it needs the desktop settings of
// the base fixture and starts with composition off, unlike the fixture above.
class OverlayWallpaperControlTest : public DesktopSettingsFixture
{
protected:
    void SetUp() override
    {
        DesktopSettingsFixture::SetUp();
        ASSERT_TRUE(g_bStandInDwm);
        m_Dwm.Reset(false);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, the window manager before the desktop settings.
        m_Dwm.Clear();
        DesktopSettingsFixture::TearDown();
    }
    StandInDwmState m_Dwm;
};

TEST_F(OverlayWallpaperControlTest, StopGivesTheDesktopBackAndStartTakesItAgain)
{
    // The user's colour, picture and style are what the stop must bring back, so they are set
    // before anything is saved.
    const COLORREF userColor = RGB(10, 120, 30);
    const std::string users = Picture("users.bmp", RGB(1, 2, 3));
    SetStyle("0");
    SetUserWallpaper(users);
    SetBackgroundColor(userColor);

    RenderToDesktop desktop(Picture("Background.bmp", kOverlayColorKey));
    // Has to come before the overlay picture is applied, or the overlay's own settings would be
    // saved as the user's.
    desktop.SaveDesktopSettings();
    auto pRenderer = std::unique_ptr<RecordingRenderer>(new RecordingRenderer());
    // Activate takes over the renderer, so a plain pointer is kept for reading the record. It is
    // used after the start, so the desktop must hold on to this renderer through the stop.
    RecordingRenderer* pRecorder = pRenderer.get();
    desktop.Activate(std::move(pRenderer));
    desktop.ApplyOverlayWallpaper();
    // Puts the first of the two expected colour keys into the record; the start adds the second.
    ASSERT_EQ(desktop.ShowWithColorKey(), S_OK);

    FakeHost host;
    // Selects the overlay path, on which the control works through pDesktop and leaves the window
    // alone.
    host.bBehindIcons = false;
    host.pDesktop = &desktop;
    WallpaperControl control(host);

    control.StopWallpaper();
    EXPECT_EQ(GetStyle(), "0");
    EXPECT_EQ(GetDesktopWallpaperPath(), users);
    EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), userColor);
    // The record gains one digit for each switch, 1 for on and 0 for off, so it reads "1" after
    // the stop and "10" after the start.
    EXPECT_EQ(m_Dwm.SwitchCalls(), "1") << "composition comes back while stopped";
    EXPECT_TRUE(IsWindowVisible(host.m_hWnd)) << "the overlay path has no window to hide";

    control.StartWallpaper();
    EXPECT_EQ(GetStyle(), "2");
    EXPECT_EQ(GetDesktopWallpaperPath(), desktop.GetBackup().GetOverlayWallpaperPath());
    EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), kOverlayColorKey);
    EXPECT_EQ(pRecorder->shownKeys, (std::vector<COLORREF>{kOverlayColorKey, kOverlayColorKey}));
    EXPECT_EQ(m_Dwm.SwitchCalls(), "10") << "and goes again with the overlay";

    // The start has taken the desktop again, so the user's settings are put back before the test
    // ends.
    desktop.RestoreDesktopSettings();
}

// Adds nothing to its base. These tests need its desktop settings because SetUp of the control
// notes the current wallpaper picture.
class TrayMessagesTest : public DesktopSettingsFixture
{
};

TEST_F(TrayMessagesTest, AnswersOnlyItsOwnMessages)
{
    FakeHost host;
    WallpaperControl control(host);
    control.SetUp(GetModuleHandleA(nullptr));
    // Registering the same name gives the same number throughout the session, so the test can work
    // out the value the control should hold.
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    ASSERT_EQ(control.GetTaskbarCreatedMessage(), taskbarCreated);

    struct Case
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT expected;
    };
    // An answer of 0 means the message was dealt with, -1 that it is left to others. The taskbar
    // message gets -1 although the control acts on it. For the icon's own message, wParam carries
    // the icon id and lParam the mouse message.
    const Case cases[] = {
        {"display change", WM_DISPLAYCHANGE, 32, 0, -1},
        {"icon clicked", kTrayCallbackMessage, kTrayIconId, WM_LBUTTONUP, 0},
        {"icon hovered", kTrayCallbackMessage, kTrayIconId, WM_MOUSEMOVE, 0},
        {"other setting", WM_SETTINGCHANGE, SPI_SETWORKAREA, 0, -1},
        {"wallpaper setting, same picture", WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0, 0},
        {"taskbar created", taskbarCreated, 0, 0, -1},
        {"anything else", WM_TIMER, 1, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(control.OnTrayNotify(host.m_hWnd, c.message, c.wParam, c.lParam), c.expected);
    }
    // The same picture reported again must not count as a change, so the wallpaper is still
    // running after all the messages.
    EXPECT_TRUE(host.bActive);
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr) << "only a right click opens the menu";
    control.RemoveTrayIcon();
}

TEST_F(TrayMessagesTest, TaskbarCreatedPutsTheLostIconBack)
{
    FakeHost host;
    WallpaperControl control(host);
    control.SetUp(GetModuleHandleA(nullptr));
    NOTIFYICONDATAA identity = {};
    identity.cbSize = sizeof(identity);
    identity.hWnd = host.m_hWnd;
    identity.uID = kTrayIconId;
    // Takes the icon away behind the control's back, as a restarted taskbar would. That it
    // succeeds also shows that SetUp had added the icon.
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &identity));

    control.OnTrayNotify(host.m_hWnd, control.GetTaskbarCreatedMessage(), 0, 0);
    // With no flags set, modifying changes nothing and works only for an icon that exists, so it
    // serves as a probe here and after the removal.
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &identity));
    control.RemoveTrayIcon();
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &identity));
}

TEST_F(TrayMessagesTest, AnotherDesktopWallpaperStopsTheRunningWallpaper)
{
    struct Case
    {
        const char* name;
        bool bActive;
        bool bNewPicture; // else the same one set again
        bool bStopped;
    };
    // Only a new picture set while the wallpaper runs counts as the user's wish to see it; the
    // other two cases each lack one of these conditions.
    const Case cases[] = {
        {"new picture", true, true, true},
        {"same picture again", true, false, false},
        {"new picture while stopped", false, true, false},
    };
    const std::string first = Picture("first.bmp", RGB(1, 1, 1));
    const std::string second = Picture("second.bmp", RGB(2, 2, 2));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the case before may have left the second picture on the
        // desktop.
        SetUserWallpaper(first);
        FakeHost host;
        host.bActive = c.bActive;
        WallpaperControl control(host);
        control.SetUp(GetModuleHandleA(nullptr));
        // SetUp must already have noted the picture, as later changes are measured against it.
        EXPECT_EQ(control.GetWatch().GetSavedWallpaperPath(), first);

        SetUserWallpaper(c.bNewPicture ? second : first);
        EXPECT_EQ(control.OnTrayNotify(host.m_hWnd, WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0), 0);
        // Visibility tells whether a stop ran, even in the third case: there bActive is false from
        // the beginning, but the window is still visible because nothing has hidden it.
        EXPECT_EQ(IsWindowVisible(host.m_hWnd) == FALSE, c.bStopped);
        EXPECT_EQ(host.bActive, c.bActive && !c.bStopped);
        control.RemoveTrayIcon();
    }
}

TEST_F(TrayMessagesTest, WatchSeesEachChangeOfThePictureOnce)
{
    const std::string first = Picture("first.bmp", RGB(1, 1, 1));
    const std::string second = Picture("second.bmp", RGB(2, 2, 2));
    SetUserWallpaper(first);
    DesktopWallpaperWatch watch;
    EXPECT_FALSE(watch.CheckChange()) << "not watching yet";
    watch.Start();
    // Starting takes the present picture as the known one, so the first check reports nothing.
    EXPECT_FALSE(watch.CheckChange());
    // Writes to the same registry key but leaves the picture alone, so the watch has to compare
    // the path and not just notice that the key changed.
    SetStyle("6");
    EXPECT_FALSE(watch.CheckChange()) << "another value of the desktop key";
    SetUserWallpaper(second);
    EXPECT_TRUE(watch.CheckChange());
    // The check that reports a change also saves the new path, so the next one finds no
    // difference.
    EXPECT_FALSE(watch.CheckChange()) << "seen once";
    EXPECT_EQ(watch.GetSavedWallpaperPath(), second);
    watch.Close();
    // The picture really differs from the saved one here, so only the closed watch can account for
    // the answer.
    SetUserWallpaper(first);
    EXPECT_FALSE(watch.CheckChange()) << "closed";
}
} // namespace
