/*
 * Starts another copy of the player in up to two attempts: first the autorun command as a detached
 * process, then the program's own path through the shell with the wallpaper switch. The log tells
 * how the first attempt went.
 */
#include "D3DApplication/Wallpaper/WallpaperRestart.h"

#include <windows.h>
#include <shellapi.h>

#include "D3DApplication/Wallpaper/AutorunValue.h"
#include "D3DApplication/Screensaver/ProcessLaunch.h"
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

    if (LaunchDetachedProcess(command))
    {
        LogPrintf(&g_Log, "succeeded\n");
        return;
    }
    // The error code is fetched before the shell attempt, whose calls could replace it.
    LogPrintf(&g_Log, "failed (%u)\n", static_cast<unsigned>(GetLastError()));
    OpenProgramThroughShell(GetProgramPath(), kWallpaperSwitch);
}

bool OpenProgramThroughShell(const std::string& programPath, const std::string& parameters)
{
    // The returned HINSTANCE is really a number: 2, file not found, gives false, and so does 32
    // itself.
    const HINSTANCE hResult = ShellExecuteA(GetDesktopWindow(), "open", programPath.c_str(), parameters.c_str(),
                                            nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}
