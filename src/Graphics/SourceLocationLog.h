// The "Error in <file>, line <n>" log line of failures that need no crash
// handling, with the file's own name rather than the build path.
#pragma once

void LogErrorAtSourceLine(const char* pszFile, unsigned line);

#define LOG_ERROR_AT_THIS_LINE() LogErrorAtSourceLine(__FILE__, __LINE__)
