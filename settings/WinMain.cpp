// "Vellumar 3D Screensaver.scr": the file Windows starts as the screensaver.
// It reads the switches from the whole command line and runs one mode; the
// exit code is always 0.
#include <windows.h>

#include "ScreensaverModes.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    return RunScreensaverCommandLine(hInstance, GetCommandLineA());
}
