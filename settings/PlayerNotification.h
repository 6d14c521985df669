// The two links between the settings program and a player that runs apart:
// the user's Run value that starts the player as a wallpaper at logon, and
// the registered message that makes a running player read its settings again.
#pragma once

#include <string>

#include <windows.h>

extern const char kRunKeyPath[];         // under HKEY_CURRENT_USER
extern const char kStartupValueName[];   // "CorvantaAnimatedWallpaper"
extern const char kReloadMessageName[];  // "CorvantaReloadRegInfoMessage"

// A double quote, the installation folder ("AppPath", else the uninstall
// entry's "InstallLocation", used as stored), "\Vellumar 3D Screensaver.exe",
// a double quote, a blank and /w. Empty when no folder is known.
std::string BuildStartupCommand();

// The stored Run value; empty when missing or not a text.
std::string ReadStartupValue();

// Writes the command (or the empty text); false when the write failed.
bool WriteStartupValue(const std::string& command);

// The player's window: a "Direct3D Window" behind the desktop icons, or a
// top-level one; none when there is no such window.
HWND FindWallpaperPlayerWindow();

// Posts the reload message to the player's window, or to every top-level
// window when none is found. Does not wait.
void NotifyPlayerSettingsChanged();
