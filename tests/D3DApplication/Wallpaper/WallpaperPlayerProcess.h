// A copy of the player started in wallpaper mode from one of the test's
// folders ("composited" holds the stand-in window manager, "plain" nothing
// but the player); the test watches it from outside through its window under
// the desktop, its message boxes and popup menus, and its log.
#pragma once

#include <string>

#include "Support/ChildProcess.h"
#include "Support/TestFiles.h"

namespace WallpaperFiles
{
const char kPlayerName[] = "Vellumar 3D Screensaver.exe";

inline std::string TestFolder()
{
    return TestFiles::ProgramFolder();
}

inline std::string PlayerPath(const std::string& folder) { return TestFolder() + "\\" + folder + "\\" + kPlayerName; }

using TestFiles::ReadWholeFile;
} // namespace WallpaperFiles

class WallpaperPlayerProcess : public ChildProcess
{
public:
    bool Start(const std::string& folder, const std::string& arguments = "/w")
    {
        return ChildProcess::Start(WallpaperFiles::PlayerPath(folder), arguments);
    }
};
