// Where the settings program is installed and how the wallpaper starts it.
#pragma once

#include <string>

// The settings program in the system folder: on NTFS the installer may have
// placed it under its name with "_" for every blank; otherwise, or when that
// file is missing, the name with blanks. fileName is the name with blanks.
std::string FindSettingsProgramPath(const std::string& fileName);

// Starts the settings program in its configuration mode ("/c") without
// waiting. Failures are ignored.
void OpenSettingsProgram(const std::string& fileName);
