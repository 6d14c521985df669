// The restart's fall-back through the shell: the program and its switches
// go to the shell apart, so that a program whose path has blanks starts with
// "/w" as its switch.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <shellapi.h>

#include "D3DApplication/Wallpaper/WallpaperRestart.h"
#include "WallpaperPlayerProcess.h"

namespace
{
TEST(WallpaperRestart, ShellStartsTheProgramWithItsSwitch)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "restart test " + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string program = folder + "\\Vellumar 3D Screensaver.exe";
    const std::string record = program + ".txt";
    ASSERT_TRUE(CopyFileA((WallpaperFiles::TestFolder() + "\\RecordCommandLine.exe").c_str(), program.c_str(), FALSE));

    // The quoted command as one file name is nothing the shell can open.
    const std::string wholeCommand = "\"" + program + "\" /w";
    EXPECT_LE(reinterpret_cast<INT_PTR>(ShellExecuteA(GetDesktopWindow(), "open", wholeCommand.c_str(), nullptr,
                                                      nullptr, SW_SHOWNORMAL)),
              32);
    // The refusal is the shell's answer: nothing was started that could write the record.
    EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(OpenProgramThroughShell(program, "/w"));
    std::string commandLine;
    EXPECT_TRUE(WaitFor(10000, [&]() { return !(commandLine = WallpaperFiles::ReadWholeFile(record)).empty(); }));
    EXPECT_NE(commandLine.find(program), std::string::npos) << commandLine;
    ASSERT_GE(commandLine.size(), 3u);
    EXPECT_EQ(commandLine.substr(commandLine.size() - 3), " /w") << commandLine;

    DeleteFileA(record.c_str());
    DeleteFileA(program.c_str());
    RemoveDirectoryA(folder.c_str());
}
} // namespace
