// Starts a new copy of the player in wallpaper mode, which then takes over
// from this one through the single-instance handshake.
#pragma once

#include <string>

// Logs "Restarting <command> ... " and how it went. Tries CreateProcess with
// the autorun command first and the shell's "open" second.
void LaunchWallpaperCopy();

// The shell's "open" of a program with its switches, given apart: the shell
// takes its file argument as one file name, quotes and switches included.
bool OpenProgramThroughShell(const std::string& programPath, const std::string& parameters);
