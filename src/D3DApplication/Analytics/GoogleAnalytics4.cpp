// The analytics client: the hit builder and the events the player sends.
// rand_s gives the session number its whole range (the C runtime's rand()
// stops at 32767); it must be asked for before the runtime headers.
#define _CRT_RAND_S
#include "D3DApplication/Analytics/GoogleAnalytics4.h"

#include <cstdlib>

#include <mmsystem.h>
#include <urlmon.h>

#include "D3DApplication/Analytics/AnalyticsSettings.h"
#include "D3DApplication/Analytics/AsyncHttpSession.h"
#include "D3DApplication/Analytics/UrlEncode.h"

// Builds analytics hits as query strings and posts them through a replaceable function, with a
// replaceable clock. The constructor prepares the session and the query part common to all hits;
// the setters extend that part or the user properties. The Send methods end in SendHit, which adds
// the per-hit values and carries the hit counter, first-visit flag, last tick and page from one
// hit to the next.
AnalyticsPostFunction g_pfnAnalyticsPost = AsyncHttpPost;
AnalyticsTickFunction g_pfnAnalyticsTick = timeGetTime;

namespace
{
// Session numbers run from 0 to 1000000000.
const uint32_t kSessionNumberRange = 1000000001u;

int32_t DrawSessionNumber()
{
    unsigned int value = 0;
    // If rand_s fails, two 15-bit draws are joined into 30 bits, up to 1073741823, which still
    // covers the range.
    if (rand_s(&value) != 0)
        value = static_cast<unsigned int>(std::rand()) << 15 ^ static_cast<unsigned int>(std::rand());
    return static_cast<int32_t>(value % kSessionNumberRange);
}

void PutParameter(std::map<std::string, std::string>& query, const char* pszNumeric, const char* pszText,
                  const std::string& strKey, const std::string& strValue)
{
    // The value decides the prefix: for an event parameter named "value", "250" goes out as
    // epn.value and "menu" as ep.value.
    query[(IsAllDigits(strValue) ? pszNumeric : pszText) + strKey] = strValue;
}
} // namespace

GoogleAnalytics4::GoogleAnalytics4(int32_t nSessionCount, bool bFirstVisit, const std::string& strClientId)
    : m_strClientId(strClientId), m_strAppName("undefined"), m_dwLastHitTime(g_pfnAnalyticsTick()),
      m_nSessionCount(nSessionCount), m_nSessionNumber(DrawSessionNumber()), m_nHitCounter(0),
      m_bFirstVisit(bFirstVisit)
{
    m_strFixedQuery = std::string("v=2") + "&tid=" + kAnalyticsMeasurementId + "&cid=" + m_strClientId + "&seg=1";
    m_pSession.reset(new AsyncHttpSession());
    m_pSession->bSecure = true;
    m_pSession->strHost = kAnalyticsHost;
    // Name and version are not known yet: the fall-back agent reads "/".
    const std::string strAppName = m_strAppName;
    m_strAppName.clear();
    // Set before any post, because the first one opens the session with this agent.
    m_pSession->strAgent = GetUserAgent();
    m_strAppName = strAppName;
}

GoogleAnalytics4::~GoogleAnalytics4()
{
    SendEvent("end");
    // The process usually ends right after this hit: let it go out, but
    // never hold the exit up for long on a slow or silent server.
    AsyncHttpWaitForRequests(m_pSession.get(), kAnalyticsEndWaitMs);
}

std::string GoogleAnalytics4::GetUserAgent() const
{
    char buffer[1024] = {};
    DWORD dwSize = sizeof(buffer);
    if (SUCCEEDED(ObtainUserAgentString(0, buffer, &dwSize)))
        return std::string(buffer);
    return m_strAppName + "/" + m_strVersion;
}

// The headers are a snapshot: they are empty until this runs, and a later change of the name or
// version that GetUserAgent falls back on needs another call.
void GoogleAnalytics4::BuildAnalyticsHeaders()
{
    std::string headers;
    headers += "User-Agent: " + GetUserAgent() + "\n";
    headers += "Content-Length: 0\n";
    headers += "Content-Type: text/plain; charset=utf-8\n";
    headers += std::string("Origin: ") + kAnalyticsOrigin + "\n";
    headers += "sec-fetch-site: cross-site\n";
    headers += "sec-fetch-mode: no-cors\n";
    headers += "sec-fetch-dest: empty\n";
    headers += "Connection: close\n";
    m_pSession->strHeaders = headers;
}

void GoogleAnalytics4::SetScreenResolution(const std::string& strResolution)
{
    m_strScreenResolution = strResolution;
    // Appends, as SetLanguage does, so a second call would add a second value rather than replace
    // the first.
    m_strFixedQuery += "&sr=" + strResolution;
}

void GoogleAnalytics4::SetLanguage(const std::string& strLanguage)
{
    m_strLanguage = strLanguage;
    m_strFixedQuery += "&ul=" + strLanguage;
}

void GoogleAnalytics4::SetUserProperty(const std::string& strName, const std::string& strValue)
{
    m_UserProperties[strName] = strValue;
}

void GoogleAnalytics4::SendEvent(const std::string& strEventName)
{
    // The page_view sent for supportSession has no page_location, so SendHit keeps the page it
    // remembers.
    SendHit(strEventName == "supportSession" ? "page_view" : strEventName, Parameters());
}

void GoogleAnalytics4::SendScreenView(const std::string& strPage)
{
    Parameters parameters;
    parameters["page_location"] = strPage;
    parameters["page_title"] = strPage;
    // page_view goes first because it stores the page; ScreenView then carries the new page in dl
    // and dt.
    SendHit("page_view", parameters);
    SendHit("ScreenView", parameters);
}

void GoogleAnalytics4::SendTiming(int32_t nMilliseconds)
{
    Parameters parameters;
    parameters["value"] = std::to_string(nMilliseconds);
    SendHit("timing", parameters);
}

// Takes the parameters by value, so the additions here stay out of the map that SendScreenView
// uses twice.
void GoogleAnalytics4::SendHit(const std::string& strEventName, Parameters parameters)
{
    std::string query = m_strFixedQuery;
    parameters["session_id"] = std::to_string(m_nSessionNumber);
    // A last tick of 4294967000 and a present one of 704 give 1000 ms. The first hit counts from
    // construction.
    const uint32_t dwNow = g_pfnAnalyticsTick();
    // Unsigned, so a tick that wrapped past 2^32 still gives the interval.
    parameters["engagement_time_msec"] = std::to_string(static_cast<uint32_t>(dwNow - m_dwLastHitTime));
    m_dwLastHitTime = g_pfnAnalyticsTick();

    std::map<std::string, std::string> q;
    if (m_bFirstVisit)
    {
        q["_fv"] = "1";
        m_bFirstVisit = false;
    }
    // The counter is zero only before the first hit, which therefore carries _ss and _s=1; the
    // next sends _s=2.
    if (m_nHitCounter == 0)
    {
        q["_ss"] = "1";
        m_nHitCounter = 1;
    }
    else
    {
        ++m_nHitCounter;
    }
    q["sct"] = std::to_string(m_nSessionCount);
    q["_s"] = std::to_string(m_nHitCounter);
    q["_p"] = std::to_string(std::rand() % 0x7FFFFFFF);
    q["en"] = strEventName;

    if (strEventName == "page_view")
    {
        Parameters::const_iterator it = parameters.find("page_location");
        if (it != parameters.end())
            m_strPageLocation = it->second;
    }
    else
    {
        for (const auto& parameter : parameters)
        {
            if (parameter.first == "engagement_time_msec")
                q["_et"] = parameter.second;
            else if (parameter.first == "session_id")
                q["sid"] = parameter.second;
            else if (parameter.first == "debug_mode")
                q["_dbg"] = "1";
            else
                PutParameter(q, "epn.", "ep.", parameter.first, parameter.second);
        }
    }
    // The page stays with later hits of other kinds, such as timing, until a new page_view
    // replaces it.
    if (!m_strPageLocation.empty())
    {
        q["dl"] = m_strPageLocation;
        q["dt"] = m_strPageLocation;
    }
    for (const auto& property : m_UserProperties)
        PutParameter(q, "upn.", "up.", property.first, property.second);

    // Only the values are encoded, so parameter and property names must already fit a query.
    for (const auto& pair : q)
        query += "&" + pair.first + "=" + UrlEncode(pair.second);
    const std::string strPath = "/g/collect?" + query;
    // The result is ignored: AsyncHttpPost returns false even for a request it has queued.
    g_pfnAnalyticsPost(m_pSession.get(), strPath.c_str());
}
