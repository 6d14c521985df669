// What another process is: the full path of its program file, the maker
// its version resource names and the command line it was started with, read
// from outside. Used to tell our own
// instances (and their mode) from other programs with similar file names.
#pragma once

#include <string>

#include <windows.h>

// The full path of the process's program file (this process for null);
// empty when it cannot be read. The handle needs
// PROCESS_QUERY_LIMITED_INFORMATION.
std::string GetProcessImagePath(HANDLE hProcess);

// The command line of another process, as the system keeps it in that
// process (converted to the ANSI code page). The handle needs
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ. False when it cannot be read.
bool ReadProcessCommandLine(HANDLE hProcess, std::string& commandLine);

// The company name of a program file's version resource (its first
// translation); empty when the file has no version resource or no company.
std::string ReadProgramCompanyName(const std::string& path);

// The command line without the program path at its start (quoted or not).
std::string StripProgramPath(const std::string& commandLine);
