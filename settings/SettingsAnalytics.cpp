// The settings program's usage analytics of SettingsAnalytics.h.
#include "SettingsAnalytics.h"

#include <cstdio>
#include <memory>

#include "D3DApplication/Analytics/AnalyticsRegistry.h"
#include "D3DApplication/Analytics/AnalyticsSystemFacts.h"
#include "D3DApplication/Analytics/GoogleAnalytics4.h"
#include "HardwareFacts.h"

namespace
{
// Makes the dialog's analytics client, describes the app and system to it and sends one screen
// view. The client sits in a function-local static that SendSettingsAnalytics fills,
// GetSettingsAnalytics lends out and ReleaseSettingsAnalytics empties, so a borrowed pointer is
// good only until the next send or release. The opt-out and the client id are checked before the
// session is counted, so a refused call leaves the count and an earlier client as they were.
const char kAnalyticsAppName[] = "Vellumar";
const char kAnalyticsVersion[] = "1.1.4";
const char kScreenName[] = "Settings";

std::unique_ptr<GoogleAnalytics4>& Client()
{
    static std::unique_ptr<GoogleAnalytics4> s_pClient;
    return s_pClient;
}

// pszFormat must hold exactly two long-sized conversions: "%lix%li" with 1920 and 1080 gives
// "1920x1080".
std::string SizeText(const char* pszFormat, long nWidth, long nHeight)
{
    char szText[64];
    std::snprintf(szText, sizeof(szText), pszFormat, nWidth, nHeight);
    return szText;
}
} // namespace

void SendSettingsAnalytics(const MonitorRecord* pMonitors, UINT nMonitors)
{
    if (IsAnalyticsDisabled())
        return;
    bool bCreated = false;
    const std::string clientId = GetClientGuid(bCreated);
    if (clientId.empty())
        return;
    const int32_t nSessionCount = IncrementSessionCount();

    // The earlier client ends (and says so) before the new one starts.
    Client().reset();
    // A lone reset(new ...) would construct the new client before destroying the old one, hence
    // the separate reset above.
    Client().reset(new GoogleAnalytics4(nSessionCount, bCreated, clientId));
    GoogleAnalytics4& analytics = *Client();

    std::string appName = kAnalyticsAppName;
    for (char& c : appName)
        if (c == ' ')
            c = '_';
    analytics.SetAppName(appName);
    analytics.SetUserProperty("app_name", appName);
    analytics.SetVersion(kAnalyticsVersion);
    analytics.SetUserProperty("app_version", kAnalyticsVersion);
    analytics.BuildAnalyticsHeaders();

    analytics.SetScreenResolution(SizeText("%lux%lu", static_cast<unsigned long>(GetSystemMetrics(SM_CXSCREEN)),
                                           static_cast<unsigned long>(GetSystemMetrics(SM_CYSCREEN))));
    const std::string language = GetUiLanguageTag();
    analytics.SetLanguage(language);
    analytics.SetUserProperty("language", language);

    std::string text;
    if (QueryOsVersion(text))
        analytics.SetUserProperty("os_version", text);
    analytics.SetUserProperty("screen_count", std::to_string(nMonitors));
    for (UINT i = 0; i < nMonitors; ++i)
    {
        const RECT& rc = pMonitors[i].rcMonitor;
        // The first monitor's property has no number and the others count from 2: two monitors
        // give "screen_size" and "screen_size2".
        analytics.SetUserProperty(i == 0 ? std::string("screen_size") : "screen_size" + std::to_string(i + 1),
                                  SizeText("%lix%li", rc.right - rc.left, rc.bottom - rc.top));
    }
    if (QueryCountry(text))
        analytics.SetUserProperty("country", text);
    if (QueryOsLanguage(text))
        analytics.SetUserProperty("os_language", text);

    analytics.SendScreenView(appName + "/" + kScreenName);
}

GoogleAnalytics4* GetSettingsAnalytics()
{
    return Client().get();
}

void ReleaseSettingsAnalytics()
{
    Client().reset();
}
