// The screensaver run: find the player, start it with no switch (so that it
// runs as the screensaver) and wait until it ends.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

// The folders that may hold the player, as the machine names them; empty
// texts are places that name nothing.
struct PlayerSearchPlaces
{
    std::string strProgramFolder;        // our own folder, with its backslash
    std::string strAppPath;              // "AppPath" of the settings key
    std::string strInstallLocation;      // the uninstall entries' "InstallLocation"
    std::string strSecondInstallLocation;
    std::string strProgramFilesFolder;   // Program Files
};

// Reads the places from the module path, the registry and the shell.
PlayerSearchPlaces GetPlayerSearchPlaces();
// The paths to try, in order: our folder, "AppPath", the two install
// locations, "Program Files\Vellumar 3D Screensaver". Never the current
// folder: a screensaver is started from wherever Windows likes.
std::vector<std::string> ListPlayerCandidates(const PlayerSearchPlaces& places, const std::string& name);
// The first candidate that is an existing file (a folder of that name is
// passed over); empty when there is none.
std::string FindPlayerFile(const std::string& name);
std::string FindPlayerFileIn(const std::vector<std::string>& candidates);
// The text up to and including its last backslash; empty when there is none.
std::string GetFolderOfPath(const std::string& path);

// The translated "start" message with the error code in place of its "%u".
// The translation is never used as a format: a stray "%" in it stays text.
std::string FormatStartFailure(const std::string& translatedText, DWORD dwErrorCode);

// Finds and starts the player in its own folder and waits for it; a missing
// player or a failed start is reported in a message box.
void RunPlayerAndWait();
