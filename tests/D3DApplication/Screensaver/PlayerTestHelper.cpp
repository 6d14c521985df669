// A stand-in program for the player's tests: it writes the command line it
// was started with into "<its own path>.cmdline", then ends, or with
// "--wait" anywhere stays until it is ended (at most two minutes). Copied
// under other names it plays the settings program, a program planted on a
// path with blanks, and another product whose name ends in " Screensaver.exe".
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char strPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, strPath, MAX_PATH);
    std::string recordPath = std::string(strPath) + ".cmdline";
    if (FILE* pFile = std::fopen(recordPath.c_str(), "wb"))
    {
        std::fputs(GetCommandLineA(), pFile);
        std::fclose(pFile);
    }
    if (std::strstr(GetCommandLineA(), "--wait") != nullptr)
        Sleep(120000);
    return 0;
}
