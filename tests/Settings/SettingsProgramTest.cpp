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

#include "Support/TempFolder.h"
#include "Support/TestFiles.h"

namespace
{
const char kSettingsKey[] = "Software\\Corvanta\\Vellumar 3D Screensaver";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellumar 3D Screensaver_is1";
const char kPlayerName[] = "Vellumar 3D Screensaver.exe";
const char kReleaseEvent[] = "VellumarSettingsTest.ReleasePlayer";
const DWORD kPatience = 60000;

class Process
{
public:
    Process() : m_Info() {}
    ~Process()
    {
        if (m_Info.hProcess)
        {
            if (WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT)
            {
                TerminateProcess(m_Info.hProcess, 255);
                WaitForSingleObject(m_Info.hProcess, 5000);
            }
            CloseHandle(m_Info.hProcess);
            CloseHandle(m_Info.hThread);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Start(const std::string& program, const std::string& arguments, const std::string& folder = std::string())
    {
        std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        return CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &m_Info) != FALSE;
    }
    bool IsRunning() const { return WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or -1 when it did not end in time.
    long WaitForExit(DWORD dwMilliseconds = kPatience) const
    {
        if (WaitForSingleObject(m_Info.hProcess, dwMilliseconds) != WAIT_OBJECT_0)
            return -1;
        DWORD dwCode = 0;
        GetExitCodeProcess(m_Info.hProcess, &dwCode);
        return static_cast<long>(dwCode);
    }
    void Kill() const
    {
        TerminateProcess(m_Info.hProcess, 255);
        WaitForSingleObject(m_Info.hProcess, 5000);
    }
    // A visible top-level window of the process with that class, once there is one.
    HWND WaitForWindow(const char* pszClass) const
    {
        WindowSearch search = {m_Info.dwProcessId, pszClass, nullptr};
        WaitFor(kPatience, [&] {
            EnumWindows(&Process::CheckWindow, reinterpret_cast<LPARAM>(&search));
            return search.hFound != nullptr;
        });
        return search.hFound;
    }

private:
    struct WindowSearch
    {
        DWORD dwProcessId;
        const char* pszClass;
        HWND hFound;
    };

    static BOOL CALLBACK CheckWindow(HWND hWnd, LPARAM lParam)
    {
        WindowSearch* pSearch = reinterpret_cast<WindowSearch*>(lParam);
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hWnd, &dwOwner);
        char szClass[64] = {};
        GetClassNameA(hWnd, szClass, sizeof(szClass));
        if (dwOwner != pSearch->dwProcessId || lstrcmpA(szClass, pSearch->pszClass) != 0 || !IsWindowVisible(hWnd))
            return TRUE;
        pSearch->hFound = hWnd;
        return FALSE;
    }

    PROCESS_INFORMATION m_Info;
};

std::string WindowText(HWND hWnd)
{
    char szText[1024] = {};
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}

// The texts of a dialog's direct children of one class, in order.
std::vector<std::string> ChildTexts(HWND hDialog, const char* pszClass)
{
    std::vector<std::string> texts;
    for (HWND hChild = GetWindow(hDialog, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
    {
        char szClass[64] = {};
        GetClassNameA(hChild, szClass, sizeof(szClass));
        if (lstrcmpiA(szClass, pszClass) == 0)
            texts.push_back(WindowText(hChild));
    }
    return texts;
}

void SetMachineText(const char* pszKey, const char* pszName, const std::string& text, bool bWithZero)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The registry stores a zero that follows the data anyway: without one,
    // a byte that is not zero follows.
    const std::string buffer = bWithZero ? text + '\0' : text + '#';
    RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer.data()),
                   static_cast<DWORD>(text.size() + (bWithZero ? 1 : 0)));
    RegCloseKey(hKey);
}

void DeleteMachineValue(const char* pszKey, const char* pszName)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
    {
        RegDeleteValueA(hKey, pszName);
        RegCloseKey(hKey);
    }
}

// The characters stored for a value, counted exactly (the wide query: the
// ANSI one adds a terminating zero that is not stored); false when missing.
bool ReadMachineRaw(const char* pszKey, const char* pszName, std::string& data)
{
    const std::string key(pszKey);
    const std::string name(pszName);
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(key.begin(), key.end()).c_str(), 0, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        return false;
    wchar_t buffer[1024];
    DWORD dwSize = sizeof(buffer);
    LONG nResult = RegQueryValueExW(hKey, std::wstring(name.begin(), name.end()).c_str(), nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(buffer), &dwSize);
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS)
        return false;
    data.clear();
    for (DWORD i = 0; i < dwSize / sizeof(wchar_t); ++i)
        data.push_back(static_cast<char>(buffer[i]));
    return true;
}

std::string WithoutTrailingBackslash(std::string path)
{
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

class SettingsProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strScr = TestFiles::FromBuildPath(VELLUMAR_SETTINGS_SCR);
        m_strStandIn = TestFiles::FromBuildPath(VELLUMAR_STAND_IN_PLAYER);
        m_hRelease = CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent);
        DeleteMachineValue(kSettingsKey, "AppPath");
        DeleteMachineValue(kUninstallKey, "InstallLocation");
    }
    void TearDown() override
    {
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
        EXPECT_TRUE(CopyFileA(m_strScr.c_str(), path.c_str(), FALSE)) << path;
        return path;
    }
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
        ASSERT_TRUE(settings.Start(scr, switchText, elsewhere.Path()));
        const std::string record = playerPath + ".record";
        ASSERT_TRUE(WaitFor(kPatience, [&] { return !TestFiles::ReadWholeFile(record).empty(); }))
            << "the player was not started";
        const std::string text = TestFiles::ReadWholeFile(record);
        const size_t nLineEnd = text.find('\n');
        EXPECT_EQ(text.substr(0, nLineEnd), "\"" + playerPath + "\"");
        EXPECT_EQ(lstrcmpiA(WithoutTrailingBackslash(text.substr(nLineEnd + 1, text.size() - nLineEnd - 2)).c_str(),
                            WithoutTrailingBackslash(playerPath.substr(0, playerPath.rfind('\\'))).c_str()),
                  0)
            << text;
        // It waits for the player (which waits for the test)...
        EXPECT_TRUE(settings.IsRunning());
        // ...and ends with 0 after it, whatever the player's code.
        SetEvent(m_hRelease);
        EXPECT_EQ(settings.WaitForExit(), 0);
        ResetEvent(m_hRelease);
    }

    std::string m_strScr;
    std::string m_strStandIn;
    HANDLE m_hRelease = nullptr;
};
} // namespace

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
    ASSERT_TRUE(CreateDirectoryA((installed / kPlayerName).c_str(), nullptr));
    // The uninstall entry is looked at after "AppPath".
    SetMachineText(kSettingsKey, "AppPath", appPath.Path(), true);
    SetMachineText(kUninstallKey, "InstallLocation", uninstall.Path(), true);
    InstallPlayer(uninstall);
    const std::string player = InstallPlayer(appPath);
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
    ASSERT_TRUE(settings.Start(scr, "/s", current.Path()));
    HWND hMessage = settings.WaitForWindow("#32770");
    ASSERT_NE(hMessage, nullptr);
    EXPECT_EQ(WindowText(hMessage), "Error!");
    std::vector<std::string> texts = ChildTexts(hMessage, "Static");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Can't find the main file! Please reinstall screensaver."),
              texts.end());
    PostMessageA(hMessage, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(settings.WaitForExit(), 0);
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
        if (text.compare(0, head.size(), head) != 0 || text.size() <= head.size() + tail.size() ||
            text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string code = text.substr(head.size(), text.size() - head.size() - tail.size());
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
        ASSERT_TRUE(settings.Start(m_strScr, "/p " + std::to_string(reinterpret_cast<INT_PTR>(hHost))));
        HWND hPreview = nullptr;
        ASSERT_TRUE(WaitFor(kPatience,
                            [&] { return (hPreview = FindWindowExA(hHost, nullptr, "VellumarPreview", nullptr)); }));
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hPreview, &dwOwner);
        RECT hostRect = {};
        RECT previewRect = {};
        GetClientRect(hHost, &hostRect);
        GetClientRect(hPreview, &previewRect);
        EXPECT_EQ(previewRect.right, hostRect.right);
        EXPECT_EQ(previewRect.bottom, hostRect.bottom);
        EXPECT_TRUE(IsWindowVisible(hPreview));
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

    PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDialog, IDOK)));
    EXPECT_EQ(settings.WaitForExit(), 0);
    std::string data;
    ASSERT_TRUE(ReadMachineRaw(kSettingsKey, "Probe", data));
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
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Cancel"), buttons.end());
    PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(settings.WaitForExit(), 0);
    std::string data;
    ASSERT_TRUE(ReadMachineRaw(kSettingsKey, "Probe", data));
    EXPECT_EQ(data, "2: 7");
}
