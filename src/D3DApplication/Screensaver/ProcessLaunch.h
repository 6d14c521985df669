// Starting other programs (the settings program, a new copy of the wallpaper).
#pragma once

#include <string>

#include <windows.h>

// Starts a program from a whole command line with its window shown normally.
// On success the caller owns both handles in process.
bool LaunchProcess(std::string commandLine, PROCESS_INFORMATION& process);

// The same, for callers that do not wait for the program.
bool LaunchDetachedProcess(const std::string& commandLine);
