/*
 * Logs a failure's line number with the file name cut to what follows the last slash or backslash.
 */
#include "Graphics/SourceLocationLog.h"

#include <cstring>

#include "Utils/Log.h"

void LogErrorAtSourceLine(const char* pszFile, unsigned line)
{
    const char* pszName = pszFile;
    for (const char* p = pszFile; *p; ++p)
        if (*p == '/' || *p == '\\')
            pszName = p + 1;
    LogPrintf(&g_Log, "Error in %s, line %u\n", pszName, line);
}
