#include "D3DApplication/CrashHandling/CrashHandling.h"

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
const char kShowExceptionSwitch[] = "\" /SHOWEXCEPTION";
const char kMiniDumpFileName[] = "minidump.dmp";
const UINT kCrashExitCode = 1;

std::string g_strProductKeyName;

typedef BOOL(WINAPI* MiniDumpWriteDumpFn)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// The program's own copy first, then the system's.
HMODULE LoadDebugHelp()
{
    char strPath[MAX_PATH] = {};
    DWORD dwLength = GetModuleFileNameA(nullptr, strPath, MAX_PATH);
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

std::string GetMiniDumpPath()
{
    char strFolder[MAX_PATH + 1] = {};
    const DWORD dwLength = GetTempPathA(MAX_PATH, strFolder);
    const std::string folder = dwLength > 0 && dwLength <= MAX_PATH ? std::string(strFolder, dwLength) : ".\\";
    return folder + kMiniDumpFileName;
}

std::string GetErrorReportDateText()
{
    char strDate[32] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "ddMMyy", strDate, sizeof(strDate));
    return strDate;
}

LONG WINAPI WriteMiniDump(EXCEPTION_POINTERS* pExceptionPointers)
{
    LONG result = EXCEPTION_CONTINUE_SEARCH;
    HMODULE hDebugHelp = LoadDebugHelp();
    auto pfnWriteDump = hDebugHelp == nullptr ? nullptr
                                              : reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(
                                                    GetProcAddress(hDebugHelp, "MiniDumpWriteDump")));
    if (pfnWriteDump != nullptr)
    {
        HANDLE hFile = CreateFileA(GetMiniDumpPath().c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
        {
            MINIDUMP_EXCEPTION_INFORMATION exception = {};
            exception.ThreadId = GetCurrentThreadId();
            exception.ExceptionPointers = pExceptionPointers;
            exception.ClientPointers = FALSE;
            if (pfnWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpNormal, &exception, nullptr,
                             nullptr))
                result = EXCEPTION_EXECUTE_HANDLER;
            CloseHandle(hFile);
        }
    }
    if (g_pfnFatalErrorHandler != nullptr)
        g_pfnFatalErrorHandler();
    return result;
}

void OnCrash()
{
    std::string lastReport;
    RegReadString(HKEY_LOCAL_MACHINE, ProductKey(), kLastErrorReportTimeValue, lastReport, true);
    if (lastReport == GetErrorReportDateText())
        ExitProcess(kCrashExitCode);

    char strModule[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, strModule, MAX_PATH) == 0)
        ExitProcess(kCrashExitCode);
    std::string commandLine = std::string("\"") + strModule + kShowExceptionSwitch;

    const std::string logPath = g_Log.GetFileName();
    g_Log.Close();

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        ExitProcess(kCrashExitCode);
    }
    ShowCrashReportDialog({logPath, GetMiniDumpPath()});
    ExitProcess(kCrashExitCode);
}

void StoreErrorReportDate()
{
    RegWriteString(HKEY_LOCAL_MACHINE, ProductKey(), kLastErrorReportTimeValue, GetErrorReportDateText(), true);
}
