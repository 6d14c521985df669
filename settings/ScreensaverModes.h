// What the settings program does for each screensaver switch.
#pragma once

#include <windows.h>

#include "ScreensaverCommandLine.h"

// Runs the mode of the command line (the process's whole command line,
// program name first). The program's exit code is always 0.
int RunScreensaverCommandLine(HINSTANCE hInstance, const char* pszCommandLine);

// "/a": the system's screensaver password change, when the system has one.
void ChangeScreensaverPassword();
