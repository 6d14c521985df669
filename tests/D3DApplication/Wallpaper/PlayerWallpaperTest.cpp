// The player itself in wallpaper mode ("/w") under Wine, against the
// stand-in shell and window manager: where its window goes on the desktop,
// the tray icon and every menu command, the pause while a screensaver runs,
// a new desktop picture, restarts, and the failed starts with their boxes.
// Wine does not show what Direct3D draws into another process's child
// window, so the pictures are left to the screenshot test mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include "D3DApplication/Framework/AppErrorCodes.h"
#include "D3DApplication/Wallpaper/AutorunValue.h"
#include "DesktopSettingsFixture.h"
#include "StandInDwmState.h"
#include "StandInShellProcess.h"
#include "Support/PlayerRegistry.h"
#include "WallpaperPlayerProcess.h"

namespace
{
const char* const kMakerKey = PlayerRegistry::kMakerKey;
const char* const kProductKey = PlayerRegistry::kPlayerProductKey;
const char kAppDefaultsKey[] = "Software\\Wine\\AppDefaults\\Vellumar 3D Screensaver.exe";
const char kFirstFrameLine[] = "Total video memory used:";
const DWORD kStartMilliseconds = 60000;
const DWORD kStepMilliseconds = 10000;

enum TrayCommand : WORD
{
    kExit = 1001,
    kStart = 1002,
    kStop = 1003,
    kSettings = 1004,
    kAutorun = 1006,
    kRestart = 1007,
    kSounds = 1008,
    kMusic = 1009,
};

void DeleteValue(HKEY hRoot, const char* pszKey, const char* pszName)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
    {
        RegDeleteValueA(hKey, pszName);
        RegCloseKey(hKey);
    }
}

// The stored bytes of a text value; false when it is missing.
bool ReadBytes(HKEY hRoot, const char* pszKey, const char* pszName, std::string& bytes)
{
    char buffer[2048];
    DWORD dwSize = sizeof(buffer);
    if (RegGetValueA(hRoot, pszKey, pszName, RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, buffer, &dwSize) !=
        ERROR_SUCCESS)
        return false;
    bytes.assign(buffer, dwSize);
    return true;
}

std::string SystemFolder()
{
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}

// The notification area knows the icon when it can be modified.
bool TrayIconExists(HWND hWnd)
{
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = hWnd;
    data.uID = 15;
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

void RemoveTrayIcon(HWND hWnd)
{
    NOTIFYICONDATAA data = {};
    data.cbSize = sizeof(data);
    data.hWnd = hWnd;
    data.uID = 15;
    Shell_NotifyIconA(NIM_DELETE, &data);
}

// Posted messages of one window are taken in order: keys pressed one after
// another need no pause between them.
void PressKey(HWND hWnd, WPARAM key)
{
    PostMessageA(hWnd, WM_KEYDOWN, key, 0);
    PostMessageA(hWnd, WM_KEYUP, key, 0xC0000000);
}

// Whether an event is set, read without taking it (the handle needs
// kEventQueryState): the wallpaper takes its pause signal when it looks.
const DWORD kEventQueryState = 0x0001; // EVENT_QUERY_STATE, which MinGW's headers lack
bool IsEventSet(HANDLE hEvent)
{
    typedef LONG(NTAPI * NtQueryEventFn)(HANDLE, int, PVOID, ULONG, PULONG);
    struct
    {
        int nType;
        LONG nState;
    } info = {};
    auto pfnQuery = reinterpret_cast<NtQueryEventFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryEvent")));
    const int kEventBasicInformation = 0;
    return pfnQuery != nullptr && pfnQuery(hEvent, kEventBasicInformation, &info, sizeof(info), nullptr) >= 0 &&
           info.nState != 0;
}

// Another running copy of the player than the one given.
DWORD FindOtherPlayer(DWORD dwKnownId)
{
    DWORD dwFound = 0;
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32First(hSnapshot, &entry); bMore; bMore = Process32Next(hSnapshot, &entry))
    {
        if (entry.th32ProcessID != dwKnownId && lstrcmpiA(entry.szExeFile, WallpaperFiles::kPlayerName) == 0)
            dwFound = entry.th32ProcessID;
    }
    CloseHandle(hSnapshot);
    return dwFound;
}

class PlayerWallpaperTest : public DesktopSettingsFixture
{
protected:
    void SetUp() override
    {
        DesktopSettingsFixture::SetUp();
        // The log goes beside the test.
        PlayerRegistry::SetText(kMakerKey, "LogsRootDir", WallpaperFiles::TestFolder());
        DeleteFileA(LogPath().c_str());
        DeleteValue(HKEY_CURRENT_USER, kAutorunKeyPath, kAutorunValueName);
        m_Dwm.Reset(true);
        SetWindowsVersion("win7");
        SetStyle("0");
        SetUserWallpaper(Picture("users.bmp", RGB(20, 40, 60)));
        SetBackgroundColor(RGB(1, 2, 3));
    }

    void TearDown() override
    {
        m_Player.Kill();
        DeleteValue(HKEY_LOCAL_MACHINE, kMakerKey, "LogsRootDir");
        DeleteValue(HKEY_CURRENT_USER, kAutorunKeyPath, kAutorunValueName);
        RegDeleteTreeA(HKEY_CURRENT_USER, kAppDefaultsKey);
        m_Dwm.Clear();
        DesktopSettingsFixture::TearDown();
    }

    // The version Wine reports to the player ("win7", "win10", "vista").
    static void SetWindowsVersion(const char* pszVersion)
    {
        RegSetKeyValueA(HKEY_CURRENT_USER, kAppDefaultsKey, "Version", REG_SZ, pszVersion,
                        static_cast<DWORD>(strlen(pszVersion) + 1));
    }

    static std::string LogPath() { return WallpaperFiles::TestFolder() + "\\Vellumar.log"; }
    // The player's log (its lines end in "\r\n").
    static std::string Log() { return WallpaperFiles::ReadWholeFile(LogPath()); }
    static bool WaitForLog(const std::string& text, DWORD dwMilliseconds = kStepMilliseconds)
    {
        return WaitFor(dwMilliseconds, [&]() { return Log().find(text) != std::string::npos; });
    }

    // Starts the player and waits for its window under the parent and its first frame.
    HWND StartBehindIcons(const std::function<HWND()>& expectedParent)
    {
        EXPECT_TRUE(m_Player.Start("composited"));
        HWND hWnd = nullptr;
        WaitFor(kStartMilliseconds, [&]() {
            HWND hParent = expectedParent();
            return hParent != nullptr && (hWnd = m_Player.FindWindowUnder(hParent)) != nullptr;
        });
        EXPECT_NE(hWnd, nullptr) << Log();
        if (hWnd != nullptr)
        {
            EXPECT_TRUE(WaitForLog(kFirstFrameLine, kStartMilliseconds)) << Log();
        }
        return hWnd;
    }

    void Command(HWND hWnd, WORD wCommand) { PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(wCommand, 0), 0); }

    // Ends the player through its "Exit" command; the run ends normally.
    void ExitThroughTray(HWND hWnd)
    {
        Command(hWnd, kExit);
        DWORD dwExitCode = 0;
        ASSERT_TRUE(m_Player.WaitForExit(30000, dwExitCode)) << Log();
        EXPECT_EQ(dwExitCode, 0u);
    }

    void ExpectDesktopAsBefore()
    {
        EXPECT_EQ(GetStyle(), "0");
        EXPECT_EQ(GetDesktopWallpaperPath(), m_Folder + "\\users.bmp");
        EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), RGB(1, 2, 3));
    }

    WallpaperPlayerProcess m_Player;
    StandInDwmState m_Dwm;
};

TEST_F(PlayerWallpaperTest, JoinsTheDesktopBehindTheIconsAndLeavesItClean)
{
    struct Case
    {
        const char* name;
        const char* version;
        const char* shellMode;
        bool bUnderWorker; // else under Progman
        bool bLayered;
    };
    const Case cases[] = {
        // Before Windows 8 the worker behind the icons is hidden and the
        // picture goes into Progman itself.
        {"Windows 7", "win7", "workers", false, false},
        {"Windows 10", "win10", "workers", true, false},
        {"no worker within 5 s", "win10", "silent", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetWindowsVersion(c.version);
        DeleteFileA(LogPath().c_str());
        StandInShellProcess shell(c.shellMode);
        ASSERT_TRUE(shell.IsRunning());
        HWND hWnd = StartBehindIcons([&]() {
            return c.bUnderWorker ? shell.WorkerBehindIcons() : StandInShellProcess::Progman();
        });
        ASSERT_NE(hWnd, nullptr);

        const LONG style = GetWindowLongA(hWnd, GWL_STYLE);
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
        EXPECT_EQ((GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, c.bLayered);
        if (shell.WorkerBehindIcons() != nullptr)
        {
            EXPECT_EQ(IsWindowVisible(shell.WorkerBehindIcons()) != FALSE, c.bUnderWorker);
        }
        EXPECT_TRUE(TrayIconExists(hWnd));
        EXPECT_EQ(m_Dwm.SwitchCalls(), "") << "composition stays on behind the icons";

        ExitThroughTray(hWnd);
        EXPECT_FALSE(IsWindow(hWnd));
        EXPECT_FALSE(TrayIconExists(hWnd));
        std::string runValue;
        EXPECT_FALSE(ReadBytes(HKEY_CURRENT_USER, kAutorunKeyPath, kAutorunValueName, runValue))
            << "autorun was never touched";
        const std::vector<std::string> requests = shell.SpawnMessages();
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[0], "13 0");
        EXPECT_EQ(requests.back(), "13 1") << "the shell redraws the desktop at the end";
        ExpectDesktopAsBefore();
    }
}

TEST_F(PlayerWallpaperTest, ObeysEveryTrayCommand)
{
    StandInShellProcess shell("workers");
    HWND hWnd = StartBehindIcons([]() { return StandInShellProcess::Progman(); });
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(TrayIconExists(hWnd));

    // Stop hides the window and lets the shell draw its own desktop again.
    const size_t nRequests = shell.SpawnMessages().size();
    Command(hWnd, kStop);
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return !IsWindowVisible(hWnd); }));
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return shell.SpawnMessages().size() > nRequests; }));
    Command(hWnd, kStart);
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return IsWindowVisible(hWnd) != FALSE; }));
    EXPECT_TRUE(WaitForLog("Start wallpaper: composition Enabled"));

    // Run at Windows startup: the command with its terminating zero, then the empty text.
    std::string command = "\"" + WallpaperFiles::PlayerPath("composited") + "\" /w";
    for (const std::string& expected : {command + std::string(1, '\0'), std::string(1, '\0')})
    {
        Command(hWnd, kAutorun);
        std::string bytes;
        EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() {
            return ReadBytes(HKEY_CURRENT_USER, kAutorunKeyPath, kAutorunValueName, bytes) && bytes == expected;
        })) << bytes;
    }

    // The sound and music switches are stored in the product's settings.
    struct Switch
    {
        WORD wCommand;
        const char* pszSetting;
    };
    for (const Switch& sw : {Switch{kSounds, "SoundsInWallpaper"}, Switch{kMusic, "MusicInWallpaper"}})
    {
        SCOPED_TRACE(sw.pszSetting);
        std::string before;
        const bool bHadSetting = ReadBytes(HKEY_LOCAL_MACHINE, kProductKey, sw.pszSetting, before);
        Command(hWnd, sw.wCommand);
        std::string after;
        EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() {
            return ReadBytes(HKEY_LOCAL_MACHINE, kProductKey, sw.pszSetting, after) && after != before;
        }));
        Command(hWnd, sw.wCommand);
        std::string back;
        EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() {
            return ReadBytes(HKEY_LOCAL_MACHINE, kProductKey, sw.pszSetting, back) && back != after;
        })) << back;
        if (!bHadSetting)
            DeleteValue(HKEY_LOCAL_MACHINE, kProductKey, sw.pszSetting);
    }

    // "Settings..." starts the settings program from the system folder.
    const std::string settings = SystemFolder() + "\\Vellumar 3D Screensaver.scr";
    ASSERT_TRUE(CopyFileA((WallpaperFiles::TestFolder() + "\\RecordCommandLine.exe").c_str(), settings.c_str(), FALSE));
    Command(hWnd, kSettings);
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() {
        return WallpaperFiles::ReadWholeFile(settings + ".txt") == "\"" + settings + "\" /c";
    })) << WallpaperFiles::ReadWholeFile(settings + ".txt");
    DeleteFileA(settings.c_str());
    DeleteFileA((settings + ".txt").c_str());

    // Explorer restarted: the icon it lost comes back.
    RemoveTrayIcon(hWnd);
    ASSERT_FALSE(TrayIconExists(hWnd));
    SendMessageA(hWnd, RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(TrayIconExists(hWnd));

    // Composition switched by the user: the wallpaper stops and says so.
    PostMessageA(hWnd, 0x031E, 0, 0);
    EXPECT_TRUE(WaitForLog("WM_DWMCOMPOSITIONCHANGED"));
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return !IsWindowVisible(hWnd); }));
    Command(hWnd, kStart);
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return IsWindowVisible(hWnd) != FALSE; }));

    // The menu of a right click on the icon: dismissed, then "Exit" chosen.
    HWND hMenu = nullptr;
    PostMessageA(hWnd, 2024, 15, WM_RBUTTONUP);
    ASSERT_TRUE(WaitFor(kStepMilliseconds, [&]() { return (hMenu = m_Player.FindTopLevel("#32768")) != nullptr; }));
    PressKey(hMenu, VK_ESCAPE);
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return m_Player.FindTopLevel("#32768") == nullptr; }));
    EXPECT_TRUE(m_Player.IsRunning());
    PostMessageA(hWnd, 2024, 15, WM_RBUTTONUP);
    ASSERT_TRUE(WaitFor(kStepMilliseconds, [&]() { return (hMenu = m_Player.FindTopLevel("#32768")) != nullptr; }));
    PressKey(hMenu, VK_UP);
    PressKey(hMenu, VK_RETURN);
    DWORD dwExitCode = 0;
    ASSERT_TRUE(m_Player.WaitForExit(30000, dwExitCode)) << Log();
    EXPECT_EQ(dwExitCode, 0u);
    EXPECT_FALSE(TrayIconExists(hWnd));
    std::string runValue;
    EXPECT_TRUE(ReadBytes(HKEY_CURRENT_USER, kAutorunKeyPath, kAutorunValueName, runValue));
    EXPECT_EQ(runValue, std::string(1, '\0')) << "the last wish is written again at the end";
    ExpectDesktopAsBefore();
}

TEST_F(PlayerWallpaperTest, PausesWhileAScreensaverRunsAndStopsForANewDesktopPicture)
{
    StandInShellProcess shell("workers");
    HWND hWnd = StartBehindIcons([]() { return StandInShellProcess::Progman(); });
    ASSERT_NE(hWnd, nullptr);

    // What a starting screensaver does.
    HANDLE hScreensaver = CreateMutexA(nullptr, TRUE, "Corvanta Screensaver mutex");
    HANDLE hPause = OpenEventA(EVENT_MODIFY_STATE | kEventQueryState, FALSE, "Corvanta Animated Wallpaper pause event");
    ASSERT_NE(hPause, nullptr);
    SetEvent(hPause);
    // The wallpaper looks at the signal at most once a second; once it has taken it, it is paused.
    ASSERT_TRUE(WaitFor(kStepMilliseconds, [&]() { return !IsEventSet(hPause); }));

    // A paused wallpaper renders nothing, so nothing notices the new picture:
    // not while it looks at the signal twice more (a second of its turns at least)...
    SetUserWallpaper(Picture("new.bmp", RGB(9, 9, 9)));
    for (int i = 0; i < 2; ++i)
    {
        SetEvent(hPause);
        EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return !IsEventSet(hPause); }));
    }
    CloseHandle(hPause);
    EXPECT_TRUE(IsWindowVisible(hWnd)) << "paused, not stopped";

    // ...until the screensaver has gone: the first frame after it stops the wallpaper.
    ReleaseMutex(hScreensaver);
    CloseHandle(hScreensaver);
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return !IsWindowVisible(hWnd); }));
    EXPECT_TRUE(m_Player.IsRunning());

    Command(hWnd, kStart);
    EXPECT_TRUE(WaitFor(kStepMilliseconds, [&]() { return IsWindowVisible(hWnd) != FALSE; }));
    ExitThroughTray(hWnd);
}

TEST_F(PlayerWallpaperTest, RestartsAsANewCopy)
{
    struct Case
    {
        const char* name;
        bool bCompositionGoesOff;
    };
    const Case cases[] = {
        {"the Restart command", false},
        // The new copy then takes the overlay path, which Wine cannot give.
        {"Start after composition went off", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Dwm.Reset(true);
        StandInShellProcess shell("workers");
        HWND hWnd = StartBehindIcons([]() { return StandInShellProcess::Progman(); });
        ASSERT_NE(hWnd, nullptr);
        const DWORD dwOldId = m_Player.GetId();
        if (c.bCompositionGoesOff)
        {
            Command(hWnd, kStop);
            ASSERT_TRUE(WaitFor(kStepMilliseconds, [&]() { return !IsWindowVisible(hWnd); }));
            m_Dwm.SetComposition(false);
            Command(hWnd, kStart);
        }
        else
        {
            Command(hWnd, kRestart);
        }

        DWORD dwExitCode = 1;
        ASSERT_TRUE(m_Player.WaitForExit(30000, dwExitCode));
        EXPECT_EQ(dwExitCode, 0u);
        DWORD dwNewId = 0;
        ASSERT_TRUE(WaitFor(kStepMilliseconds, [&]() { return (dwNewId = FindOtherPlayer(dwOldId)) != 0; }));
        ASSERT_TRUE(m_Player.Adopt(dwNewId));
        if (c.bCompositionGoesOff)
        {
            std::string caption, text;
            EXPECT_TRUE(m_Player.DismissMessageBox(kStartMilliseconds, caption, text));
            EXPECT_EQ(text, "Failed to setup wallpaper");
            EXPECT_TRUE(m_Player.WaitForExit(30000, dwExitCode));
        }
        else
        {
            HWND hNew = nullptr;
            EXPECT_TRUE(WaitFor(kStartMilliseconds, [&]() {
                return (hNew = m_Player.FindWindowUnder(StandInShellProcess::Progman())) != nullptr;
            }));
            if (hNew != nullptr)
                ExitThroughTray(hNew);
        }
        m_Player.Kill();
    }
}

TEST_F(PlayerWallpaperTest, FailedStartsShowTheirBoxAndGiveTheDesktopBack)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* version;
        std::string boxText;    // start of the text
        std::string boxCaption; // start of the caption
        std::vector<std::string> logLines;
        std::string switchCalls;
    };
    const Case cases[] = {
        // Plain Wine: no composition, so the overlay, and no overlays.
        {"no overlays",
         "plain",
         "win7",
         "Failed to setup wallpaper",
         "Error",
         {"Bad overlay caps.", "Failed to initialize RenderToDesktop object: E_FAIL"},
         ""},
        // Before Windows 7 the overlay is taken even with composition on,
        // which it switches off, and on again when it fails.
        {"overlay with composition on",
         "composited",
         "vista",
         "Failed to setup wallpaper",
         "Error",
         {"Bad overlay caps.", "Failed to initialize RenderToDesktop object: E_FAIL"},
         "01"},
        {"no shell behind the icons",
         "composited",
         "win7",
         "Could not initialize wallpaper mode. Please write us at ",
         "Vellumar 3D Animated Wallpaper",
         {},
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(StandInShellProcess::Progman(), nullptr);
        m_Dwm.Reset(true);
        SetWindowsVersion(c.version);
        DeleteFileA(LogPath().c_str());
        ASSERT_TRUE(m_Player.Start(c.folder));
        std::string caption, text;
        ASSERT_TRUE(m_Player.DismissMessageBox(kStartMilliseconds, caption, text)) << Log();
        EXPECT_EQ(text.compare(0, c.boxText.size(), c.boxText), 0) << text;
        EXPECT_EQ(caption.compare(0, c.boxCaption.size(), c.boxCaption), 0) << caption;
        DWORD dwExitCode = 0;
        ASSERT_TRUE(m_Player.WaitForExit(30000, dwExitCode));
        EXPECT_EQ(dwExitCode, static_cast<DWORD>(kStartupFailureExitCode));
        const std::string log = Log();
        for (const std::string& line : c.logLines)
            EXPECT_NE(log.find(line), std::string::npos) << line << log;
        EXPECT_EQ(m_Dwm.SwitchCalls(), c.switchCalls);
        ExpectDesktopAsBefore();
        m_Player.Kill();
    }
}
} // namespace
