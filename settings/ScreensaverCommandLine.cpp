// Windows writes the switches in several forms ("/c:1234", "/c 1234",
// "/p 1234", "/S", "-s"), so the parser is lenient: any "/" or "-" after the
// program name is the switch, and the number is found wherever it starts.
#include "ScreensaverCommandLine.h"

#include <cctype>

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

// The window number that follows the switch letter, wherever its digits
// begin. Windows writes a handle as the decimal of its 32-bit value, signed
// ("-131805") or unsigned ("4294836515"): both give the same handle. A
// number that fits neither form names no window.
int32_t ReadWindowNumber(const char* p)
{
    while (*p && !isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p)
        return 0;
    const bool bNegative = p[-1] == '-';
    // Leading zeros carry nothing; eleven digits more are out of range anyway.
    while (p[0] == '0' && isdigit(static_cast<unsigned char>(p[1])))
        ++p;
    uint64_t value = 0;
    for (int nDigits = 0; isdigit(static_cast<unsigned char>(*p)); ++p, ++nDigits)
    {
        if (nDigits == 10)
            return 0;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (bNegative)
        return value <= 0x80000000ull ? static_cast<int32_t>(-static_cast<int64_t>(value)) : 0;
    return value <= 0xFFFFFFFFull ? static_cast<int32_t>(static_cast<uint32_t>(value)) : 0;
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
