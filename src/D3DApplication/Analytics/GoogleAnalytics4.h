// Usage analytics client: one measurement hit per event, posted as an HTTPS
// POST whose query string holds the whole hit (path "/g/collect?...", empty
// body). Posting never blocks and its outcome is ignored; only the "end" hit
// sent by the destructor is waited for, at most a second, because the process
// usually exits right after it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <windows.h>

struct AsyncHttpSession;

// Where hits are posted and where the millisecond tick comes from. The
// defaults are AsyncHttpPost and timeGetTime; tests put their own here.
using AnalyticsPostFunction = bool (*)(AsyncHttpSession* pSession, const char* pszPath);
using AnalyticsTickFunction = DWORD(WINAPI*)();
extern AnalyticsPostFunction g_pfnAnalyticsPost;
extern AnalyticsTickFunction g_pfnAnalyticsTick;

// The longest the destructor waits for the "end" hit to go out.
constexpr DWORD kAnalyticsEndWaitMs = 1000;

class GoogleAnalytics4
{
public:
    using Parameters = std::map<std::string, std::string>;

    GoogleAnalytics4(int32_t nSessionCount, bool bFirstVisit, const std::string& strClientId);
    virtual ~GoogleAnalytics4();
    GoogleAnalytics4(const GoogleAnalytics4&) = delete;
    GoogleAnalytics4& operator=(const GoogleAnalytics4&) = delete;

    // The browser's user-agent text; application name + "/" + version without it.
    std::string GetUserAgent() const;
    // Hands the session the request headers, replacing the earlier ones.
    void BuildAnalyticsHeaders();

    void SetUserProperty(const std::string& strName, const std::string& strValue);
    void SendEvent(const std::string& strEventName);
    void SendScreenView(const std::string& strPage);
    void SendTiming(int32_t nMilliseconds);
    void SendHit(const std::string& strEventName, Parameters parameters);

    // Set by the analytics start; resolution and language also join the fixed query.
    void SetAppName(const std::string& strName) { m_strAppName = strName; }
    void SetVersion(const std::string& strVersion) { m_strVersion = strVersion; }
    void SetScreenResolution(const std::string& strResolution);
    void SetLanguage(const std::string& strLanguage);

    int32_t GetSessionNumber() const { return m_nSessionNumber; }
    AsyncHttpSession* GetSession() const { return m_pSession.get(); }

private:
    std::unique_ptr<AsyncHttpSession> m_pSession;
    std::string m_strClientId;
    std::string m_strFixedQuery;
    std::string m_strScreenResolution;
    std::string m_strLanguage;
    std::string m_strVersion;
    std::string m_strAppName;
    uint32_t m_dwLastHitTime;
    std::string m_strPageLocation;
    int32_t m_nSessionCount;
    int32_t m_nSessionNumber;
    int32_t m_nHitCounter;
    bool m_bFirstVisit;
    std::map<std::string, std::string> m_UserProperties;
};
