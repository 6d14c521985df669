// A stand-in program for the player's tests: it writes the command line it
// was started with into "<its own path>.cmdline", then ends, or with
// "--wait" anywhere stays until it is ended (at most two minutes). With
// "--hold-mutex" it first takes the screensaver's named mutex, as a hung
// screensaver holds it. Copied under other names it plays the settings
// program, a program planted on a path with blanks, and other products whose
// names end in " Screensaver.exe"; it is built without a version resource,
// with one naming the maker and with one naming another maker.
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "D3DApplication/Screensaver/ScreensaverNames.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char strPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, strPath, MAX_PATH);
    HANDLE hMutex = nullptr;
    if (std::strstr(GetCommandLineA(), "--hold-mutex") != nullptr)
        hMutex = CreateMutexA(nullptr, TRUE, kScreensaverMutexName);
    // Written after the mutex is taken: a test that sees the record knows it is held.
    std::string recordPath = std::string(strPath) + ".cmdline";
    if (FILE* pFile = std::fopen(recordPath.c_str(), "wb"))
    {
        std::fputs(GetCommandLineA(), pFile);
        std::fclose(pFile);
    }
    if (std::strstr(GetCommandLineA(), "--wait") != nullptr)
        Sleep(120000);
    if (hMutex != nullptr)
        CloseHandle(hMutex);
    return 0;
}
