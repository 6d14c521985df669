// CD3DApplication: the usage analytics start once the device exists, and the
// keep-alive that the frame loop runs on idle turns.
#include <cstdio>
#include <string>

#include <windows.h>

#include "D3DApplication/Analytics/AnalyticsRegistry.h"
#include "D3DApplication/Analytics/AnalyticsSystemFacts.h"
#include "D3DApplication/Analytics/GoogleAnalytics4.h"
#include "D3DApplication/Framework/D3DApplication.h"
#include "Utils/Timers/MultimediaTimer.h"

namespace
{
// Keep-alive: a "supportSession" page view after this long without a hit,
// a full screen view after the longer one.
const float kKeepAliveSeconds = 300.0f;
const float kScreenViewAgainSeconds = 1800.0f;

// Expects a format with exactly two unsigned fields; the result is cut at 63 characters. "%ux%u"
// with 1920 and 1080 gives "1920x1080".
std::string Format(const char* pszFormat, unsigned a, unsigned b)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), pszFormat, a, b);
    return buffer;
}
} // namespace

// Needs the final m_d3dpp for the screen resolution. When it returns early m_pAnalytics stays
// null, which turns AnalyticsKeepAlive into a no-op.
void CD3DApplication::InitAnalytics()
{
    const std::string strBuildHash = GetBuildHash();
    std::string strAppName = GetAppName();
    const std::string strVersion = GetVersion();
    for (char& c : strAppName)
        if (c == ' ')
            c = '_';

    bool bCreated = false;
    const std::string strClientId = GetClientGuid(bCreated);
    // Leaves before the session count is raised, so a start without a client id is not counted.
    if (strClientId.empty())
        return;
    const int32_t nSessionCount = IncrementSessionCount();

    m_pAnalytics.reset(new GoogleAnalytics4(nSessionCount, bCreated, strClientId));
    GoogleAnalytics4& analytics = *m_pAnalytics;
    analytics.SetAppName(strAppName);
    analytics.SetUserProperty("app_name", strAppName);
    analytics.BuildAnalyticsHeaders();

    const size_t underscore = strBuildHash.rfind('_');
    const std::string strFullVersion =
        strVersion + "." + (underscore == std::string::npos ? strBuildHash : strBuildHash.substr(underscore + 1));
    analytics.SetVersion(strFullVersion);
    analytics.SetUserProperty("app_version", strFullVersion);
    analytics.BuildAnalyticsHeaders();

    analytics.SetScreenResolution(Format("%ux%u", m_d3dpp.BackBufferWidth, m_d3dpp.BackBufferHeight));
    analytics.SetLanguage(GetLanguage());
    analytics.SetUserProperty("language", GetLanguage());

    std::string text;
    if (QueryOsVersion(text))
        analytics.SetUserProperty("os_version", text);
    analytics.SetUserProperty("is_wallpaper", m_bWallpaperMode ? "True" : "False");
    analytics.SetUserProperty("screen_count", std::to_string(static_cast<unsigned>(m_dwNumMonitors)));
    for (DWORD i = 0; i < m_dwNumMonitors; ++i)
    {
        const RECT& rc = m_Monitors[i].rcScreen;
        char size[64];
        std::snprintf(size, sizeof(size), "%ix%i", static_cast<int>(rc.right - rc.left),
                      static_cast<int>(rc.bottom - rc.top));
        // The first monitor is "screen_size" without a number, the second "screen_size2", the
        // third "screen_size3".
        analytics.SetUserProperty(i == 0 ? std::string("screen_size") : "screen_size" + std::to_string(i + 1), size);
    }
    if (QueryCountry(text))
        analytics.SetUserProperty("country", text);
    if (QueryOsLanguage(text))
        analytics.SetUserProperty("os_language", text);

    // Kept in a member because AnalyticsKeepAlive sends the same page again.
    m_strAnalyticsPage = strAppName + "/" + (m_bWallpaperMode ? "Wallpaper" : "Screensaver");
    // Seconds become milliseconds: 2.5 is sent as 2500.
    analytics.SendTiming(static_cast<int32_t>(m_pAppTimer->GetTime() * 1000.0));
    analytics.SendScreenView(m_strAnalyticsPage);
    m_fLastAnalyticsTime = static_cast<float>(m_pAppTimer->GetTime());
}

void CD3DApplication::AnalyticsKeepAlive()
{
    if (!m_pAnalytics)
        return;
    // After 300 seconds or less nothing is sent, after 400 the "supportSession" event, after 2000
    // the screen view.
    const float fElapsed = static_cast<float>(m_pAppTimer->GetTime()) - m_fLastAnalyticsTime;
    if (!(fElapsed > kKeepAliveSeconds))
        return;
    if (fElapsed > kScreenViewAgainSeconds)
        m_pAnalytics->SendScreenView(m_strAnalyticsPage);
    else
        m_pAnalytics->SendEvent("supportSession");
    // Either hit restarts the count, so the longer limit is reached only if no call came between
    // 300 and 1800 seconds.
    m_fLastAnalyticsTime = static_cast<float>(m_pAppTimer->GetTime());
}
