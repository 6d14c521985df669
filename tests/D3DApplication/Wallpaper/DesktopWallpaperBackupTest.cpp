// The user's wallpaper, style and background colour around the overlay
// wallpaper: what the overlay changes comes back, what the user changed
// meanwhile stays.
#include <gtest/gtest.h>

#include "D3DApplication/Wallpaper/DesktopWallpaperBackup.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "DesktopSettingsFixture.h"

namespace
{
// Plays the overlay's run on the real desktop: save, apply the overlay's wallpaper and colour, let
// the "user" change something, restore. The tables hold what the user does in between and what
// must be there afterwards, where each setting is judged on its own. The fixture sets the starting
// state and puts the real desktop back at the end. The user's colour differs from the overlay's
// key, so that a restored colour can be told from one left behind.
const COLORREF kUserColor = RGB(0x33, 0x66, 0x99);

class DesktopWallpaperBackupTest : public DesktopSettingsFixture
{
};

TEST_F(DesktopWallpaperBackupTest, RestoresWhatTheOverlayChangedAndKeepsTheUsersChanges)
{
    struct Case
    {
        const char* name;
        const char* styleBefore; // nullptr: no value
        bool bUserPicksWallpaper;
        const char* userStyle; // nullptr: untouched
        const char* styleAfter;
        bool bUsersWallpaperAfter; // else the one from before
    };
    // In the last row the style goes from "6" to the overlay's "2" and then to the user's "10".
    // Restore finds neither its own style nor its own wallpaper, so both stay. In the row before,
    // the style stays "10" but the wallpaper is still the overlay's and goes back.
    const Case cases[] = {
        {"nothing changed by the user", "0", false, nullptr, "0", false},
        {"tiled user keeps tiling", "1", false, nullptr, "1", false},
        {"style absent before stays absent", nullptr, false, nullptr, "(none)", false},
        {"user picked a wallpaper", "0", true, nullptr, "0", true},
        {"user picked a style", "0", false, "10", "10", false},
        {"user picked both", "6", true, "10", "10", true},
    };
    const std::string before = Picture("before.bmp", RGB(1, 2, 3));
    const std::string users = Picture("users.bmp", RGB(4, 5, 6));
    const std::string overlay = Picture("Background.bmp", kOverlayColorKey);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStyle(c.styleBefore);
        SetUserWallpaper(before);
        SetBackgroundColor(kUserColor);

        DesktopWallpaperBackup backup(overlay);
        // Save has to come before the overlay's changes, or the overlay's own settings would be
        // kept as the user's.
        backup.Save();
        backup.SetManageBackgroundColor(true);
        backup.ApplyOverlayWallpaper();
        ASSERT_EQ(backup.SetBackgroundColorKey(kOverlayColorKey), S_OK);
        // These checks make sure the overlay's settings really took effect; otherwise a restore
        // that did nothing could pass.
        EXPECT_EQ(GetStyle(), "2");
        EXPECT_EQ(GetDesktopWallpaperPath(), overlay);
        EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), kOverlayColorKey);

        if (c.bUserPicksWallpaper)
            SetUserWallpaper(users);
        if (c.userStyle != nullptr)
            SetStyle(c.userStyle);

        EXPECT_EQ(backup.Restore(), S_OK);
        EXPECT_EQ(GetStyle(), c.styleAfter);
        EXPECT_EQ(GetDesktopWallpaperPath(), c.bUsersWallpaperAfter ? users : before);
        // No case touches the colour after the key was set, so it returns to the user's in all of
        // them.
        EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), kUserColor);

        // A second restore (stop, then the end of the run) changes nothing.
        EXPECT_EQ(backup.Restore(), S_OK);
        EXPECT_EQ(GetStyle(), c.styleAfter);
        EXPECT_EQ(GetDesktopWallpaperPath(), c.bUsersWallpaperAfter ? users : before);
    }
}

TEST_F(DesktopWallpaperBackupTest, BackgroundColourIsLeftAloneUnlessManagedAndStillTheKey)
{
    struct Case
    {
        const char* name;
        bool bManaged;
        bool bUserRecolours;
        COLORREF expected;
    };
    const COLORREF userLater = RGB(200, 10, 10);
    // The colour comes back only if it is managed and still equals the key. In the second row the
    // user's later colour wins; in the third the key stays, since setting it does not depend on
    // the managed flag but restoring does.
    const Case cases[] = {
        {"managed", true, false, kUserColor},
        {"managed, user recoloured", true, true, userLater},
        {"not managed", false, false, kOverlayColorKey},
    };
    const std::string overlay = Picture("Background.bmp", kOverlayColorKey);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetBackgroundColor(kUserColor);
        DesktopWallpaperBackup backup(overlay);
        backup.Save();
        backup.SetManageBackgroundColor(c.bManaged);
        backup.SetBackgroundColorKey(kOverlayColorKey);
        if (c.bUserRecolours)
            SetBackgroundColor(userLater);
        backup.Restore();
        EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), c.expected);
    }
}

TEST_F(DesktopWallpaperBackupTest, NothingSavedNothingRestored)
{
    const std::string overlay = Picture("Background.bmp", kOverlayColorKey);
    // The desktop looks just as the overlay would leave it, so only the missing Save can keep
    // Restore from acting. It reports E_FAIL and changes nothing.
    SetStyle("2");
    SetUserWallpaper(overlay);
    DesktopWallpaperBackup backup(overlay);
    EXPECT_EQ(backup.Restore(), E_FAIL);
    EXPECT_EQ(GetStyle(), "2");
    EXPECT_EQ(GetDesktopWallpaperPath(), overlay);
}

TEST(OverlayWallpaperPath, IsBackgroundBmpInTheProgramsFolder)
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string expected = module;
    // Adding one to the position keeps the backslash, so the file name can be appended directly.
    expected = expected.substr(0, expected.find_last_of('\\') + 1) + "Background.bmp";
    EXPECT_EQ(GetOverlayWallpaperPath(), expected);
}
} // namespace
