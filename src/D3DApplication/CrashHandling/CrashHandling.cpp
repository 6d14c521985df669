/*
 * Turns a crash into a minidump and hands it on for reporting. WriteMiniDump writes the dump,
 * records its path in g_strCrashDumpPath and then calls the fatal-error hook. OnCrash, written to
 * serve as that hook, reads the path and either exits quietly or starts a second copy of the
 * program with the dump's name on its command line. That copy turns the name back into a path with
 * GetReportedMiniDumpPath. The product key name must be set before the report date is read or
 * stored.
 */
#include "D3DApplication/CrashHandling/CrashHandling.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include <dbghelp.h>

#include "D3DApplication/CrashHandling/CrashReportDialog.h"
#include "D3DApplication/Screensaver/ScreensaverNames.h"
#include "Utils/FatalError.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"

void (*g_pfnErrorReportHandler)() = nullptr;

namespace
{
const char kLastErrorReportTimeValue[] = "LastErrorReportTime";
// The leading quote closes the one OnCrash puts before the module path.
const char kShowExceptionSwitch[] = "\" /SHOWEXCEPTION";
// Written by OnCrash and searched for by GetReportedMiniDumpPath, so both sides depend on the same
// text, leading space included.
const char kDumpSwitch[] = " /DUMP=";
const char kMiniDumpPrefix[] = "minidump-";
const char kMiniDumpExtension[] = ".dmp";
const UINT kCrashExitCode = 1;

std::string g_strProductKeyName;
// The dump this crash wrote; empty until then (and when it failed).
std::string g_strCrashDumpPath;

// Matches the signature of MiniDumpWriteDump, which is looked up at run time, so a missing DLL
// costs the dump and not the program's start.
typedef BOOL(WINAPI* MiniDumpWriteDumpFn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// The program's own copy first, then the system's.
HMODULE LoadDebugHelp()
{
    char strPath[MAX_PATH] = {};
    DWORD dwLength = GetModuleFileNameA(nullptr, strPath, MAX_PATH);
    // A return value equal to the buffer size means the path was cut off, so it counts as a
    // failure and the system's copy is tried.
    if (dwLength > 0 && dwLength < MAX_PATH)
    {
        std::string path(strPath, dwLength);
        const size_t slash = path.find_last_of('\\');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "DBGHELP.DLL";
        HMODULE hModule = LoadLibraryA(path.c_str());
        if (hModule != nullptr)
            return hModule;
    }
    return LoadLibraryA("DBGHELP.DLL");
}

std::string ProductKey()
{
    return kProductKeyPrefix + g_strProductKeyName;
}
} // namespace

void SetCrashProductKeyName(const std::string& strName)
{
    g_strProductKeyName = strName;
}

std::string GetMiniDumpFolder()
{
    char strFolder[MAX_PATH + 1] = {};
    const DWORD dwLength = GetTempPathA(MAX_PATH, strFolder);
    // GetTempPathA returns the needed size when the buffer is too small, hence the upper bound.
    // Both results end in a backslash, so callers append a file name directly.
    return dwLength > 0 && dwLength <= MAX_PATH ? std::string(strFolder, dwLength) : ".\\";
}

// The process id and the time keep a dump apart from every other crash's,
// so a report never carries a stale dump or another program's.
std::string MakeMiniDumpName()
{
    // The longest name is 9 + 10 + 1 + 20 + 4 = 44 characters, which fits with its terminator.
    char strName[64];
    std::snprintf(strName, sizeof(strName), "%s%lu-%llu%s", kMiniDumpPrefix,
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(GetTickCount64()), kMiniDumpExtension);
    return strName;
}

// Accepts digits and hyphens between prefix and extension, as in "minidump-1234-567890.dmp". A
// backslash, colon or dot there is refused, which keeps GetReportedMiniDumpPath inside the
// temporary folder.
bool IsMiniDumpName(const std::string& name)
{
    const size_t prefix = sizeof(kMiniDumpPrefix) - 1;
    const size_t extension = sizeof(kMiniDumpExtension) - 1;
    // The size test comes first: it refuses an empty middle part and keeps the subtraction in the
    // last comparison from wrapping.
    if (name.size() <= prefix + extension || name.compare(0, prefix, kMiniDumpPrefix) != 0 ||
        name.compare(name.size() - extension, extension, kMiniDumpExtension) != 0)
        return false;
    for (size_t i = prefix; i < name.size() - extension; ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) && name[i] != '-')
            return false;
    }
    return true;
}

std::string GetReportedMiniDumpPath(const char* pszCommandLine)
{
    const char* pszDump = pszCommandLine == nullptr ? nullptr : std::strstr(pszCommandLine, kDumpSwitch);
    if (pszDump == nullptr)
        return std::string();
    pszDump += sizeof(kDumpSwitch) - 1;
    // The name ends at the first blank, tab or quote, or at the end of the command line.
    const std::string name(pszDump, std::strcspn(pszDump, " \t\""));
    // Only a name that this program gives its dumps, in the folder it puts them.
    return IsMiniDumpName(name) ? GetMiniDumpFolder() + name : std::string();
}

std::string GetCrashDumpPath()
{
    return g_strCrashDumpPath;
}

bool IsErrorReportSentToday()
{
    std::string lastReport;
    RegReadString(HKEY_LOCAL_MACHINE, ProductKey(), kLastErrorReportTimeValue, lastReport, true);
    return lastReport == GetErrorReportDateText();
}

std::string GetErrorReportDateText()
{
    char strDate[32] = {};
    // Day and month are zero-padded, so the fifth of March starts with "0503";
    // IsErrorReportSentToday compares the whole text for equality.
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "ddMMyy", strDate, sizeof(strDate));
    return strDate;
}

LONG WINAPI WriteMiniDump(EXCEPTION_POINTERS* pExceptionPointers)
{
    // Stays "continue search" unless the dump is completely written; a missing DLL, function or
    // file leaves it so, and the hook below still runs.
    LONG result = EXCEPTION_CONTINUE_SEARCH;
    HMODULE hDebugHelp = LoadDebugHelp();
    auto pfnWriteDump = hDebugHelp == nullptr ? nullptr
                                              : reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(
                                                    GetProcAddress(hDebugHelp, "MiniDumpWriteDump")));
    if (pfnWriteDump != nullptr)
    {
        const std::string path = GetMiniDumpFolder() + MakeMiniDumpName();
        HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
        {
            MINIDUMP_EXCEPTION_INFORMATION exception = {};
            exception.ThreadId = GetCurrentThreadId();
            exception.ExceptionPointers = pExceptionPointers;
            // The exception pointers belong to this process's own address space.
            exception.ClientPointers = FALSE;
            if (pfnWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpNormal, &exception, nullptr,
                             nullptr))
                result = EXCEPTION_EXECUTE_HANDLER;
            // The handle must be closed before the deletion below, because the file was opened
            // without delete sharing.
            CloseHandle(hFile);
            // The path is published after success alone, so OnCrash never passes on a partial
            // dump.
            if (result == EXCEPTION_EXECUTE_HANDLER)
                g_strCrashDumpPath = path;
            else
                DeleteFileA(path.c_str());
        }
    }
    // Runs last because a hook such as OnCrash reads the dump path and does not return.
    if (g_pfnFatalErrorHandler != nullptr)
        g_pfnFatalErrorHandler();
    return result;
}

// Every way through ends the process, the last one inside ShowCrashReportDialog.
void OnCrash()
{
    // A dump that nobody will send is not left behind.
    if (IsErrorReportSentToday())
    {
        if (!g_strCrashDumpPath.empty())
            DeleteFileA(g_strCrashDumpPath.c_str());
        ExitProcess(kCrashExitCode);
    }

    char strModule[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, strModule, MAX_PATH) == 0)
        ExitProcess(kCrashExitCode);
    // The report copy gets this crash's dump by name; the log it finds where
    // this run wrote it.
    std::string commandLine = std::string("\"") + strModule + kShowExceptionSwitch;
    // Passes the bare name, since the reader adds the temporary folder itself. The result looks
    // like "C:\App\app.exe" /SHOWEXCEPTION /DUMP=minidump-1234-567890.dmp, with the quotes around
    // the program path.
    if (!g_strCrashDumpPath.empty())
        commandLine += kDumpSwitch + g_strCrashDumpPath.substr(g_strCrashDumpPath.find_last_of('\\') + 1);

    const std::string logPath = g_Log.GetFileName();
    // Closed before the second copy starts, so that copy meets a finished log.
    g_Log.Close();

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a non-const command line, hence the pointer into the string's own
    // buffer.
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        // Closing the handles does not end the new process; this one exits without waiting for it.
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        ExitProcess(kCrashExitCode);
    }
    // Reached when the second copy could not be started: the crashed process then shows the dialog
    // itself.
    ShowCrashReportDialog(logPath, g_strCrashDumpPath);
}

// Uses the same key, value name and text form as IsErrorReportSentToday, so the two must change
// together.
void StoreErrorReportDate()
{
    RegWriteString(HKEY_LOCAL_MACHINE, ProductKey(), kLastErrorReportTimeValue, GetErrorReportDateText(), true);
}
