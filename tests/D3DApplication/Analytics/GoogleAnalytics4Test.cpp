// The analytics hit builder with the poster and the tick replaced: which
// query fields each hit carries, in which order, and how values are encoded.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "D3DApplication/Analytics/AnalyticsSettings.h"
#include "D3DApplication/Analytics/AsyncHttpSession.h"
#include "D3DApplication/Analytics/GoogleAnalytics4.h"
#include "D3DApplication/Analytics/UrlEncode.h"

namespace
{
using Query = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> g_Posted;
// Time in milliseconds for the client. It stands still unless a test moves it, which makes the
// engagement times exact.
DWORD g_dwTick = 5000;

bool RecordPost(AsyncHttpSession*, const char* pszPath)
{
    g_Posted.push_back(pszPath);
    return false;
}

// Has the signature of timeGetTime, which TearDown puts back.
DWORD WINAPI FakeTick()
{
    return g_dwTick;
}

// The pairs of a posted path, in their order.
Query ParseHit(const std::string& strPath)
{
    const std::string kPrefix = "/g/collect?";
    EXPECT_EQ(0u, strPath.compare(0, kPrefix.size(), kPrefix)) << strPath;
    Query query;
    size_t pos = kPrefix.size();
    // With "<=" a trailing '&' yields one more, empty pair instead of passing unnoticed. For a
    // query "a=1&b=2", counted from 0, the pairs end at 3 and 7, and the next position, 8, is past
    // the length 7.
    while (pos <= strPath.size())
    {
        size_t end = strPath.find('&', pos);
        if (end == std::string::npos)
            end = strPath.size();
        const std::string pair = strPath.substr(pos, end - pos);
        const size_t eq = pair.find('=');
        // Splits at the first '='. A field without one becomes a key with an empty value. Values
        // stay encoded, so tests compare them with texts such as "%2F".
        query.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
        pos = end + 1;
    }
    return query;
}

std::vector<std::string> Keys(const Query& query)
{
    std::vector<std::string> keys;
    for (const auto& pair : query)
        keys.push_back(pair.first);
    return keys;
}

// Returns the first match. The "<absent>" text keeps a missing field apart from one that is there
// with an empty value.
std::string Value(const Query& query, const std::string& key)
{
    for (const auto& pair : query)
        if (pair.first == key)
            return pair.second;
    return "<absent>";
}

class GoogleAnalytics4Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Posted.clear();
        g_dwTick = 5000;
        g_pfnAnalyticsPost = RecordPost;
        g_pfnAnalyticsTick = FakeTick;
    }
    void TearDown() override
    {
        g_pfnAnalyticsPost = AsyncHttpPost;
        g_pfnAnalyticsTick = timeGetTime;
    }
    // An index past the recorded hits gives an empty query, so the checks fail with "<absent>"
    // instead of reading outside the vector.
    Query Hit(size_t i) { return i < g_Posted.size() ? ParseHit(g_Posted[i]) : Query(); }
};

// These lead a hit in this order, outside the sorting of the other keys. "sr" and "ul" appear once
// the client has a resolution and a language; the tests that set neither expect them to be
// missing.
const std::vector<std::string> kFixedKeys = {"v", "tid", "cid", "seg", "sr", "ul"};

std::vector<std::string> WithFixed(std::vector<std::string> keys)
{
    keys.insert(keys.begin(), kFixedKeys.begin(), kFixedKeys.end());
    return keys;
}
} // namespace

TEST_F(GoogleAnalytics4Test, StartHitsCarryTheFieldsOfTheirKindInKeyOrder)
{
    {
        // The arguments come back in the hits: 42 as "sct", true as the "_fv" of the first hit,
        // and the id as "cid". The engagement clock starts here, at tick 5000.
        GoogleAnalytics4 client(42, true, "0A1B2C3D-0000-1111-2222-333344445555");
        client.SetScreenResolution("1920x1080");
        client.SetLanguage("de");
        client.SetUserProperty("app_name", "Vellumar_3D");
        client.SetUserProperty("screen_count", "2");
        g_dwTick += 250;
        client.SendTiming(1234);
        g_dwTick += 10;
        client.SendScreenView("Vellumar_3D/Screensaver");
        g_dwTick += 70;
    }
    // Three sources make four hits: SendTiming one, SendScreenView a page view and a ScreenView,
    // and the destructor "end".
    ASSERT_EQ(4u, g_Posted.size());

    // The first hit of a new client: first visit, session start, hit 1.
    const Query timing = Hit(0);
    // The remaining keys go in byte order: '_' comes before the lower-case letters, and '.' before
    // 'n', so "up." precedes "upn.".
    EXPECT_EQ(WithFixed({"_et", "_fv", "_p", "_s", "_ss", "en", "epn.value", "sct", "sid", "up.app_name",
                         "upn.screen_count"}),
              Keys(timing));
    EXPECT_EQ("2", Value(timing, "v"));
    EXPECT_EQ(kAnalyticsMeasurementId, Value(timing, "tid"));
    EXPECT_EQ("0A1B2C3D-0000-1111-2222-333344445555", Value(timing, "cid"));
    EXPECT_EQ("1920x1080", Value(timing, "sr"));
    EXPECT_EQ("de", Value(timing, "ul"));
    // The tick went from 5000 to 5250 before this hit.
    EXPECT_EQ("250", Value(timing, "_et"));
    EXPECT_EQ("1", Value(timing, "_fv"));
    EXPECT_EQ("1", Value(timing, "_ss"));
    EXPECT_EQ("1", Value(timing, "_s"));
    EXPECT_EQ("timing", Value(timing, "en"));
    EXPECT_EQ("1234", Value(timing, "epn.value"));
    EXPECT_EQ("42", Value(timing, "sct"));
    // atoi gives 0 for text that is no number, "<absent>" included, so the range alone would let a
    // missing field pass. The digit check closes that gap.
    const int p = std::atoi(Value(timing, "_p").c_str());
    EXPECT_TRUE(p >= 0 && p <= 32767 && IsAllDigits(Value(timing, "_p")));

    // The page view carries the page and nothing of its parameters.
    const Query pageView = Hit(1);
    EXPECT_EQ(WithFixed({"_p", "_s", "dl", "dt", "en", "sct", "up.app_name", "upn.screen_count"}), Keys(pageView));
    EXPECT_EQ("2", Value(pageView, "_s"));
    EXPECT_EQ("Vellumar_3D%2FScreensaver", Value(pageView, "dl"));

    // Its engagement interval still restarted the clock.
    const Query screenView = Hit(2);
    EXPECT_EQ(WithFixed({"_et", "_p", "_s", "dl", "dt", "en", "ep.page_location", "ep.page_title", "sct", "sid",
                         "up.app_name", "upn.screen_count"}),
              Keys(screenView));
    // The 10 ms before SendScreenView were used up by the page view, although it carries no "_et".
    // The tick did not move between the two hits, which leaves 0 and not 10.
    EXPECT_EQ("0", Value(screenView, "_et"));
    EXPECT_EQ("ScreenView", Value(screenView, "en"));
    EXPECT_EQ(Value(timing, "sid"), Value(screenView, "sid"));

    // The destructor's "end" still carries the page.
    const Query end = Hit(3);
    EXPECT_EQ(WithFixed({"_et", "_p", "_s", "dl", "dt", "en", "sct", "sid", "up.app_name", "upn.screen_count"}),
              Keys(end));
    EXPECT_EQ("end", Value(end, "en"));
    EXPECT_EQ("70", Value(end, "_et"));
    // "_s" numbers the hits of one client, and the page view without a "sid" was counted too.
    EXPECT_EQ("4", Value(end, "_s"));
}

TEST_F(GoogleAnalytics4Test, KeepAliveIsAPageViewAndDebugModeLeadsTheKeys)
{
    {
        GoogleAnalytics4 client(1, false, "CID");
        // This event name goes out as "page_view", without "_et" or "sid" even though it is the
        // client's first hit.
        client.SendEvent("supportSession");
        GoogleAnalytics4::Parameters parameters = {{"debug_mode", "yes"}, {"b", "x"}, {"a", "7"}};
        client.SendHit("custom", parameters);
    }
    ASSERT_EQ(3u, g_Posted.size());
    // No first visit for a client id read from the registry.
    EXPECT_EQ((std::vector<std::string>{"v", "tid", "cid", "seg", "_p", "_s", "_ss", "en", "sct"}), Keys(Hit(0)));
    EXPECT_EQ("page_view", Value(Hit(0), "en"));
    // "debug_mode" turns into "_dbg" with the value 1, whatever its text "yes" says, and leaves no
    // "ep." field. "ep.b" comes before "epn.a" because the complete keys are sorted, prefix
    // included, and not the parameter names.
    EXPECT_EQ((std::vector<std::string>{"v", "tid", "cid", "seg", "_dbg", "_et", "_p", "_s", "en", "ep.b", "epn.a",
                                        "sct", "sid"}),
              Keys(Hit(1)));
    EXPECT_EQ("1", Value(Hit(1), "_dbg"));
}

TEST_F(GoogleAnalytics4Test, ParameterAndPropertyValuesChooseNumberOrText)
{
    // Just a non-empty run of digits counts as a number. A sign, a decimal point or a letter makes
    // the value text, and "007" keeps its zeros because the original characters are sent.
    const struct
    {
        const char* value;
        const char* key;
    } cases[] = {
        {"", "ep.x"}, {"-5", "ep.x"}, {"1.5", "ep.x"}, {"12a", "ep.x"}, {"007", "epn.x"}, {"0", "epn.x"},
    };
    for (const auto& c : cases)
    {
        g_Posted.clear();
        {
            GoogleAnalytics4 client(1, false, "CID");
            client.SetUserProperty("y", "first");
            client.SetUserProperty("y", c.value);
            client.SendHit("custom", {{"x", c.value}});
        }
        // The custom hit and the "end" of the destructor.
        ASSERT_EQ(2u, g_Posted.size());
        const Query hit = Hit(0);
        EXPECT_EQ(c.value, Value(hit, c.key)) << "value \"" << c.value << "\"";
        // A property set twice goes out once, with the later value.
        const std::string propertyKey = std::string(c.key[2] == 'n' ? "upn." : "up.") + "y";
        // The third character of the parameter's key tells the kinds apart, 'n' in "epn.x" and '.'
        // in "ep.x". The property must have made the same choice under its own prefix.
        EXPECT_EQ(c.value, Value(hit, propertyKey)) << "value \"" << c.value << "\"";
        // Both spellings are counted. For "007" the first value would belong under "up.y" and the
        // second under "upn.y", so a leftover of the first would show up here as 2.
        int n = 0;
        for (const auto& pair : hit)
            n += (pair.first == "up.y" || pair.first == "upn.y");
        EXPECT_EQ(1, n);
    }
}

TEST(UrlEncodeTest, EncodesEveryByteButTheUnreservedOnes)
{
    // The row starting with a zero byte needs its length of 3, as a plain literal would end there
    // and give an empty string. Bytes from 0x80 up are negative where char is signed and must
    // still come out as two digits, 0xE9 as "%E9".
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"caf\xE9", "caf%E9"},
        {"/?#%+", "%2F%3F%23%25%2B"},
        {std::string("\x00\x7F\xFF", 3), "%00%7F%FF"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, UrlEncode(c.in)) << c.in;
}

TEST_F(GoogleAnalytics4Test, EngagementTimeSurvivesTheTickWrap)
{
    // The client has to be created before the wrap. From 0xFFFFFF00 to 0 are 256 ticks and from
    // there to 0x100 another 256; unsigned subtraction gives the 512 expected below.
    g_dwTick = 0xFFFFFF00u;
    {
        GoogleAnalytics4 client(1, false, "CID");
        g_dwTick = 0x100u;
        client.SendEvent("wrap");
    }
    ASSERT_GE(g_Posted.size(), 1u);
    EXPECT_EQ("512", Value(Hit(0), "_et"));
}

// The C runtime's rand() stops at 32767; the session number uses the whole
// range 0..1000000000 and goes out as its decimal text.
TEST_F(GoogleAnalytics4Test, SessionNumbersSpanTheirWholeRange)
{
    bool bAbove32767 = false;
    // One number could be small by chance. With an even spread about 1 in 30000 is not above
    // 32767, so 40 such numbers in a row are practically impossible.
    for (int i = 0; i < 40; ++i)
    {
        g_Posted.clear();
        {
            GoogleAnalytics4 client(1, false, "CID");
            const int32_t n = client.GetSessionNumber();
            EXPECT_TRUE(n >= 0 && n <= 1000000000) << n;
            bAbove32767 |= n > 32767;
            client.SendEvent("x");
            EXPECT_EQ(std::to_string(n), Value(Hit(0), "sid"));
        }
    }
    EXPECT_TRUE(bAbove32767);
}

TEST_F(GoogleAnalytics4Test, HeadersAndSessionSettings)
{
    // The client ends with the test body, before TearDown, so its "end" hit still goes to
    // RecordPost.
    GoogleAnalytics4 client(1, false, "CID");
    AsyncHttpSession* pSession = client.GetSession();
    EXPECT_TRUE(pSession->bSecure);
    EXPECT_EQ(kAnalyticsHost, pSession->strHost);
    client.BuildAnalyticsHeaders();
    const std::string agent = client.GetUserAgent();
    EXPECT_FALSE(agent.empty());
    // The whole text is compared, so the order of the headers and the "\n" after the last one
    // count as well.
    EXPECT_EQ("User-Agent: " + agent + "\nContent-Length: 0\nContent-Type: text/plain; charset=utf-8\nOrigin: " +
                  kAnalyticsOrigin +
                  "\nsec-fetch-site: cross-site\nsec-fetch-mode: no-cors\nsec-fetch-dest: empty\nConnection: close\n",
              pSession->strHeaders);
    // A test build never sends to the service.
    EXPECT_STREQ("localhost", kAnalyticsHost);
}
