/*
 * Logs the source position of a fatal error, then calls the handler if set.
 */
#include "Utils/FatalError.h"

#include "Utils/Log.h"

void (*g_pfnFatalErrorHandler)() = nullptr;

void ReportFatalError(const char* pszFile, unsigned line)
{
    LogPrintf(&g_Log, "Error in %s, line %u\n", pszFile ? pszFile : "", line);
    if (g_pfnFatalErrorHandler)
        g_pfnFatalErrorHandler();
}
