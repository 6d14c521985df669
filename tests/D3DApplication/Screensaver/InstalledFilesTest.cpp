// The installed-file lookup over a table of installations (program folder,
// registry folders, program-files folder, and places it must not look), and
// the external scene pack: found beside the program, or missing, when the
// program starts again with "/SHOWNORES" and its message box appears.
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include "Support/ChildProcess.h"
#include "Support/TestFiles.h"
#include "TestScreensaverApp.h"
#include "Utils/Registry.h"

namespace
{

// The lookup tests plant one small file and a few registry values, ask the app for the file and
// compare the full path it returns. Folders and registry keys outlast a test, so the fixture
// clears them before and after, and the table test does so again before each row. The scene pack
// tests start a separate probe program and judge it by its exit code, result file and log. When
// the pack is missing, the test also finds the restarted copy by its message box, answers it and
// waits for that process to end.
const char kFileName[] = "lookup-probe.dat";
const char kUninstallKeyPrefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// ClearRegistry deletes whole key trees under names built from this, so it must not be the name of
// a product really installed.
const char kLookupProduct[] = "VellumarLookup";
const char kLookupShortName[] = "vellumarlookup";

// GetTempPathA ends its result with a backslash. It is dropped here because callers join folder
// and name with a separator of their own.
std::string TempFolder()
{
    char szTemp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, szTemp);
    std::string folder = szTemp;
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// A null module means the running program, here the test itself. The cut at the last backslash
// leaves the folder without a trailing separator.
std::string ProgramFolder()
{
    char szPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    const std::string path = szPath;
    return path.substr(0, path.find_last_of('\\'));
}

// FALSE asks for the path without creating the folder. If the call fails, the zeroed buffer yields
// an empty string.
std::string ProgramFilesFolder()
{
    char szFolder[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, szFolder, CSIDL_PROGRAM_FILES, FALSE);
    return szFolder;
}

void WriteFile(const std::string& path)
{
    if (FILE* pFile = std::fopen(path.c_str(), "wb"))
    {
        std::fputs("x", pFile);
        std::fclose(pFile);
    }
}

// The values index the fileFolder array in LooksOnlyWhereTheProductIsInstalled, so both must keep
// the same order. kCurrentFolder stands for the temporary folder, which SetUp makes the current
// one.
enum Place
{
    kOwnFolder,
    kFolderA,
    kProgramFiles,
    kCurrentFolder,
};

// An empty registry column means that the value is not written at all. In found, "<P>" stands for
// the program's folder and "<F>" for the product's folder under the program files.
struct LookupCase
{
    const char* description;
    Place fileIn;
    // "<A>" stands for the folder that holds the file, "<B>" for an empty
    // one, "<T>" for the temporary folder that holds both.
    const char* appPath;
    const char* installLocation;          // "..._is1"
    const char* wallpaperInstallLocation; // "... and Animated Wallpaper_is1"
    const char* found;                    // "" when nothing may be found
};

// The rows that expect nothing still put the file within reach of a careless lookup.
// "<B>\..\lookup A" leads back to the folder that holds the file, and plain "lookup A" does so
// from the current folder. In the fourth row AppPath names the empty folder while both uninstall
// entries name the right one, so a result would show that the search went on past the product key.
const LookupCase kLookupCases[] = {
    {"the program's own folder", kOwnFolder, "", "", "", "<P>"},
    {"the product key's folder", kFolderA, "<A>", "", "", "<A>"},
    {"a stored folder ending in a separator", kFolderA, "<A>\\", "", "", "<A>"},
    {"with the product key's folder the uninstall entries are not read", kFolderA, "<B>", "<A>", "<A>", ""},
    {"the screensaver installer's folder", kFolderA, "", "<A>", "", "<A>"},
    {"the wallpaper package's folder after an empty one", kFolderA, "", "<B>", "<A>", "<A>"},
    {"the wallpaper package's folder alone", kFolderA, "", "", "<A>", "<A>"},
    {"the product's folder under the program files", kProgramFiles, "", "", "", "<F>"},
    {"never the current folder", kCurrentFolder, "", "", "", ""},
    {"never a registry folder with a parent step", kFolderA, "<B>\\..\\lookup A", "", "", ""},
    {"never an uninstall folder with a parent step", kFolderA, "", "<T>\\lookup B\\..\\lookup A", "", ""},
    {"never a relative registry folder (read against the current folder)", kFolderA, "lookup A", "", "", ""},
};

// Each token is replaced until none is left, and 3 is the length of every token. A replacement
// must not contain its own token or the loop would not end; Windows folder names cannot hold angle
// brackets. Text without tokens comes back unchanged.
std::string Expand(std::string text, const std::string& a, const std::string& b, const std::string& temp)
{
    const std::pair<const char*, std::string> kTokens[] = {{"<A>", a}, {"<B>", b}, {"<T>", temp}};
    for (const auto& token : kTokens)
        for (size_t at; (at = text.find(token.first)) != std::string::npos;)
            text.replace(at, 3, token.second);
    return text;
}

class InstalledFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Temp = TempFolder();
        // The table spells out "lookup A" and "lookup B" in its parent-step and relative rows, so
        // these names must change together with it.
        m_FolderA = m_Temp + "\\lookup A";
        m_FolderB = m_Temp + "\\lookup B";
        m_ProductFiles = ProgramFilesFolder() + "\\" + kLookupShortName;
        CreateDirectoryA(m_FolderA.c_str(), nullptr);
        CreateDirectoryA(m_FolderB.c_str(), nullptr);
        CreateDirectoryA(m_ProductFiles.c_str(), nullptr);
        GetCurrentDirectoryA(MAX_PATH, m_szOldCurrent);
        // With the temporary folder current, a lookup that falls back to the current folder would
        // find the planted file and fail its row.
        SetCurrentDirectoryA(m_Temp.c_str());
        ClearRegistry();
    }

    // The files go before the folders, because RemoveDirectoryA removes only empty ones.
    void TearDown() override
    {
        SetCurrentDirectoryA(m_szOldCurrent);
        ClearRegistry();
        RemoveFiles();
        RemoveDirectoryA(m_FolderA.c_str());
        RemoveDirectoryA(m_FolderB.c_str());
        RemoveDirectoryA(m_ProductFiles.c_str());
    }

    // Deletes the product key and both uninstall keys with all they hold; the first of the two
    // ends in "VellumarLookup 3D Screensaver_is1". Results are ignored, since a key that was never
    // written is a normal case.
    void ClearRegistry()
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, m_App.ProductKey().c_str());
        for (const char* pszSuffix : {"_is1", " and Animated Wallpaper_is1"})
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, (kUninstallKeyPrefix + ApplicationName() + pszSuffix).c_str());
    }

    // Covers each place a row can plant the file in. A copy left by an earlier row could otherwise
    // be found in place of the current one.
    void RemoveFiles()
    {
        for (const std::string& folder : {ProgramFolder(), m_FolderA, m_ProductFiles, m_Temp})
            DeleteFileA((folder + "\\" + kFileName).c_str());
    }

    std::string ApplicationName() const { return std::string(kLookupProduct) + " 3D Screensaver"; }

    TestScreensaverApp m_App{"", kLookupProduct};
    std::string m_Temp, m_FolderA, m_FolderB, m_ProductFiles;
    char m_szOldCurrent[MAX_PATH] = {};
};

TEST_F(InstalledFilesTest, LooksOnlyWhereTheProductIsInstalled)
{
    // Must equal the last part of m_ProductFiles, or the row for the program files would look in
    // another folder.
    m_App.m_strShortName = kLookupShortName;
    for (const LookupCase& c : kLookupCases)
    {
        SCOPED_TRACE(c.description);
        RemoveFiles();
        ClearRegistry();
        const std::string fileFolder[] = {ProgramFolder(), m_FolderA, m_ProductFiles, m_Temp};
        WriteFile(fileFolder[c.fileIn] + "\\" + kFileName);
        const std::string appPath = Expand(c.appPath, m_FolderA, m_FolderB, m_Temp);
        if (!appPath.empty())
        {
            ASSERT_EQ(S_OK, RegWriteString(HKEY_LOCAL_MACHINE, m_App.ProductKey(), "AppPath", appPath, true));
        }
        const std::pair<const char*, const char*> kLocations[] = {{"_is1", c.installLocation},
                                                                  {" and Animated Wallpaper_is1",
                                                                   c.wallpaperInstallLocation}};
        for (const auto& location : kLocations)
        {
            const std::string folder = Expand(location.second, m_FolderA, m_FolderB, m_Temp);
            if (!folder.empty())
            {
                ASSERT_EQ(S_OK, RegWriteString(HKEY_LOCAL_MACHINE, kUninstallKeyPrefix + ApplicationName() +
                                                                       location.first,
                                               "InstallLocation", folder, false));
            }
        }

        // Turns the placeholder into a folder and appends the name, while an empty string stays
        // empty. For the row that stores "<A>\" the expected path has one separator before the
        // name, so the lookup must not double it.
        std::string expected = c.found;
        if (expected == "<P>")
            expected = ProgramFolder();
        else if (expected == "<F>")
            expected = m_ProductFiles;
        else
            expected = Expand(expected, m_FolderA, m_FolderB, m_Temp);
        if (!expected.empty())
            expected += std::string("\\") + kFileName;
        EXPECT_EQ(expected, m_App.FindInstalledFile(kFileName));
    }
}

TEST_F(InstalledFilesTest, LooksUpOnlyPlainFileNames)
{
    m_App.m_strShortName = kLookupShortName;
    WriteFile(m_FolderA + "\\" + kFileName);
    ASSERT_EQ(S_OK, RegWriteString(HKEY_LOCAL_MACHINE, m_App.ProductKey(), "AppPath", m_FolderB, true));
    // AppPath names the empty folder B, so the first two names would step up from it and reach the
    // file in A. The third is the file's full path, which must be refused although the file
    // exists.
    const std::string kNames[] = {std::string("..\\lookup A\\") + kFileName, std::string("../lookup A/") + kFileName,
                                  m_FolderA + "\\" + kFileName, "..", ""};
    for (const std::string& name : kNames)
        EXPECT_EQ("", m_App.FindInstalledFile(name)) << name;
}

// ---- the external scene pack, through a program that restarts itself ----

// The probe program as Wine shows the build machine's path.
std::string ProbePath()
{
    return TestFiles::FromBuildPath(VELLUMAR_SCENE_PACK_PROBE_EXE);
}

std::string ProbeFolder()
{
    const std::string path = ProbePath();
    return path.substr(0, path.find_last_of('\\'));
}

// The quotes keep each path one argument, as the file names contain spaces. 0xFFFFFFFF reports a
// probe that did not start or did not end within two minutes, and differs from the 0 and 1 the
// tests expect.
DWORD RunProbe(const std::string& logPath, const std::string& resultPath)
{
    ChildProcess probe;
    DWORD exitCode = 0;
    if (!probe.Start(ProbePath(), "\"" + logPath + "\" \"" + resultPath + "\"") || !probe.WaitForExit(120000, exitCode))
        return 0xFFFFFFFF;
    return exitCode;
}

struct MessageBoxSearch
{
    DWORD ownProcess;
    HWND hBox;
};

// The first copy starts the second, so the test does not know its process id and goes by what the
// box looks like. "#32770" is the system's dialog class, which message boxes use. Returning FALSE
// ends the enumeration at the first match, and the caller looks at hBox instead of the result of
// EnumWindows.
BOOL CALLBACK FindErrorBox(HWND hWnd, LPARAM lParam)
{
    MessageBoxSearch* pSearch = reinterpret_cast<MessageBoxSearch*>(lParam);
    char szClass[64] = {}, szTitle[64] = {};
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
    DWORD process = 0;
    GetWindowThreadProcessId(hWnd, &process);
    if (process != pSearch->ownProcess && std::string(szClass) == "#32770" && std::string(szTitle) == "Error!")
    {
        pSearch->hBox = hWnd;
        return FALSE;
    }
    return TRUE;
}

// The bar after each text lets the test search for a message between two bars and so match a
// control's whole text. The leading bar comes from the control enumerated before it.
BOOL CALLBACK CollectText(HWND hWnd, LPARAM lParam)
{
    char szText[256] = {};
    GetWindowTextA(hWnd, szText, sizeof(szText));
    reinterpret_cast<std::string*>(lParam)->append(szText).append("|");
    return TRUE;
}

// SetUp removes the pack, log and result of an earlier run, so that each test sees only what its
// own probe leaves. A test that wants the pack writes it itself.
class ScenePackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ScenePack = ProbeFolder() + "\\vellumarprobe.sss";
        m_Log = TempFolder() + "\\scene pack probe.log";
        m_Result = TempFolder() + "\\scene pack probe.txt";
        DeleteFileA(m_ScenePack.c_str());
        DeleteFileA(m_Log.c_str());
        DeleteFileA(m_Result.c_str());
    }
    void TearDown() override { DeleteFileA(m_ScenePack.c_str()); }

    std::string m_ScenePack, m_Log, m_Result;
};

TEST_F(ScenePackTest, PackBesideTheProgramGivesItsFolder)
{
    WriteFile(m_ScenePack);
    EXPECT_EQ(0u, RunProbe(m_Log, m_Result));
    // The probe reports its folder with the trailing separator that ProbeFolder leaves off.
    EXPECT_EQ(ProbeFolder() + "\\", TestFiles::ReadWholeFile(m_Result));
}

TEST_F(ScenePackTest, MissingPackRestartsTheProgramWhichTellsTheUser)
{
    EXPECT_EQ(1u, RunProbe(m_Log, m_Result)) << "the first copy ends with exit code 1";
    EXPECT_NE(std::string::npos, TestFiles::ReadWholeFile(m_Log).find("ERROR: Can't find external SSS file\r\n"))
        << TestFiles::ReadWholeFile(m_Log);

    MessageBoxSearch search = {GetCurrentProcessId(), nullptr};
    // RunProbe waited only for the first copy, so the box may not be there yet. 600 tries with 100
    // ms between them give it about a minute.
    for (int i = 0; i < 600 && !search.hBox; ++i)
    {
        EnumWindows(FindErrorBox, reinterpret_cast<LPARAM>(&search));
        if (!search.hBox)
            Sleep(100);
    }
    ASSERT_NE(nullptr, search.hBox) << "no message box from the restarted copy";
    std::string texts;
    EnumChildWindows(search.hBox, CollectText, reinterpret_cast<LPARAM>(&texts));
    EXPECT_NE(std::string::npos, texts.find("|Can't find the resource file! Please reinstall screensaver.|"))
        << texts;

    DWORD processId = 0;
    GetWindowThreadProcessId(search.hBox, &processId);
    // The handle is opened while the box still holds the process alive. It keeps the exit code
    // readable after the end, when the id alone could be gone or reused.
    HANDLE hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, processId);
    ASSERT_NE(nullptr, hProcess);
    // Has the effect of pressing OK. It is posted, not sent, so the test does not block on the
    // other process.
    PostMessageA(search.hBox, WM_COMMAND, IDOK, 0);
    const bool bEnded = WaitForSingleObject(hProcess, 60000) == WAIT_OBJECT_0;
    DWORD exitCode = 0xFFFFFFFF;
    // Read before the forced end below, so the 99 given there is not taken for the program's own
    // exit code.
    GetExitCodeProcess(hProcess, &exitCode);
    if (!bEnded)
        TerminateProcess(hProcess, 99);
    CloseHandle(hProcess);
    EXPECT_TRUE(bEnded) << "the restarted copy did not end after OK";
    EXPECT_EQ(0u, exitCode);
}

} // namespace
