// Windows writes the switches in several forms ("/c:1234", "/c 1234",
// "/p 1234", "/S", "-s"), so the parser is lenient: any "/" or "-" after the
// program name is the switch, and the number is found wherever it starts.
#include "ScreensaverCommandLine.h"

#include <cctype>
#include <cstdlib>

namespace
{

const char* SkipProgramName(const char* p)
{
    if (*p == '"')
    {
        ++p;
        while (*p && *p != '"')
            ++p;
        return *p ? p + 1 : p;
    }
    while (*p && *p != ' ')
        ++p;
    return *p ? p + 1 : p;
}

// The number that follows the switch letter, wherever its digits begin; a
// sign before them is skipped like any other character.
int32_t ReadWindowNumber(const char* p)
{
    while (*p && !isdigit(static_cast<unsigned char>(*p)))
        ++p;
    return *p ? static_cast<int32_t>(strtol(p, nullptr, 10)) : 0;
}

} // namespace

ScreensaverCommand ParseScreensaverCommandLine(const char* pszCommandLine)
{
    const ScreensaverCommand settings = {ModeSettings, 0};
    if (!pszCommandLine)
        return settings;
    const char* p = SkipProgramName(pszCommandLine);
    while (*p && *p != '/' && *p != '-')
        ++p;
    if (!*p)
        return settings;

    const char* pLetter = p + 1;
    switch (tolower(static_cast<unsigned char>(*pLetter)))
    {
    case 'a':
        return {ModeChangePassword, ReadWindowNumber(pLetter + 1)};
    case 'c':
        return {ModeSettings, ReadWindowNumber(pLetter + 1)};
    case 'p':
        return {ModePreview, ReadWindowNumber(pLetter + 1)};
    case 't':
        return {ModeNone, 0};
    default: // "/s", any other letter, or nothing after the switch sign
        return {ModeRun, 0};
    }
}
