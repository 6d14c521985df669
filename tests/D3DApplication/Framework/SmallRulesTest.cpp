// Small rules of the framework that need no device: the test-mode switch of
// the command line, the crop of the picture for other monitors, the cursor
// conversion, the build hash and the default names.
#include <gtest/gtest.h>

#include <climits>

#include "D3DApplication/Framework/BuildHash.h"
#include "D3DApplication/Framework/HardwareCursor.h"
#include "D3DApplication/Framework/MonitorCopyRect.h"
#include "D3DApplication/Framework/TestModeSwitch.h"
#include "TestApplication.h"
#include "Utils/Timer.h"

// Feeds small inputs to free functions and compares the results with values worked out by hand,
// mostly from tables of cases. The switch parser is tested twice, once directly and once through
// the constructor of an application, which also sets the global g_TimerMode. The tests share no
// fixture and do not depend on each other's order.
TEST(TestModeSwitchTest, SwitchAnywhereWithThreeNumbers)
{
    struct Case
    {
        const char* commandLine;
        bool expectedFound;
        TestModeSettings expected;
    };
    // The switch is found inside other text, even without a space before it, but its case has to
    // match and it needs three numbers without a sign. A number too large for an int becomes
    // INT_MAX.
    const Case cases[] = {
        {"/TESTINGMODE=3,2,1", true, {3, 2, 1}},
        {"/w /TESTINGMODE=10,5,2 /a", true, {10, 5, 2}},
        {"x/TESTINGMODE=1,0,0", true, {1, 0, 0}},
        {"/TESTINGMODE=3,2", false, {}},
        {"/testingmode=3,2,1", false, {}},
        {"/TESTINGMODE=3,-2,1", false, {}},
        {"", false, {}},
        {"/TESTINGMODE=99999999999,1,2", true, {INT_MAX, 1, 2}},
    };
    for (const Case& c : cases)
    {
        // No case expects -7, so a number the parser failed to write would be noticed.
        TestModeSettings settings = {-7, -7, -7};
        EXPECT_EQ(c.expectedFound, ParseTestModeSwitch(c.commandLine, settings)) << c.commandLine;
        if (!c.expectedFound)
            continue;
        EXPECT_EQ(c.expected.nShots, settings.nShots) << c.commandLine;
        EXPECT_EQ(c.expected.nWarmUpSeconds, settings.nWarmUpSeconds) << c.commandLine;
        EXPECT_EQ(c.expected.nIntervalSeconds, settings.nIntervalSeconds) << c.commandLine;
    }
}

TEST(TestModeSwitchTest, ConstructorTurnsTestModeOn)
{
    TestApplication app("/TESTINGMODE=3,2,1");
    EXPECT_TRUE(app.m_bTestMode);
    EXPECT_EQ(3, app.m_nTestShots);
    EXPECT_EQ(2, app.m_nTestWarmUpSeconds);
    EXPECT_EQ(1, app.m_nTestIntervalSeconds);
    // A global, so it is checked before the second application is constructed.
    EXPECT_EQ(1, g_TimerMode);

    TestApplication plain("/TESTINGMODE=3,2");
    EXPECT_FALSE(plain.m_bTestMode);
}

TEST(MonitorCopyRectTest, CentredPartWithTheTargetAspectRatio)
{
    struct Case
    {
        UINT sourceWidth, sourceHeight, targetWidth, targetHeight;
        RECT expected;
    };
    // The crop keeps one side whole and centres the other. For 1024 x 768 out of 1920 x 1080 the
    // width is 1080 * 1024 / 768 = 1440, and (1920 - 1440) / 2 = 240 is cut on each side. For the
    // portrait monitor the width is 1200 * 1080 / 1920 = 675; half of the remaining 1245 is
    // rounded down to 622, and 622 + 675 = 1297.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
        {1920, 1080, 1024, 768, {240, 0, 1680, 1080}},  // 4:3 out of 16:9: sides cut
        {1024, 768, 1920, 1080, {0, 96, 1024, 672}},    // 16:9 out of 4:3: top and bottom cut
        {1280, 1024, 640, 512, {0, 0, 1280, 1024}},     // same shape, smaller
        {1920, 1200, 1080, 1920, {622, 0, 1297, 1200}}, // portrait monitor
    };
    for (const Case& c : cases)
    {
        RECT rc = CenteredSourceRect(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight);
        EXPECT_EQ(c.expected.left, rc.left) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ(c.expected.top, rc.top) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ(c.expected.right, rc.right) << c.targetWidth << "x" << c.targetHeight;
        EXPECT_EQ(c.expected.bottom, rc.bottom) << c.targetWidth << "x" << c.targetHeight;
    }
}

TEST(HardwareCursorTest, MaskedPixelsAreTransparentAndRowsTurnTopDown)
{
    // 2 x 2, bottom-up: row 0 is the bottom row.
    const DWORD mask[4] = {0x00FFFFFF, 0, 0, 0x00FFFFFF};
    const DWORD color[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    DWORD surface[4] = {};
    ConvertCursorPixels(mask, color, 2, 2, surface);
    // The top left pixel comes from index 2, the start of the top row, and gains full alpha.
    // Indices 0 and 3 have a white mask and become 0 at surface[2] and surface[1].
    EXPECT_EQ(0xFF778899u, surface[0]);
    EXPECT_EQ(0u, surface[1]);
    EXPECT_EQ(0u, surface[2]);
    EXPECT_EQ(0xFF445566u, surface[3]);
}

TEST(BuildHashTest, ResourceTextIsReadOnceAndKept)
{
    std::string stored;
    LoadBuildHashOnce(stored);
    EXPECT_EQ("test-build-hash", stored);

    std::string kept = "earlier";
    // A string that already holds text is left alone, although the call above shows that the
    // resource can be read.
    LoadBuildHashOnce(kept);
    EXPECT_EQ("earlier", kept);
}

TEST(ApplicationNamesTest, BaseNamesBeforeAProductSetsThem)
{
    // Derives straight from CD3DApplication, so nothing that TestApplication sets can hide the
    // defaults.
    struct BareApplication : CD3DApplication
    {
        BareApplication() : CD3DApplication("") {}
    } app;
    EXPECT_EQ("Undefined", app.GetAppName());
    EXPECT_EQ("Undefined", app.GetShortName());
    EXPECT_EQ("0.0.0", app.GetVersion());
    EXPECT_EQ("en", app.GetLanguage());
    EXPECT_EQ("", app.GetBuildHash());
    // Without a translation the text comes back unchanged.
    EXPECT_EQ("text", app.TranslateText("text"));
}
