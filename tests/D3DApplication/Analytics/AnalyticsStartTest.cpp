// The player's analytics start and keep-alive on an application object
// without a device: the user properties and page it sends, the registry
// counter it moves, and the keep-alive thresholds of application time.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "D3DApplication/Analytics/AsyncHttpSession.h"
#include "D3DApplication/Analytics/GoogleAnalytics4.h"
#include "D3DApplication/Framework/D3DApplication.h"
#include "Utils/Timers/MultimediaTimer.h"

namespace
{
std::vector<std::string> g_Posted;

// Takes the place of AsyncHttpPost. The path is copied into a string, so the pointer need not
// outlive the call, and false is also what the real poster returns for a request still under way.
bool RecordPost(AsyncHttpSession*, const char* pszPath)
{
    g_Posted.push_back(pszPath);
    return false;
}

// Looks for a whole pair, with '&' before it and '&' or the end of the path after it.
// "upn.screen_count=3" is therefore not found in "&upn.screen_count=30". The first pair after the
// '?' has no '&' before it and would be missed.
bool Has(const std::string& path, const std::string& pair)
{
    const std::string tail = "&" + pair;
    return path.find(tail + "&") != std::string::npos ||
           (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0);
}

// The path must contain "&en="; the 4 skips that text. "&en=end&sct=1" gives "end". When the event
// is the last field, the second find returns npos and substr cuts the oversized length at the end
// of the path.
std::string EventOf(const std::string& path)
{
    const size_t at = path.find("&en=");
    return path.substr(at + 4, path.find('&', at + 4) - at - 4);
}

// Fixes the texts that go into the hits, and the using declarations open the base class members to
// the tests, which set up the state that a device would otherwise provide.
class AnalyticsApp : public CD3DApplication
{
public:
    AnalyticsApp() : CD3DApplication("") {}
    std::string GetAppName() override { return "My Saver"; }
    std::string GetVersion() override { return "1.2"; }
    std::string GetLanguage() override { return "fr"; }
    std::string GetBuildHash() override { return m_strBuildHash; }

    std::string m_strBuildHash = "release_4f2a9c";
    using CD3DApplication::AnalyticsKeepAlive;
    using CD3DApplication::InitAnalytics;
    using CD3DApplication::m_bWallpaperMode;
    using CD3DApplication::m_d3dpp;
    using CD3DApplication::m_dwNumMonitors;
    using CD3DApplication::m_fLastAnalyticsTime;
    using CD3DApplication::m_Monitors;
    using CD3DApplication::m_pAnalytics;
    using CD3DApplication::m_pAppTimer;
    using CD3DApplication::m_strAnalyticsPage;
};

// The poster is a global pointer, so it is swapped before each test and put back afterwards;
// otherwise later tests in this process would record their hits instead of sending them.
class AnalyticsStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Posted.clear();
        g_pfnAnalyticsPost = RecordPost;
    }
    void TearDown() override { g_pfnAnalyticsPost = AsyncHttpPost; }
};
} // namespace

TEST_F(AnalyticsStartTest, StartSendsTheMachineAndThePage)
{
    // The sizes must come from differences, not from the right and bottom edges: the second screen
    // is 3200 - 1920 = 1280 wide, and the third, left of the origin, is 0 - (-800) = 800 wide.
    const RECT screens[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {-800, 0, 0, 600}};
    // Both hashes must give the version "1.2.4f2a9c": the part up to the underscore is not
    // reported.
    for (const char* hash : {"release_4f2a9c", "4f2a9c"})
    {
        g_Posted.clear();
        {
            // The application lives in an inner scope because its end posts the fourth hit, "end",
            // which has to be recorded before the count is checked.
            AnalyticsApp app;
            app.m_strBuildHash = hash;
            app.m_bWallpaperMode = 1;
            app.m_d3dpp.BackBufferWidth = 800;
            app.m_d3dpp.BackBufferHeight = 600;
            app.m_dwNumMonitors = 3;
            for (int i = 0; i < 3; ++i)
                app.m_Monitors[i].rcScreen = screens[i];
            app.InitAnalytics();
            ASSERT_TRUE(app.m_pAnalytics);
            EXPECT_EQ("My_Saver/Wallpaper", app.m_strAnalyticsPage);
        }
        ASSERT_EQ(4u, g_Posted.size());
        EXPECT_EQ("timing", EventOf(g_Posted[0]));
        EXPECT_EQ("page_view", EventOf(g_Posted[1]));
        EXPECT_EQ("ScreenView", EventOf(g_Posted[2]));
        EXPECT_EQ("end", EventOf(g_Posted[3]));
        const std::string& hit = g_Posted[2];
        EXPECT_NE(std::string::npos, hit.find("&seg=1&sr=800x600&ul=fr&")) << hit;
        for (const char* pair : {"up.app_name=My_Saver", "up.app_version=1.2.4f2a9c", "up.is_wallpaper=True",
                                 "up.language=fr", "upn.screen_count=3", "up.screen_size=1920x1080",
                                 "up.screen_size2=1280x1024", "up.screen_size3=800x600", "dl=My_Saver%2FWallpaper"})
            EXPECT_TRUE(Has(hit, pair)) << pair << " in " << hit;
        // The value depends on the system the test runs on, so just the field's presence is
        // checked.
        EXPECT_NE(std::string::npos, hit.find("&up.os_version=")) << hit;
    }
}

TEST_F(AnalyticsStartTest, KeepAliveFollowsApplicationTime)
{
    // The page view starts between 299 and 301 seconds after the last hit, and the additional
    // ScreenView between 1799 and 2000.
    const struct
    {
        float fSecondsSinceHit;
        std::vector<std::string> events;
    } cases[] = {
        {299.0f, {}},
        {301.0f, {"page_view"}},
        {1799.0f, {"page_view"}},
        {2000.0f, {"page_view", "ScreenView"}},
    };
    for (const auto& c : cases)
    {
        AnalyticsApp app;
        app.InitAnalytics();
        ASSERT_TRUE(app.m_pAnalytics);
        // The last hit lies at 10 and not at 0, so that the elapsed time is tested and not the
        // clock itself: the first case sets the timer to 309 and must still send nothing.
        app.m_fLastAnalyticsTime = 10.0f;
        app.m_pAppTimer->SetTime(10.0f + c.fSecondsSinceHit);
        // Drops the hits that InitAnalytics posted, leaving those of the keep-alive.
        g_Posted.clear();
        app.AnalyticsKeepAlive();
        std::vector<std::string> events;
        for (const std::string& path : g_Posted)
            events.push_back(EventOf(path));
        EXPECT_EQ(c.events, events) << c.fSecondsSinceHit;
        if (!c.events.empty())
        {
            // Sending must move the stored time up to the present, at least 311 in the 301 case.
            // Without that the next call would send the same hits again.
            EXPECT_GE(app.m_fLastAnalyticsTime, 10.0f + c.fSecondsSinceHit);
            // The next turn has nothing to send.
            g_Posted.clear();
            app.AnalyticsKeepAlive();
            EXPECT_TRUE(g_Posted.empty());
        }
    }
}
