/*
 * Launches another copy of the player with CreateProcess and the autorun command, and falls back
 * on the shell's "open" with the wallpaper switch when that fails. The new process is not waited
 * for.
 */
#include "D3DApplication/WallpaperRestart.h"

#include <windows.h>
#include <shellapi.h>

#include "D3DApplication/AutorunValue.h"
#include "Utils/Log.h"

namespace
{
const char kWallpaperSwitch[] = "/w";

std::string GetProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}
} // namespace

void LaunchWallpaperCopy()
{
    std::string command = BuildAutorunCommand();
    LogPrintf(&g_Log, "Restarting %s ... ", command.c_str());

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Without this flag wShowWindow would be ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // The command line parameter must be writable, hence the string's own buffer. With no
    // application name given, the program is taken from the start of the command.
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        LogPrintf(&g_Log, "succeeded\n");
        // Closing the handles does not end the new process.
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return;
    }
    LogPrintf(&g_Log, "failed (%u)\n", static_cast<unsigned>(GetLastError()));
    OpenProgramThroughShell(GetProgramPath(), kWallpaperSwitch);
}

bool OpenProgramThroughShell(const std::string& programPath, const std::string& parameters)
{
    // The result is a number, not a module: 32 still means failure, 33 success.
    const HINSTANCE hResult = ShellExecuteA(GetDesktopWindow(), "open", programPath.c_str(), parameters.c_str(),
                                            nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}
