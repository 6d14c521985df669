/*
 * Picks three whole numbers out of the command line with a regular expression and stores them only
 * once the entire switch has matched.
 */
#include "D3DApplication/Framework/TestModeSwitch.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <regex>
#include <string>

namespace
{
int32_t ToClampedInt32(const std::string& digits)
{
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would clamp a good
    // number.
    errno = 0;
    unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    const unsigned long long largest = static_cast<unsigned long long>(std::numeric_limits<int32_t>::max());
    if (errno == ERANGE || value > largest)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
} // namespace

bool ParseTestModeSwitch(const char* pszCommandLine, TestModeSettings& settings)
{
    if (pszCommandLine == nullptr)
        return false;
    // Built once, on the first call that gets here. The groups take digits only, so a sign before
    // a number prevents a match.
    static const std::regex kSwitch("/TESTINGMODE=(\\d+),(\\d+),(\\d+)", std::regex::ECMAScript);
    std::cmatch match;
    if (!std::regex_search(pszCommandLine, match, kSwitch))
        return false;
    settings.nShots = ToClampedInt32(match[1].str());
    settings.nWarmUpSeconds = ToClampedInt32(match[2].str());
    settings.nIntervalSeconds = ToClampedInt32(match[3].str());
    return true;
}
