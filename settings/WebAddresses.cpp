// The addresses of WebAddresses.h; their values come from the build
// (settings/CMakeLists.txt).
#include "WebAddresses.h"

namespace
{
// Joined to the address as plain text, so it opens the query itself: an address must not already
// contain a "?".
const char kSourceQuery[] = "?source=vellumar&url=settings_more";

const struct
{
    const char* pszTag;
    const char* pszAddress;
} kLanguageAddresses[] = {
    {"de", VELLUMAR_WEBSITE_DE},
    {"fr", VELLUMAR_WEBSITE_FR},
    {"ru", VELLUMAR_WEBSITE_RU},
};
} // namespace

std::string GetWebsiteAddress(const std::string& languageTag)
{
    std::string address = VELLUMAR_WEBSITE;
    for (const auto& language : kLanguageAddresses)
    {
        // The match is exact and case-sensitive: "de" takes its own entry, while "DE" or "de-AT"
        // keeps the default.
        if (languageTag == language.pszTag)
            address = language.pszAddress;
    }
    return address + kSourceQuery;
}
