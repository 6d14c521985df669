// Stands in for a program the player starts (the settings program): writes
// its own command line to a file named after itself with ".txt" added.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    FILE* pFile = std::fopen((std::string(path) + ".txt").c_str(), "w");
    if (pFile == nullptr)
        return 1;
    std::fputs(GetCommandLineA(), pFile);
    std::fclose(pFile);
    return 0;
}
