// The real settings program under Wine, started with each screensaver switch
// the way Windows starts it: the player it starts (a stand-in that records its
// command line and folder), the messages it shows, the preview it puts on a
// host window, the dialog it opens and the registry it leaves.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "SettingsTestSupport.h"

namespace
{
using namespace SettingsTest;

// Both keys are used below HKEY_LOCAL_MACHINE, so the tests change state of the whole machine and
// need the right to write there.
const char kSettingsKey[] = "Software\\Corvanta\\Vellumar 3D Screensaver";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellumar 3D Screensaver_is1";
const char kPlayerName[] = "Vellumar 3D Screensaver.exe";
// The player is started by the settings program, not by the test, so the release event is shared
// by name instead of by handle.
const char kReleaseEvent[] = "VellumarSettingsTest.ReleasePlayer";

// Lets two spellings of a folder compare equal: "C:\Temp\" and "C:\Temp" both give "C:\Temp". A
// drive root shrinks to "C:", so the result is for comparing, not for opening.
std::string WithoutTrailingBackslash(std::string path)
{
    // The test for empty comes first because back() on an empty string is undefined; a path of
    // backslashes alone ends up empty.
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// Gives each test the built binaries, a release event and a registry without player locations. The
// event name and the registry values are shared by the whole machine, so two of these tests must
// not run at the same time.
class SettingsProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strScr = TestFiles::FromBuildPath(VELLUMAR_SETTINGS_SCR);
        m_strStandIn = TestFiles::FromBuildPath(VELLUMAR_STAND_IN_PLAYER);
        // Manual reset and not signalled at first: once set, the event stays set, so a player that
        // starts waiting late still gets through.
        m_hRelease = CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent);
        // Values left by an aborted run would lead the program to another player, so both
        // locations are cleared before the test as well.
        DeleteMachineValue(kSettingsKey, "AppPath");
        DeleteMachineValue(kUninstallKey, "InstallLocation");
    }
    void TearDown() override
    {
        // Set before the handle is closed, for a failed assertion can leave ExpectPlayerRun while
        // the player still waits. The destructor of Process ends the settings program but not the
        // player that program started.
        SetEvent(m_hRelease);
        CloseHandle(m_hRelease);
        DeleteMachineValue(kSettingsKey, "AppPath");
        DeleteMachineValue(kSettingsKey, "Language");
        DeleteMachineValue(kSettingsKey, "Probe");
    }

    // The settings program copied into the folder, as an installer puts it.
    std::string InstallScr(const TempFolder& folder) const
    {
        const std::string path = folder / "Vellumar 3D Screensaver.scr";
        // EXPECT and not ASSERT, since the fatal form returns without a value and does not compile
        // in a function that returns a string.
        EXPECT_TRUE(CopyFileA(m_strScr.c_str(), path.c_str(), FALSE)) << path;
        return path;
    }
    // The returned path is also the expected command line in ExpectPlayerRun, which compares it
    // exactly, case included.
    std::string InstallPlayer(const TempFolder& folder) const
    {
        const std::string path = folder / kPlayerName;
        EXPECT_TRUE(CopyFileA(m_strStandIn.c_str(), path.c_str(), FALSE)) << path;
        return path;
    }

    // Runs the screensaver with the switch from an unrelated folder and checks
    // that the stand-in player started at playerPath, in its own folder,
    // with no switch, and that the settings program waited for it.
    void ExpectPlayerRun(const std::string& scr, const std::string& switchText, const std::string& playerPath)
    {
        TempFolder elsewhere("Settings Elsewhere");
        Process settings;
        // The process is declared after the folder and so destroyed first; it no longer runs in
        // that folder when the TempFolder goes.
        ASSERT_TRUE(settings.Start(scr, switchText, elsewhere.Path()));
        const std::string record = playerPath + ".record";
        // Waits for content and not just for the file, which can exist before anything is written
        // to it.
        ASSERT_TRUE(WaitFor(kPatience, [&] { return !TestFiles::ReadWholeFile(record).empty(); }))
            << "the player was not started";
        const std::string text = TestFiles::ReadWholeFile(record);
        const size_t nLineEnd = text.find('\n');
        // The first line of the record is the command line. The quoted path with nothing after it
        // proves that the switch was not handed on.
        EXPECT_EQ(text.substr(0, nLineEnd), "\"" + playerPath + "\"");
        // The second line is the folder, without the last character, its line end. For
        // "C:\a\p.exe" the first line has 12 characters and the record 18, so 18 - 12 - 2 = 4
        // characters from position 13 give "C:\a". Case is ignored here.
        EXPECT_EQ(lstrcmpiA(WithoutTrailingBackslash(text.substr(nLineEnd + 1, text.size() - nLineEnd - 2)).c_str(),
                            WithoutTrailingBackslash(playerPath.substr(0, playerPath.rfind('\\'))).c_str()),
                  0)
            << text;
        // It waits for the player (which waits for the test)...
        EXPECT_TRUE(settings.IsRunning());
        // ...and ends with 0 after it, whatever the player's code.
        SetEvent(m_hRelease);
        // WaitForExit gives -1 on a timeout, so 0 also proves that the program ended in time.
        EXPECT_EQ(settings.WaitForExit(), 0);
        // The event stays set until this call; without it, a player started later in the same test
        // would not wait.
        ResetEvent(m_hRelease);
    }

    std::string m_strScr;
    std::string m_strStandIn;
    HANDLE m_hRelease = nullptr;
};
} // namespace

// The "AppPath" folder holds no player, so a program that took the working folder from the
// registry would show up in the second line of the record.
TEST_F(SettingsProgram, RunStartsThePlayerBesideItInItsOwnFolderAndWaits)
{
    TempFolder installed("Settings Installed");
    TempFolder stale("Settings Stale AppPath");
    const std::string scr = InstallScr(installed);
    const std::string player = InstallPlayer(installed);
    // A stale "AppPath" neither hides the player nor becomes its folder.
    SetMachineText(kSettingsKey, "AppPath", stale.Path(), false);
    ExpectPlayerRun(scr, "/s", player);
}

TEST_F(SettingsProgram, RunPassesOverAFolderNamedLikeThePlayer)
{
    TempFolder installed("Settings Folder Only");
    TempFolder appPath("Settings AppPath");
    TempFolder uninstall("Settings Install Location");
    const std::string scr = InstallScr(installed);
    // A check for the mere existence of the name would accept this folder as the player.
    ASSERT_TRUE(CreateDirectoryA((installed / kPlayerName).c_str(), nullptr));
    // The uninstall entry is looked at after "AppPath".
    SetMachineText(kSettingsKey, "AppPath", appPath.Path(), true);
    // Both registry folders hold a player. If this one were preferred, the record would appear
    // here and the wait for the one in "AppPath" would time out.
    SetMachineText(kUninstallKey, "InstallLocation", uninstall.Path(), true);
    InstallPlayer(uninstall);
    const std::string player = InstallPlayer(appPath);
    // The dash and the capital letter cover the other spelling of the switch.
    ExpectPlayerRun(scr, "-S", player);
}

TEST_F(SettingsProgram, RunWithoutAPlayerSaysSoAndEnds)
{
    TempFolder installed("Settings No Player");
    const std::string scr = InstallScr(installed);
    // One in the current folder does not count.
    InstallPlayer(installed);
    DeleteFileA((installed / kPlayerName).c_str());
    TempFolder current("Settings Current");
    InstallPlayer(current);

    Process settings;
    // SetUp has cleared both registry locations, so the one player left is in the current folder
    // of the process.
    ASSERT_TRUE(settings.Start(scr, "/s", current.Path()));
    // "#32770" is the window class of standard Windows dialogs, message boxes included.
    HWND hMessage = settings.WaitForWindow("#32770");
    ASSERT_NE(hMessage, nullptr);
    EXPECT_EQ(WindowText(hMessage), "Error!");
    std::vector<std::string> texts = ChildTexts(hMessage, "Static");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Can't find the main file! Please reinstall screensaver."),
              texts.end());
    // Posted, not sent, so the test does not block on the other process; the command is the one a
    // click on OK produces.
    PostMessageA(hMessage, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(settings.WaitForExit(), 0);
    // Checked after the exit: no record means that the player in the current folder was not run.
    EXPECT_EQ(GetFileAttributesA(((current / kPlayerName) + ".record").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SettingsProgram, RunThatCannotStartThePlayerShowsTheErrorCode)
{
    TempFolder installed("Settings Broken Player");
    const std::string scr = InstallScr(installed);
    // A file of the player's name that is no program.
    HANDLE hFile = CreateFileA((installed / kPlayerName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD dwWritten = 0;
    WriteFile(hFile, "not a program %s %n", 19, &dwWritten, nullptr);
    // The file was opened without sharing, so the program could not open it before this handle is
    // closed.
    CloseHandle(hFile);

    Process settings;
    ASSERT_TRUE(settings.Start(scr, "/s"));
    HWND hMessage = settings.WaitForWindow("#32770");
    ASSERT_NE(hMessage, nullptr);
    EXPECT_EQ(WindowText(hMessage), "Error!");
    std::vector<std::string> texts = ChildTexts(hMessage, "Static");
    bool bFound = false;
    for (const std::string& text : texts)
    {
        const std::string head = "Can't start the screensaver! Error code: ";
        const std::string tail = ". Please try to restart your computer.";
        // The size must exceed head and tail together, which leaves at least one character for the
        // code. It is tested before the tail is compared, so the subtraction there cannot wrap
        // around.
        if (text.compare(0, head.size(), head) != 0 || text.size() <= head.size() + tail.size() ||
            text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        // With the code 193 the text has 82 characters: 82 - 41 - 38 leaves the 3 digits.
        const std::string code = text.substr(head.size(), text.size() - head.size() - tail.size());
        // Zero means success in Windows, so a message showing it would have lost the real error.
        bFound = code.find_first_not_of("0123456789") == std::string::npos && code != "0";
    }
    EXPECT_TRUE(bFound) << (texts.empty() ? std::string("no text") : texts.back());
    PostMessageA(hMessage, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(settings.WaitForExit(), 0);
}

TEST_F(SettingsProgram, TestAndPasswordSwitchesEndAtOnce)
{
    for (const char* pszSwitch : {"/t", "/a 1234", "/a"})
    {
        // A new object for each switch: a second Start would overwrite the handles of the first
        // process, which the destructor has to close.
        Process settings;
        ASSERT_TRUE(settings.Start(m_strScr, pszSwitch));
        EXPECT_EQ(settings.WaitForExit(), 0) << pszSwitch;
    }
}

TEST_F(SettingsProgram, PreviewCoversTheHostWindowUntilItGoes)
{
    const std::string host = TestFiles::FromBuildPath(VELLUMAR_PREVIEW_HOST);
    // The host closes its window; then the host process ends without
    // destroying its window.
    for (bool bHostExits : {false, true})
    {
        Process hostProcess;
        ASSERT_TRUE(hostProcess.Start(host, ""));
        HWND hHost = hostProcess.WaitForWindow("VellumarPreviewHost");
        ASSERT_NE(hHost, nullptr);

        Process settings;
        // Window handles are valid across processes and are passed as a decimal number: 0x10052
        // becomes "/p 65618".
        ASSERT_TRUE(settings.Start(m_strScr, "/p " + std::to_string(reinterpret_cast<INT_PTR>(hHost))));
        HWND hPreview = nullptr;
        // The preview is a child of the host window, so WaitForWindow, which goes through
        // top-level windows, would not find it.
        ASSERT_TRUE(WaitFor(kPatience,
                            [&] { return (hPreview = FindWindowExA(hHost, nullptr, "VellumarPreview", nullptr)); }));
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hPreview, &dwOwner);
        RECT hostRect = {};
        RECT previewRect = {};
        GetClientRect(hHost, &hostRect);
        GetClientRect(hPreview, &previewRect);
        // Client rectangles start at 0,0, so right and bottom are the width and height; this
        // compares sizes, not positions.
        EXPECT_EQ(previewRect.right, hostRect.right);
        EXPECT_EQ(previewRect.bottom, hostRect.bottom);
        // Visible only once the host has shown its own window too, which the
        // host process may do after the preview found it.
        EXPECT_TRUE(WaitFor(kPatience, [&] { return IsWindowVisible(hPreview) != FALSE; }));
        // Still running here, so the exit below follows the end of the host and not an earlier
        // failure.
        EXPECT_TRUE(settings.IsRunning());

        if (bHostExits)
            hostProcess.Kill();
        else
            PostMessageA(hHost, WM_CLOSE, 0, 0);
        EXPECT_EQ(settings.WaitForExit(), 0) << (bHostExits ? "host ended" : "host window closed");
    }
}

TEST_F(SettingsProgram, PreviewWithoutAWindowEndsAtOnce)
{
    Process settings;
    ASSERT_TRUE(settings.Start(m_strScr, "/p"));
    EXPECT_EQ(settings.WaitForExit(), 0);
}

TEST_F(SettingsProgram, SettingsDialogSpeaksTheStoredLanguageAndOKWritesTheSettings)
{
    // Stored by an older writer: no terminating zero.
    SetMachineText(kSettingsKey, "Language", "3: de", false);
    SetMachineText(kSettingsKey, "Probe", "2: 7", false);

    Process settings;
    ASSERT_TRUE(settings.Start(m_strScr, "/c"));
    HWND hDialog = settings.WaitForWindow("#32770");
    ASSERT_NE(hDialog, nullptr);
    std::vector<std::string> buttons = ChildTexts(hDialog, "Button");
    for (const char* pszText : {"Abbrechen", "OK", "Optionen", "Wiedergabeliste bearbeiten..."})
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), pszText), buttons.end()) << pszText;

    // Carries the control id, the click code and the button's handle, as a real click does.
    PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDialog, IDOK)));
    EXPECT_EQ(settings.WaitForExit(), 0);
    std::string data;
    ASSERT_TRUE(ReadMachineRaw(kSettingsKey, "Probe", data));
    // The length 5 counts the terminating zero after the four characters. The value was stored
    // without one, so this shows that OK wrote it anew.
    EXPECT_EQ(data, std::string("2: 7", 5));
    ASSERT_TRUE(ReadMachineRaw(kSettingsKey, "Language", data));
    EXPECT_EQ(data, std::string("3: de", 6));
}

TEST_F(SettingsProgram, SettingsDialogCancelWritesNothing)
{
    SetMachineText(kSettingsKey, "Probe", "2: 7", false);
    Process settings;
    ASSERT_TRUE(settings.Start(m_strScr, "/c:0012"));
    HWND hDialog = settings.WaitForWindow("#32770");
    ASSERT_NE(hDialog, nullptr);
    std::vector<std::string> buttons = ChildTexts(hDialog, "Button");
    // TearDown removes the "Language" value, so none is left from the German test and the button
    // is expected in English.
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Cancel"), buttons.end());
    PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(settings.WaitForExit(), 0);
    std::string data;
    ASSERT_TRUE(ReadMachineRaw(kSettingsKey, "Probe", data));
    // Four characters without a zero: had the program written the value back as OK does, there
    // would be five.
    EXPECT_EQ(data, "2: 7");
}
