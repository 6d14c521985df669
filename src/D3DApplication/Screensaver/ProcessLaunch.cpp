/*
 * Starts a program from one whole command line through CreateProcessA; the detached variant builds
 * on the other and keeps no handle.
 */
#include "D3DApplication/Screensaver/ProcessLaunch.h"

bool LaunchProcess(std::string commandLine, PROCESS_INFORMATION& process)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    process = PROCESS_INFORMATION();
    // CreateProcessA may write into the command line, so it gets our own copy.
    return CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process) != FALSE;
}

bool LaunchDetachedProcess(const std::string& commandLine)
{
    PROCESS_INFORMATION process;
    if (!LaunchProcess(commandLine, process))
        return false;
    // Closing the handles leaves the new program running; kept open, they would leak with each
    // start.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}
