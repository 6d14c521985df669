// Stands in for the player in the settings program's tests. It records the
// command line it was started with and the folder it was started in, in
// "<its own path>.record" (two lines), then stays until the test sets the
// event "VellumarSettingsTest.ReleasePlayer" (at most two minutes) and ends
// with exit code 3, which the settings program must not pass on.
#include <cstdio>
#include <string>

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    HANDLE hRelease = CreateEventA(nullptr, TRUE, FALSE, "VellumarSettingsTest.ReleasePlayer");
    char szPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    char szFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szFolder);
    const std::string recordPath = std::string(szPath) + ".record";
    const std::string partPath = recordPath + ".part";
    if (FILE* pFile = std::fopen(partPath.c_str(), "wb"))
    {
        std::fprintf(pFile, "%s\n%s\n", GetCommandLineA(), szFolder);
        std::fclose(pFile);
        MoveFileA(partPath.c_str(), recordPath.c_str());
    }
    WaitForSingleObject(hRelease, 120000);
    return 3;
}
