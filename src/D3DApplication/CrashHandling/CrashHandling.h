// What happens when the player crashes or fails fatally: a minidump of its
// own in the temporary folder, the log closed, and a second copy of the
// player started with "/SHOWEXCEPTION /DUMP=<dump's name>" to offer the
// report, at most once a day after a report was sent ("LastErrorReportTime"
// under the product key).
#pragma once

#include <string>
#include <vector>

#include <windows.h>

// Called when the user chose to send a report; null until set.
extern void (*g_pfnErrorReportHandler)();

// The product key's name below the maker key, where the report date lives.
void SetCrashProductKeyName(const std::string& strName);

// The unhandled-exception filter: writes the dump, then runs the fatal-error
// hook. 1 when the dump was written, else 0.
LONG WINAPI WriteMiniDump(EXCEPTION_POINTERS* pExceptionPointers);

// The fatal-error hook: ends the process with exit code 1, silently when a
// report was sent today, else after starting the report copy.
[[noreturn]] void OnCrash();

// Today's date as "ddMMyy" into "LastErrorReportTime".
void StoreErrorReportDate();

// "ddMMyy" of today in the user's locale.
std::string GetErrorReportDateText();

// True when "LastErrorReportTime" holds today's date.
bool IsErrorReportSentToday();

// The temporary folder (with its "\"), or ".\" when there is none.
std::string GetMiniDumpFolder();

// "minidump-<process id>-<ticks>.dmp": a name no other crash uses.
std::string MakeMiniDumpName();

// The dump this process wrote in its crash; empty before or without one.
std::string GetCrashDumpPath();

// The dump named by "/DUMP=" in a report copy's command line, in the
// temporary folder; empty without the switch or for any name this program
// does not give its dumps.
std::string GetReportedMiniDumpPath(const char* pszCommandLine);
