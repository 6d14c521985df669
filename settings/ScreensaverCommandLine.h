// The screensaver switches Windows passes to the settings program, and what
// each asks it to do.
#pragma once

#include <cstdint>

enum ScreensaverMode
{
    ModeSettings = 0,       // no switch, "/c": the settings dialog
    ModePreview = 1,        // "/p": the picture in the preview rectangle
    ModeRun = 2,            // "/s" and any other letter: run the player
    ModeNone = 3,           // "/t": nothing
    ModeChangePassword = 4, // "/a": the screensaver password change
};

struct ScreensaverCommand
{
    ScreensaverMode mode;
    // The window Windows names for "/c" (owner) and "/p" (parent), the
    // handle's 32-bit value; read and unused for "/a"; 0 otherwise.
    int32_t number;
};

// Reads the whole command line, program name first: the first "/" or "-"
// after the name and the letter after it choose the mode; for "a", "c" and
// "p" the first decimal number after the letter is the window handle, signed
// or unsigned.
ScreensaverCommand ParseScreensaverCommandLine(const char* pszCommandLine);
