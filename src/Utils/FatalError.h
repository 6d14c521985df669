// A fatal error at a source line: logged, then handed to the process-wide
// hook (the crash handler, once the application installs it).
#pragma once

extern void (*g_pfnFatalErrorHandler)();

// Logs "Error in %s, line %u\n", then calls g_pfnFatalErrorHandler when set.
void ReportFatalError(const char* pszFile, unsigned line);

#define FATAL_ERROR() ReportFatalError(__FILE__, __LINE__)
