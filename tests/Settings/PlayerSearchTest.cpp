// Where the settings program looks for the player, and the "start" message.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "PlayerStart.h"
#include "Support/TempFolder.h"

namespace
{
// Checks how the settings program finds the player and words a failed start. ListPlayerCandidates
// turns a set of places into full paths in order of preference, and FindPlayerFileIn returns the
// first path that is a file, or an empty text. FindPlayerFile is run on the machine's real places.
// The tests use real files in temporary folders, because the search depends on what is on disk.
const char kName[] = "Vellumar 3D Screensaver.exe";

void MakeFile(const std::string& path)
{
    // An empty file is enough, as only its presence counts. A failed ASSERT here leaves just this
    // helper, not the calling test.
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE) << path;
    CloseHandle(hFile);
}
} // namespace

TEST(PlayerSearch, CandidatesComeInOrderAndEmptyPlacesAddNone)
{
    PlayerSearchPlaces places;
    places.strProgramFolder = "C:\\Windows\\System32\\";
    // These folders have no backslash at the end and get one added, while the program folder above
    // brings its own. Program Files also gets a subfolder named like the player without ".exe".
    // The install location is left empty, so four paths come out.
    places.strAppPath = "D:\\Apps\\Vellumar";
    places.strSecondInstallLocation = "E:\\Both";
    places.strProgramFilesFolder = "C:\\Program Files";
    const std::vector<std::string> expected = {
        "C:\\Windows\\System32\\Vellumar 3D Screensaver.exe",
        "D:\\Apps\\Vellumar\\Vellumar 3D Screensaver.exe",
        "E:\\Both\\Vellumar 3D Screensaver.exe",
        "C:\\Program Files\\Vellumar 3D Screensaver\\Vellumar 3D Screensaver.exe",
    };
    EXPECT_EQ(ListPlayerCandidates(places, kName), expected);

    places = PlayerSearchPlaces();
    places.strInstallLocation = "F:\\Only";
    EXPECT_EQ(ListPlayerCandidates(places, kName),
              std::vector<std::string>{"F:\\Only\\Vellumar 3D Screensaver.exe"});
}

TEST(PlayerSearch, TakesTheFirstFileAndPassesOverFolders)
{
    TempFolder first("Player Search First");
    TempFolder second("Player Search Second");
    const std::string folderNamedLikeThePlayer = first.Path() + "\\" + kName;
    // A folder of the right name exists as a path, so a search that tested only for existence
    // would wrongly stop here.
    ASSERT_TRUE(CreateDirectoryA(folderNamedLikeThePlayer.c_str(), nullptr));
    const std::string player = second.Path() + "\\" + kName;
    MakeFile(player);

    EXPECT_EQ(FindPlayerFileIn({first.Path() + "\\missing.exe", folderNamedLikeThePlayer, player}), player);
    EXPECT_EQ(FindPlayerFileIn({folderNamedLikeThePlayer}), "");
    EXPECT_EQ(FindPlayerFileIn({}), "");
}

TEST(PlayerSearch, NeverLooksInTheCurrentFolder)
{
    TempFolder current("Player Search Current");
    MakeFile(current.Path() + "\\" + kName);
    char szBefore[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szBefore);
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked.
    ASSERT_TRUE(SetCurrentDirectoryA(current.Path().c_str()));
    // This test program's folder, the registry and Program Files hold no player.
    const std::string found = FindPlayerFile(kName);
    SetCurrentDirectoryA(szBefore);
    EXPECT_EQ(found, "");
}

TEST(PlayerSearch, FolderOfPathKeepsItsBackslash)
{
    EXPECT_EQ(GetFolderOfPath("C:\\Program Files\\Vellumar\\player.exe"), "C:\\Program Files\\Vellumar\\");
    EXPECT_EQ(GetFolderOfPath("C:\\player.exe"), "C:\\");
    EXPECT_EQ(GetFolderOfPath("player.exe"), "");
    EXPECT_EQ(GetFolderOfPath(""), "");
}

TEST(PlayerSearch, StartFailureMessageIsNeverUsedAsAFormat)
{
    // Only the first %u is replaced; in the next case 4294967295, the largest 32-bit value, must
    // not turn into -1.
    EXPECT_EQ(FormatStartFailure("Can't start the screensaver! Error code: %u. Please try to restart your computer.", 5),
              "Can't start the screensaver! Error code: 5. Please try to restart your computer.");
    // A translation with other conversions keeps them as text.
    EXPECT_EQ(FormatStartFailure("Fehler %s %n %% Code: %u (%u)", 4294967295u), "Fehler %s %n %% Code: 4294967295 (%u)");
    EXPECT_EQ(FormatStartFailure("No code here", 2), "No code here");
}
