// A screensaver application that keeps its scene pack outside its resources,
// for the scene-pack test: started with a log path and a result path it looks
// for "vellumarprobe.sss" and writes the folder it found; when there is none
// it starts itself again with "/SHOWNORES", and that copy goes through the
// player's start-up, which shows the message.
#include <cstdio>

#include "TestScreensaverApp.h"
#include "Utils/Log.h"

int main(int argc, char** argv)
{
    TestScreensaverApp app(GetCommandLineA(), "VellumarProbe");
    app.m_strShortName = "vellumarprobe";
    if (CScreensaverApp::HasSwitch(GetCommandLineA(), "/SHOWNORES"))
    {
        app.Create(GetModuleHandleA(nullptr)); // shows the message and ends the process
        return 3;
    }
    if (argc < 3)
        return 4;
    LogOpenFile(argv[1]);
    const std::string folder = app.FindExternalScenePack();
    if (FILE* pFile = std::fopen(argv[2], "wb"))
    {
        std::fputs(folder.c_str(), pFile);
        std::fclose(pFile);
    }
    return folder.empty() ? 2 : 0;
}
