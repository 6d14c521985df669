// Small rules of the screensaver application, each as a table: the text
// scale by screen width, the monitor aspect ratio by its setting, the
// maker's frame-rate cap, half-size textures, the loading text, the mode's
// named objects and the reading of another instance's command line.
#include <gtest/gtest.h>

#include <string>

#include "D3DApplication/Screensaver/LoadingScreenText.h"
#include "D3DApplication/Screensaver/ProcessIdentity.h"
#include "Support/PlayerRegistry.h"
#include "TestScreensaverApp.h"

namespace
{
// The widths come in pairs around each step, 640/641, 800/801, 1024/1025 and 1280/1281, so a limit
// belongs to the narrower band: 800 still gives 1.35, 801 gives 1.2. The outer cases 320 and 2560
// pin the end factors, 1.5 and 1.0.
TEST(RulesTest, TextScaleFactorByBackBufferWidth)
{
    const struct
    {
        UINT width;
        float factor;
    } cases[] = {{320, 1.5f}, {640, 1.5f},  {641, 1.35f}, {800, 1.35f}, {801, 1.2f},
                 {1024, 1.2f}, {1025, 1.1f}, {1280, 1.1f}, {1281, 1.0f}, {2560, 1.0f}};
    TestScreensaverApp app;
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(app.GetTextScaleFactor(c.width), c.factor) << c.width;
}

// Settings 0 to 3 and 5 each have a fixed ratio. Any other value tested, including a negative one,
// must hand back the ratio the application already held.
TEST(RulesTest, MonitorAspectRatioBySetting)
{
    const float kPrevious = 4.0f / 3.0f;
    const struct
    {
        int setting;
        float ratio;
    } cases[] = {
        {0, 1.25f}, {1, 4.0f / 3.0f}, {2, 16.0f / 9.0f}, {3, 1.6f}, {5, 7.0f / 3.0f},
        {6, kPrevious}, {7, kPrevious}, {-1, kPrevious},
        {4, kPrevious}, // the display mode's own, unknown without a device list
    };
    TestScreensaverApp app;
    for (const auto& c : cases)
    {
        app.m_Settings.GetNode("MonitorAspectRatio") = SettingsEntry(c.setting);
        // Put back before each case, so that a fallback result comes from this known value and not
        // from the case before.
        app.m_fMonitorAspectRatio = kPrevious;
        EXPECT_FLOAT_EQ(app.GetMonitorAspectRatio(), c.ratio) << c.setting;
    }
    // The entry holds the text "2", not the number. Converted, it would select 16:9; the expected
    // 1.25 is the ratio of setting 0.
    app.m_Settings.GetNode("MonitorAspectRatio") = SettingsEntry("2");
    EXPECT_FLOAT_EQ(app.GetMonitorAspectRatio(), 1.25f) << "a text reads as 0";
}

TEST(RulesTest, MakersFrameRateCap)
{
    // Expected where the stored text gives no number (missing, empty or "fast"): the limit stays
    // as the constructor left it. A number of zero or below gives the monitor's refresh rate
    // instead.
    const float kConstructed = 100000.0f;
    const float kRefreshRate = 60.0f;
    const struct
    {
        const char* pszStored; // none: missing
        float limit;
    } cases[] = {
        {nullptr, kConstructed}, {"30", 30.0f},          {"  +45 fps", 45.0f}, {"0", kRefreshRate},
        {"-5", kRefreshRate},    {"fast", kConstructed}, {"", kConstructed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszStored != nullptr ? c.pszStored : "missing");
        // Cleared first, so that the missing case is really missing and no value from an earlier
        // case or run is read.
        PlayerRegistry::DeleteValue(PlayerRegistry::kMakerKey, "CustomFPSLimit");
        if (c.pszStored != nullptr)
            PlayerRegistry::SetText(PlayerRegistry::kMakerKey, "CustomFPSLimit", c.pszStored);
        // A new application for each case: the cases that expect the limit untouched would
        // otherwise see the one set before, such as 45 from "  +45 fps".
        TestScreensaverApp app;
        app.m_fMonitorRefreshRate = kRefreshRate;
        app.ApplyCustomFrameRateLimit();
        EXPECT_FLOAT_EQ(app.m_fFrameRateLimit, c.limit);
    }
    PlayerRegistry::DeleteValue(PlayerRegistry::kMakerKey, "CustomFPSLimit");
}

// Halving is whole-number division without a lower bound: 5 by 3 becomes 2 by 1, and 1 by 1
// becomes 0 by 0.
TEST(RulesTest, TexturesAreHalvedUnlessHighQuality)
{
    const struct
    {
        int highQuality;
        unsigned width, height, expectedWidth, expectedHeight;
    } cases[] = {{1, 1024, 512, 1024, 512}, {0, 1024, 512, 512, 256}, {0, 5, 3, 2, 1}, {0, 1, 1, 0, 0}};
    TestScreensaverApp app;
    for (const auto& c : cases)
    {
        app.m_bHighQualityTextures = c.highQuality;
        // Copies, because ModifyTextureSize changes its arguments in place.
        unsigned width = c.width;
        unsigned height = c.height;
        app.ModifyTextureSize("any", width, height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
}

// Only %.1i and %% are replaced, at every place they occur; other percent signs stay as text.
// Given to printf, the %s and %n case would read arguments that were never passed.
TEST(RulesTest, LoadingTextPutsOnlyThePercentageIntoItsPattern)
{
    const struct
    {
        const char* pszPattern;
        int percent;
        const char* pszText;
    } cases[] = {
        {"Loading... %.1i%%", 42, "Loading... 42%"},
        {"Wird geladen... %.1i%%", 100, "Wird geladen... 100%"},
        {"%.1i%% %.1i", 7, "7% 7"},
        {"%s %n %d %.1i", 5, "%s %n %d 5"}, // a broken translation reads nothing
        {"no number", 3, "no number"},
        {"", 3, ""},
        {"trailing %", 3, "trailing %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLoadingText(c.pszPattern, c.percent), c.pszText) << c.pszPattern;
}

// The names are spelled out so that a changed one fails here. Separate processes meet through this
// exact text, and PlayerRunTest opens the quit events by it.
TEST(RulesTest, NamedObjectsOfEachMode)
{
    const InstanceObjectNames screensaver = CScreensaverApp::GetInstanceObjectNames(false);
    const InstanceObjectNames wallpaper = CScreensaverApp::GetInstanceObjectNames(true);
    EXPECT_STREQ(screensaver.pszMutex, "Corvanta Screensaver mutex");
    EXPECT_STREQ(screensaver.pszQuitEvent, "Corvanta Screensaver event");
    EXPECT_STREQ(wallpaper.pszMutex, "Corvanta Animated Wallpaper mutex");
    EXPECT_STREQ(wallpaper.pszQuitEvent, "Corvanta Animated Wallpaper event");
}

// The switch counts even inside a word, as in "x/wy", so a path containing it would match too.
// StripProgramPath removes the path from such a line.
TEST(RulesTest, CommandLineSwitchesAreCaseSensitiveSubstrings)
{
    const struct
    {
        const char* pszCommandLine;
        bool bWallpaper;
    } cases[] = {{"/w", true}, {"x/wy", true}, {"/W", false}, {"", false}, {"w", false}, {"/a /w", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CScreensaverApp::IsWallpaperCommandLine(c.pszCommandLine), c.bWallpaper) << c.pszCommandLine;
}

// A quoted path ends at its closing quote, an unquoted one at the first blank after any leading
// blanks. The blank before the arguments is kept: " /w".
TEST(RulesTest, ProgramPathIsCutFromACommandLine)
{
    const struct
    {
        const char* pszCommandLine;
        const char* pszArguments;
    } cases[] = {
        {"\"C:\\Program Files\\V 3D Screensaver.exe\" /w", " /w"},
        {"\"C:\\a b\\p.exe\"", ""},
        {"C:\\p.exe /w /a", " /w /a"},
        {"  p.exe", ""},
        {"\"C:\\path with /w\\p.exe\"", ""}, // a switch inside the quoted path does not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripProgramPath(c.pszCommandLine), c.pszArguments) << c.pszCommandLine;
}

// Our own command line, read from outside as another instance reads it.
TEST(RulesTest, AnotherProcessesCommandLineAndPath)
{
    std::string commandLine;
    ASSERT_TRUE(ReadProcessCommandLine(GetCurrentProcess(), commandLine));
    EXPECT_EQ(commandLine, GetCommandLineA());
    char strPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, strPath, MAX_PATH);
    // Compared without regard to case, since Windows paths may differ in case and still name the
    // same file.
    EXPECT_EQ(lstrcmpiA(GetProcessImagePath(GetCurrentProcess()).c_str(), strPath), 0);
}
} // namespace
