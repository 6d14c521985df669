// The player's settings: every entry it reads has its default (the base
// class's, then the product's) and its range; a value out of its range or of
// another kind is replaced by the default (0 when there is none) and logged
// once; the registry loads over the defaults on every reading; the language
// and the maker-wide switches are plain registry texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio/MusicPlayer.h"
#include "TestMusicTrack.h"
#include "Support/PlayerRegistry.h"
#include "TestScreensaverApp.h"
#include "TestVellumarApp.h"
#include "Utils/Log.h"

namespace
{
// Checks how texts stored in the registry, such as "2: 50", become the values the player works
// with. A test writes texts under one product key, builds an app object, usually calls
// ReadSettings, and compares the resulting values, members or newly logged lines.
// TestScreensaverApp shows the framework's defaults and TestVellumarApp the product's, both
// reading the same key. The number before the colon gives the kind: 1 for a float, 2 for an
// integer, 3 for a text. The fixture clears the registry around each test, while tests that loop
// over cases reset what they need themselves.
const char kTestApplicationName[] = "VellumarSettingsTest 3D Screensaver";
// Ends in the application name above. The framework apps are built with the shorter
// "VellumarSettingsTest" and are still expected to read this key.
const char kTestProductKey[] = "Software\\Corvanta\\VellumarSettingsTest 3D Screensaver";

// One entry with its two defaults and its inclusive range. The range test runs each row through
// all its variants, so a new entry needs only a new row.
struct SettingRow
{
    const char* pszName;
    int nBaseDefault;    // the framework's default, 0 when it has none
    int nProductDefault; // the product's, before the adapter is known
    int nMin;
    int nMax;
};

// The upper limit of entries bounded only by the int type. Adding 1 to it would overflow, so the
// range test treats it apart.
const int kBiggestInt = 2147483647;

// Every integer entry the player reads.
const SettingRow kSettings[] = {
    {"EnableMultiMonitorMode", 1, 1, 0, 1},
    {"ShowBlackScreens", 1, 1, 0, 1},
    {"CurMonitor", 0, 0, 0, 9},
    {"ShowFPS", 0, 0, 0, 1},
    {"GammaControl", 50, 50, 0, 100},
    {"DisableOnMouseActivate", 1, 1, 0, 1},
    {"SoundsVolumePercentage", 100, 80, 0, 100},
    {"MusicVolumePercentage", 100, 60, 0, 100},
    {"DisableSound", 0, 0, 0, 1},
    {"DisableMusic", 0, 0, 0, 1},
    {"MonitorAspectRatio", 4, 4, 0, 5},
    {"WidescreenMode", 0, 0, 0, 1},
    {"HighQualityTextures", 1, 1, 0, 1},
    {"GraphicsQuality", 0, 0, 0, 4},
    {"UseDesktopRes", 0, 0, 0, 1},
    {"ModeWidth", 0, 800, 0, 16384},
    {"ModeHeight", 0, 600, 0, 16384},
    {"ModeFormat", 0, 23, 0, 255}, // no video memory known yet: 16 bits
    {"AntialisingLevel", 0, 0, 0, kBiggestInt},
    {"EnableAntialiasing", 0, 0, 0, 1},
    {"AntialiasingQualityLevel", 0, 0, 0, kBiggestInt},
    {"DisableMonitorSleep", 0, 0, 0, 1},
    {"DisableAnisotropicFiltering", 0, 0, 0, 1},
    {"SoundsInWallpaper", 0, 0, 0, 1},
    {"MusicInWallpaper", 0, 0, 0, 1},
    {"UsePlaylist", 0, 0, 0, 1},
};

// Counts hits by searching again from one character past the last one, so overlapping hits count
// too: "aa" is found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Clears the product key and the maker-wide switches before a test as well as after it, so values
// left by an interrupted run cannot reach the next one.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlayerRegistry::DeleteKey(kTestProductKey);
        PlayerRegistry::ClearMakerSwitches();
    }
    void TearDown() override
    {
        PlayerRegistry::DeleteKey(kTestProductKey);
        PlayerRegistry::ClearMakerSwitches();
    }

    static void WriteEverySetting(const std::string& text)
    {
        for (const SettingRow& row : kSettings)
            PlayerRegistry::SetText(kTestProductKey, row.pszName, text);
    }
};

// Stores all rows at once for each variant and reads them through both apps. For GammaControl (0
// to 100, default 50), "2: 0" and "2: 100" read back as 0 and 100, while "2: -1" and "2: 101" give
// 50. For SoundsVolumePercentage, "2: 101" gives 100 in the framework app and 80 in the product's.
TEST_F(SettingsTest, EveryEntryHasItsDefaultAndItsRange)
{
    // How each row's stored value is made, and what it reads as: the value
    // itself, or the default.
    struct Variant
    {
        const char* pszName;
        // The lambdas in the table capture nothing, so they convert to plain function pointers,
        // and null can stand for a case of its own.
        std::string (*stored)(const SettingRow& row); // null: no key at all
        // When this is true, kept must be set, because the comparison then calls it; when false,
        // kept is not touched and the row's default is expected.
        bool bKept;
        int (*kept)(const SettingRow& row);
    };
    const Variant variants[] = {
        {"no key", nullptr, false, nullptr},
        {"its lowest value", [](const SettingRow& r) { return "2: " + std::to_string(r.nMin); }, true,
         [](const SettingRow& r) { return r.nMin; }},
        {"its highest value", [](const SettingRow& r) { return "2: " + std::to_string(r.nMax); }, true,
         [](const SettingRow& r) { return r.nMax; }},
        {"one below its range", [](const SettingRow& r) { return "2: " + std::to_string(r.nMin - 1); }, false,
         nullptr},
        {"one above its range",
         [](const SettingRow& r) {
             // The text is written out because nMax + 1 would overflow an int here, which is
             // undefined.
             return r.nMax == kBiggestInt ? std::string("2: 2147483648") : "2: " + std::to_string(r.nMax + 1);
         },
         false, nullptr},
        {"past 32 bits", [](const SettingRow&) { return std::string("2: 99999999999"); }, false, nullptr},
        {"a text", [](const SettingRow& r) { return "3: " + std::to_string(r.nMin); }, false, nullptr},
        {"a float", [](const SettingRow& r) { return "1: " + std::to_string(r.nMin); }, false, nullptr},
        {"a malformed integer", [](const SettingRow&) { return std::string("2: seven"); }, false, nullptr},
    };
    for (const Variant& variant : variants)
    {
        SCOPED_TRACE(variant.pszName);
        // Starting from a deleted key keeps the "no key" variant true wherever it stands in the
        // table.
        PlayerRegistry::DeleteKey(kTestProductKey);
        if (variant.stored != nullptr)
        {
            for (const SettingRow& row : kSettings)
                PlayerRegistry::SetText(kTestProductKey, row.pszName, variant.stored(row));
        }

        // New apps for each variant: a second reading does not clear old values, so an entry
        // without a default could still hold the previous variant's number.
        TestScreensaverApp base("", "VellumarSettingsTest");
        TestVellumarApp product("", kTestApplicationName);
        base.ReadSettings();
        product.ReadSettings();
        for (const SettingRow& row : kSettings)
        {
            // Together with the outer trace, a failure names both the variant and the entry.
            SCOPED_TRACE(row.pszName);
            EXPECT_EQ(base.GetIntSetting(row.pszName), variant.bKept ? variant.kept(row) : row.nBaseDefault);
            EXPECT_EQ(product.GetIntSetting(row.pszName), variant.bKept ? variant.kept(row) : row.nProductDefault);
        }
    }
}

// A monitor's own display mode out of its range leaves that monitor to the
// setting for all monitors.
TEST_F(SettingsTest, AMonitorsOwnValueOutOfRangeFallsBackToTheSettingForAllMonitors)
{
    // The valid value for all monitors. It differs from the default width of 800, so getting 1280
    // below proves that this text was used.
    PlayerRegistry::SetText(kTestProductKey, "ModeWidth", "2: 1280");
    PlayerRegistry::SetText(kTestProductKey, "ModeWidth1", "2: -1280");
    PlayerRegistry::SetText(kTestProductKey, "ModeWidth2", "2: 1024");
    // One above the range of 0 to 1, with nothing stored under the plain name, so the fallback
    // ends at the default.
    PlayerRegistry::SetText(kTestProductKey, "UseDesktopRes1", "2: 2");
    TestVellumarApp app("", kTestApplicationName);
    // The log is global and keeps growing. Remembering its length lets the test look only at what
    // this reading adds.
    const size_t mark = g_Log.GetText().size();
    app.ReadSettings();
    const std::string log = g_Log.GetText().substr(mark);
    // ModeWidth1 held -1280, so 1280 can only come from the second name. ModeWidth2 is in range
    // and keeps its own 1024.
    EXPECT_EQ(app.m_Settings.GetNodeOr("ModeWidth1", "ModeWidth").GetInt(), 1280);
    EXPECT_EQ(app.m_Settings.GetNodeOr("ModeWidth2", "ModeWidth").GetInt(), 1024);
    EXPECT_EQ(app.m_Settings.GetNodeOr("UseDesktopRes1", "UseDesktopRes").GetInt(), 0);
    EXPECT_NE(log.find("Warning: Settings value \"ModeWidth1\" (2: -1280) is not an integer of 0 to 16384: "
                       "the setting for all monitors is used\n"),
              std::string::npos)
        << log;
}

// A music volume out of 0..100 made the volume call fail, and say so, on
// every frame; one below 0 went through an undefined conversion. It is
// replaced when it is read, and the range says so once however often the
// settings are read again.
TEST_F(SettingsTest, MusicVolumeIsReadIntoItsRangeAndAValueOutOfItIsLoggedOnce)
{
    // Two kinds of bad value end at the product's default of 60. "2: 101", "3: loud" and "1: 50"
    // can be read but are out of range or of another kind, so they give a range warning; "2: nan"
    // and "2: 99999999999" cannot be read at all and give none.
    const struct
    {
        const char* pszStored;
        int nExpected;
        size_t nRangeWarnings; // values the loader cannot read at all it skips, saying so
    } cases[] = {
        {"2: -5", 60, 1},  {"2: 0", 0, 0},           {"2: 50", 50, 0},  {"2: 100", 100, 0},
        {"2: 101", 60, 1}, {"2: 99999999999", 60, 0}, {"2: nan", 60, 0}, {"1: nan", 60, 0},
        {"3: loud", 60, 1}, {"1: 50", 60, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszStored);
        PlayerRegistry::SetText(kTestProductKey, "MusicVolumePercentage", c.pszStored);
        // A new app per case. Each bad value that can be read is expected to be logged again here,
        // so the memory of what was logged must not silence the next case.
        TestVellumarApp app("", kTestApplicationName);
        const size_t mark = g_Log.GetText().size();
        const int nReadings = 3;
        for (int nReading = 0; nReading < nReadings; ++nReading)
        {
            app.ReadSettings();
            EXPECT_EQ(app.GetIntSetting("MusicVolumePercentage"), c.nExpected);
        }
        const std::string log = g_Log.GetText().substr(mark);
        // The opening bracket limits the count to the range message, which quotes the stored text.
        // Three readings must still give exactly one.
        EXPECT_EQ(c.nRangeWarnings, Occurrences(log, "Warning: Settings value \"MusicVolumePercentage\" (")) << log;
        // Without the bracket, other warnings about this entry count as well, such as the loader's
        // own; at most one per reading is allowed.
        EXPECT_LE(Occurrences(log, "Warning: Settings value \"MusicVolumePercentage\""),
                  static_cast<size_t>(nReadings))
            << log;
    }
}

// Reads first with no key and then with a key holding a single value. One value is enough to stop
// the warning, which is about the key and not about absent entries.
TEST_F(SettingsTest, MissingKeyIsReportedAndTheDefaultsStay)
{
    TestVellumarApp app("", kTestApplicationName);
    const size_t mark = g_Log.GetText().size();
    app.ReadSettings();
    std::string log = g_Log.GetText().substr(mark);
    EXPECT_NE(log.find("Reading m_Settings\n"), std::string::npos);
    EXPECT_NE(log.find("Autodetected graphics quality: 0\n"), std::string::npos);
    EXPECT_NE(log.find("Warning: Can't load m_Settings!\n"), std::string::npos);

    PlayerRegistry::SetText(kTestProductKey, "GammaControl", "2: 70");
    // A new mark, since the warning from the first reading is still in the log and would be found
    // again.
    const size_t secondMark = g_Log.GetText().size();
    app.ReadSettings();
    log = g_Log.GetText().substr(secondMark);
    EXPECT_EQ(log.find("Warning: Can't load m_Settings!"), std::string::npos);
    EXPECT_EQ(app.GetIntSetting("GammaControl"), 70);
}

// The tree is never cleared: a value gone from the registry falls back to
// its default, or keeps what was last loaded when it has none.
TEST_F(SettingsTest, ReadingAgainLoadsTheRegistryOverTheDefaults)
{
    // The same app must do both readings, because the test is about what its tree keeps between
    // them.
    TestVellumarApp app("", kTestApplicationName);
    PlayerRegistry::SetText(kTestProductKey, "GammaControl", "2: 70");
    PlayerRegistry::SetText(kTestProductKey, "CurMonitor", "2: 1");
    app.ReadSettings();
    // Fatal checks: the values after the second reading mean something only if 70 and 1 were
    // really loaded by the first.
    ASSERT_EQ(app.GetIntSetting("GammaControl"), 70);
    ASSERT_EQ(app.GetIntSetting("CurMonitor"), 1);

    PlayerRegistry::DeleteValue(kTestProductKey, "GammaControl");
    PlayerRegistry::DeleteValue(kTestProductKey, "CurMonitor");
    app.ReadSettings();
    // The default of 50 is laid down again on each reading, so it replaces the old 70. CurMonitor
    // has no default to do that, so its 1 stays.
    EXPECT_EQ(app.GetIntSetting("GammaControl"), 50);
    EXPECT_EQ(app.GetIntSetting("CurMonitor"), 1);
}

// The stored text must match exactly. "de" lacks the kind prefix, "3: es" is not a known language,
// "2: 3" is an integer and "3: de " has a trailing space, so all four give "en".
TEST_F(SettingsTest, LanguageIsTheStoredTextOfAKnownLanguage)
{
    struct Case
    {
        const char* pszStored;
        const char* pszLanguage;
    };
    const Case cases[] = {
        {nullptr, "en"}, {"3: de", "de"}, {"3: fr", "fr"}, {"3: ru", "ru"},
        {"de", "en"},    {"3: es", "en"}, {"2: 3", "en"},  {"3: de ", "en"},
    };
    // One app serves all cases and ReadSettings is never called, so GetLanguage has to look in the
    // registry on each call.
    TestScreensaverApp app("", "VellumarSettingsTest");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszStored != nullptr ? c.pszStored : "missing");
        PlayerRegistry::DeleteValue(kTestProductKey, "Language");
        if (c.pszStored != nullptr)
            PlayerRegistry::SetText(kTestProductKey, "Language", c.pszStored);
        EXPECT_EQ(app.GetLanguage(), c.pszLanguage);
    }
}

// The two switches differ when nothing is stored: the frame rate display is then unavailable, but
// vertical sync is on. Any stored text other than exactly "1" turns both off, even "1 " or "true".
// With "/w" the display stays unavailable despite a "1".
TEST_F(SettingsTest, MakerSwitchesCountOnlyWhenExactlyOne)
{
    struct Case
    {
        const char* pszCommandLine;
        const char* pszStored; // none: missing
        bool bFpsUnavailable;
        BYTE bVSync;
    };
    const Case cases[] = {
        {"", nullptr, true, 1}, {"", "1", false, 1},   {"", "1 ", true, 0},
        {"", "true", true, 0},  {"", "0", true, 0},    {"/w", "1", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszCommandLine) + " " + (c.pszStored != nullptr ? c.pszStored : "missing"));
        PlayerRegistry::ClearMakerSwitches();
        if (c.pszStored != nullptr)
        {
            PlayerRegistry::SetText(PlayerRegistry::kMakerKey, "EnableShowFPS", c.pszStored);
            PlayerRegistry::SetText(PlayerRegistry::kMakerKey, "EnableVSync", c.pszStored);
        }
        // The texts must be in the registry before this line: the members are checked straight
        // after construction, with no call to ReadSettings.
        TestScreensaverApp app(c.pszCommandLine, "VellumarSettingsTest");
        EXPECT_EQ(app.m_bFPSUnavailable, c.bFpsUnavailable);
        EXPECT_EQ(app.m_bVSync, c.bVSync);
    }
}

// A stored integer level decides first and gives mode 2 with that level. Otherwise
// EnableAntialiasing chooses mode 1 or 0, and the level is taken from the quality entry even in
// mode 0. Entries of another kind count as absent: "3: 2", "2: 1", "1: 2" gives mode 1 with level
// 0.
TEST_F(SettingsTest, AntialiasingFromTheSettings)
{
    struct Case
    {
        const char* pszLevel;   // "AntialisingLevel"
        const char* pszEnable;  // "EnableAntialiasing"
        const char* pszQuality; // "AntialiasingQualityLevel"
        DWORD dwMode;
        DWORD dwLevel;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0, 0},
        {"2: 0", "2: 1", "2: 3", 2, 0}, // a sample count of 0 wins: no multisampling
        {"2: 3", nullptr, nullptr, 2, 3},
        {nullptr, "2: 1", "2: 2", 1, 2},
        {nullptr, "2: 0", "2: 2", 0, 2},
        {nullptr, "3: 1", "2: 2", 0, 2},
        {"3: 2", "2: 1", "1: 2", 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.pszLevel ? c.pszLevel : "-") << " / "
                                          << (c.pszEnable ? c.pszEnable : "-") << " / "
                                          << (c.pszQuality ? c.pszQuality : "-"));
        // The mere presence of a level selects mode 2, so a "2: 3" left over from one row would
        // spoil the next row, which stores none.
        PlayerRegistry::DeleteKey(kTestProductKey);
        if (c.pszLevel != nullptr)
            PlayerRegistry::SetText(kTestProductKey, "AntialisingLevel", c.pszLevel);
        if (c.pszEnable != nullptr)
            PlayerRegistry::SetText(kTestProductKey, "EnableAntialiasing", c.pszEnable);
        if (c.pszQuality != nullptr)
            PlayerRegistry::SetText(kTestProductKey, "AntialiasingQualityLevel", c.pszQuality);
        TestScreensaverApp app("", "VellumarSettingsTest");
        app.ReadSettings();
        // Works from the loaded settings, so it has to follow ReadSettings.
        app.SetAntialiasingFromSettings();
        EXPECT_EQ(app.m_dwAntialiasingMode, c.dwMode);
        EXPECT_EQ(app.m_dwAntialiasingLevel, c.dwLevel);
    }
}

// Toggles both switches on and off while the app is inactive, then toggles the music once while it
// is active. The registry is read back directly, to check the stored text itself.
TEST_F(SettingsTest, WallpaperSwitchesAreWrittenAsIntegerTexts)
{
    TestScreensaverApp app("/w", "VellumarSettingsTest");
    app.ReadSettings();
    app.m_pMusicPlayer = new CMusicPlayer();
    TestMusicTrack* pTrack = new TestMusicTrack();
    app.m_pMusicPlayer->AppendTrack(pTrack);
    app.m_bActive = FALSE; // paused or stopped

    struct Step
    {
        const char* pszStored;
        bool bMutedByPause;
    };
    // The order matters: both switches start from their default of 0, so the first toggle stores 1
    // and the second stores 0.
    const Step steps[] = {{"2: 1", true}, {"2: 0", false}};
    for (const Step& step : steps)
    {
        app.ToggleWallpaperSounds();
        app.ToggleWallpaperMusic();
        std::string sounds;
        std::string music;
        // Fatal, because the strings compared below are filled only when the read succeeds.
        ASSERT_TRUE(PlayerRegistry::ReadText(kTestProductKey, "SoundsInWallpaper", sounds));
        ASSERT_TRUE(PlayerRegistry::ReadText(kTestProductKey, "MusicInWallpaper", music));
        EXPECT_EQ(sounds, step.pszStored);
        EXPECT_EQ(music, step.pszStored);
        EXPECT_EQ(app.m_bSoundsMutedByPause, step.bMutedByPause);
        EXPECT_EQ(app.m_bMusicMutedByPause, step.bMutedByPause);
        EXPECT_FALSE(pTrack->m_bMuted) << "nothing plays while paused";
    }

    // A running wallpaper follows the switch at once.
    app.m_bActive = TRUE;
    // The loop left the music switch at 0, so this call turns it to 1. With the app active, the
    // track is muted at once and not just marked as muted by the pause.
    app.ToggleWallpaperMusic();
    EXPECT_TRUE(pTrack->m_bMuted);
    app.ReleaseSounds();
}

// Constructing the app is what writes the value; no other call is made. "/w /a" is the one command
// line here that does it, and neither switch is enough alone.
TEST_F(SettingsTest, AutorunSwitchWritesTheRunValueOnlyWithTheWallpaper)
{
    const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    struct Case
    {
        const char* pszCommandLine;
        bool bWritten;
    };
    const Case cases[] = {{"/a", false}, {"/w", false}, {"/w /a", true}, {"/A /w", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszCommandLine);
        HKEY hKey = nullptr;
        // Opens the key or creates it if it does not exist, so the test does not depend on the
        // user's profile already having one.
        RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
        // Removed before the app is built, so a value found afterwards was written by this
        // constructor.
        RegDeleteValueA(hKey, "CorvantaAnimatedWallpaper");
        TestScreensaverApp app(c.pszCommandLine, "VellumarSettingsTest");
        char strValue[1200] = {};
        // The query overwrites the size with the length it found, so it is set anew for each case.
        DWORD dwSize = sizeof(strValue);
        const bool bWritten = RegQueryValueExA(hKey, "CorvantaAnimatedWallpaper", nullptr, nullptr,
                                               reinterpret_cast<BYTE*>(strValue), &dwSize) == ERROR_SUCCESS;
        EXPECT_EQ(bWritten, c.bWritten);
        if (bWritten)
        {
            EXPECT_EQ(std::string(strValue), app.BuildAutorunCommand());
        }
        // This is the current user's real autostart list, so the entry must not outlive the case.
        RegDeleteValueA(hKey, "CorvantaAnimatedWallpaper");
        RegCloseKey(hKey);
    }
}
} // namespace
