// The crash-to-mail path end to end: a program with the player's start-up
// (CrashProbe) crashes under Wine, its crash handling restarts it with
// "/SHOWEXCEPTION", this test answers the "Error" dialog by messages, and the
// mail server of CrashReportRunTest.sh receives what the report copy sends.
// The server's mode comes in VELLUMAR_MAIL_MODE: "tls" (STARTTLS offered),
// "plain" (no STARTTLS) or "down" (no server); each case runs in its modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <windows.h>

#include <tlhelp32.h>

#include "D3DApplication/CrashHandling/CrashHandling.h"
#include "D3DApplication/CrashHandling/CrashReportDialogIds.h"
#include "D3DApplication/CrashHandling/CrashReportSettings.h"
#include "Support/ChildProcess.h"
#include "Support/PlayerRegistry.h"
#include "Support/TestFiles.h"

namespace
{
const char kProbeName[] = "VellumarCrashProbe";
const std::string kProductKey = std::string(PlayerRegistry::kMakerKey) + "\\" + kProbeName + " 3D Screensaver";
const DWORD kProcessWaitMs = 120000;

std::string Env(const char* pszName)
{
    const char* pszValue = std::getenv(pszName);
    return pszValue == nullptr ? std::string() : pszValue;
}

std::string ProbePath()
{
    return TestFiles::FromBuildPath(VELLUMAR_CRASH_PROBE_EXE);
}

std::string ProbeFileName()
{
    const std::string path = ProbePath();
    return path.substr(path.find_last_of('\\') + 1);
}

std::string MailFolder()
{
    return TestFiles::FromBuildPath(Env("VELLUMAR_MAIL_DIR").c_str());
}

// Messages the server kept: folders named 1, 2, ...
int MailCount()
{
    int n = 0;
    while (GetFileAttributesA((MailFolder() + "\\" + std::to_string(n + 1)).c_str()) != INVALID_FILE_ATTRIBUTES)
        ++n;
    return n;
}

// The dumps in the temporary folder that the crashed process wrote.
std::vector<std::string> DumpsOf(DWORD dwProcessId)
{
    std::vector<std::string> paths;
    const std::string folder = GetMiniDumpFolder();
    WIN32_FIND_DATAA found = {};
    HANDLE hFind = FindFirstFileA((folder + "minidump-" + std::to_string(dwProcessId) + "-*.dmp").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            paths.push_back(folder + found.cFileName);
        while (FindNextFileA(hFind, &found));
        FindClose(hFind);
    }
    return paths;
}

int CountProcessesNamed(const std::string& name)
{
    int n = 0;
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32First(hSnapshot, &entry); bMore; bMore = Process32Next(hSnapshot, &entry))
    {
        if (_stricmp(entry.szExeFile, name.c_str()) == 0)
            ++n;
    }
    CloseHandle(hSnapshot);
    return n;
}

class CrashReportRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Mode = Env("VELLUMAR_MAIL_MODE");
        ASSERT_FALSE(m_Mode.empty()) << "run by CrashReportRunTest.sh";
        // Should our handling fail, Wine's own crash dialog would wait for a click.
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineDbg", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &hKey, nullptr) == ERROR_SUCCESS)
        {
            const DWORD dwOff = 0;
            RegSetValueExA(hKey, "ShowCrashDialog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOff),
                           sizeof(dwOff));
            RegCloseKey(hKey);
        }
        PlayerRegistry::LogIntoCurrentFolder();
        PlayerRegistry::DeleteKey(kProductKey);
        m_LogPath = TestFiles::CurrentFolder() + "\\" + kProbeName + ".log";
        DeleteFileA(m_LogPath.c_str());
    }

    void TearDown() override
    {
        PlayerRegistry::DeleteValue(PlayerRegistry::kMakerKey, "LogsRootDir");
        PlayerRegistry::DeleteKey(kProductKey);
    }

    bool RunsIn(std::initializer_list<const char*> modes) const
    {
        for (const char* pszMode : modes)
        {
            if (m_Mode == pszMode)
                return true;
        }
        return false;
    }

    // Starts the probe and waits until it crashed; its exit code must be 1.
    void Crash()
    {
        ASSERT_TRUE(m_Crashed.Start(ProbePath(), ""));
        DWORD dwExitCode = 0;
        ASSERT_TRUE(m_Crashed.WaitForExit(kProcessWaitMs, dwExitCode)) << "the probe did not crash";
        EXPECT_EQ(dwExitCode, 1u);
    }

    // The report copy's dialog: a copy of the probe other than the crashed one.
    HWND WaitForReportDialog()
    {
        HWND hDlg = nullptr;
        WaitFor(kProcessWaitMs, [&]() {
            hDlg = FindWindowA("#32770", "Error");
            return hDlg != nullptr && IsWindowVisible(hDlg);
        });
        if (hDlg == nullptr)
            return nullptr;
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hDlg, &dwOwner);
        EXPECT_NE(dwOwner, m_Crashed.GetId());
        EXPECT_TRUE(m_Report.Adopt(dwOwner));
        return hDlg;
    }

    void Answer(HWND hDlg, int nButton)
    {
        PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED), 0);
        DWORD dwExitCode = 0;
        ASSERT_TRUE(m_Report.WaitForExit(kProcessWaitMs, dwExitCode)) << "the report copy did not end";
        EXPECT_EQ(dwExitCode, 1u);
    }

    bool ReportDateStored() const
    {
        std::string stored;
        return PlayerRegistry::ReadText(kProductKey, "LastErrorReportTime", stored) &&
               stored == GetErrorReportDateText();
    }

    std::string m_Mode;
    std::string m_LogPath;
    ChildProcess m_Crashed;
    ChildProcess m_Report;
};
} // namespace

TEST_F(CrashReportRunTest, SendMailsTheCrashedRunsLogAndItsOwnDump)
{
    if (!RunsIn({"tls", "plain"}))
        GTEST_SKIP();
    // A dump of another crash lies in the temporary folder: it is not sent.
    const std::string stranger = GetMiniDumpFolder() + "minidump.dmp";
    {
        std::ofstream(stranger, std::ios::binary) << "not this crash";
    }
    const int nMailsBefore = MailCount();
    ASSERT_NO_FATAL_FAILURE(Crash());
    HWND hDlg = WaitForReportDialog();
    ASSERT_NE(hDlg, nullptr) << "no report dialog";

    // What the crashed run left for the report.
    const std::vector<std::string> dumps = DumpsOf(m_Crashed.GetId());
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = TestFiles::ReadWholeFile(dumps[0]);
    ASSERT_GE(dump.size(), 4u);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    const std::string log = TestFiles::ReadWholeFile(m_LogPath);
    EXPECT_NE(log.find("VellumarCrashProbe 3D Screensaver"), std::string::npos) << log;

    ASSERT_NO_FATAL_FAILURE(Answer(hDlg, IDC_CRASH_SEND));
    ASSERT_TRUE(WaitFor(30000, [&]() { return MailCount() > nMailsBefore; })) << "no mail came";
    EXPECT_EQ(MailCount(), nMailsBefore + 1);

    const std::string folder = MailFolder() + "\\" + std::to_string(nMailsBefore + 1);
    const nlohmann::json envelope = nlohmann::json::parse(TestFiles::ReadWholeFile(folder + "\\envelope.json"));
    EXPECT_EQ(envelope["tls"].get<bool>(), m_Mode == "tls") << envelope.dump();
    EXPECT_EQ(envelope["mail_from"], GetCrashMailRecipient());
    EXPECT_EQ(envelope["rcpt_tos"], nlohmann::json::array({GetCrashMailRecipient()}));
    EXPECT_EQ(envelope["to"], std::string("<") + GetCrashMailRecipient() + ">");
    EXPECT_EQ(envelope["from"],
              std::string(GetCrashMailSenderName()) + " <" + GetCrashMailSenderAddress() + ">");
    EXPECT_EQ(envelope["subject"], "Crash report data");
    EXPECT_TRUE(envelope["multipart"].get<bool>());
    // The multipart line follows the Subject line with no empty line between
    // (the form the maker's side reads); nothing else may look odd.
    EXPECT_EQ(envelope["defects"], nlohmann::json::array({"MissingHeaderBodySeparatorDefect"})) << envelope.dump();
    const std::string dumpName = dumps[0].substr(dumps[0].find_last_of('\\') + 1);
    EXPECT_EQ(envelope["attachments"], nlohmann::json::array({std::string(kProbeName) + ".txt", dumpName}));
    // Byte for byte, as Python's MIME parser decodes them.
    EXPECT_TRUE(TestFiles::ReadWholeFile(folder + "\\attachment-1") == log) << "the log differs";
    EXPECT_TRUE(TestFiles::ReadWholeFile(folder + "\\attachment-2") == dump) << "the dump differs";

    EXPECT_TRUE(ReportDateStored());
    EXPECT_TRUE(DumpsOf(m_Crashed.GetId()).empty()) << "the sent dump was left behind";
    EXPECT_NE(GetFileAttributesA(stranger.c_str()), INVALID_FILE_ATTRIBUTES) << "another program's dump is gone";
    DeleteFileA(stranger.c_str());
}

TEST_F(CrashReportRunTest, ACrashOnTheDayOfASentReportEndsQuietly)
{
    if (!RunsIn({"tls"}))
        GTEST_SKIP();
    PlayerRegistry::SetReportedToday(kProductKey);
    const int nMailsBefore = MailCount();
    ASSERT_NO_FATAL_FAILURE(Crash());
    // A report copy would have been started before the crashed one ended.
    EXPECT_EQ(CountProcessesNamed(ProbeFileName()), 0);
    EXPECT_EQ(FindWindowA("#32770", "Error"), nullptr);
    EXPECT_TRUE(DumpsOf(m_Crashed.GetId()).empty()) << "a dump nobody sends was left behind";
    EXPECT_EQ(MailCount(), nMailsBefore);
}

TEST_F(CrashReportRunTest, DontSendSendsAndStoresNothing)
{
    if (!RunsIn({"tls"}))
        GTEST_SKIP();
    const int nMailsBefore = MailCount();
    ASSERT_NO_FATAL_FAILURE(Crash());
    HWND hDlg = WaitForReportDialog();
    ASSERT_NE(hDlg, nullptr) << "no report dialog";
    ASSERT_NO_FATAL_FAILURE(Answer(hDlg, IDC_CRASH_DONT_SEND));
    EXPECT_EQ(MailCount(), nMailsBefore);
    EXPECT_FALSE(ReportDateStored());
    EXPECT_TRUE(DumpsOf(m_Crashed.GetId()).empty());
}

TEST_F(CrashReportRunTest, AFailedSendLeavesTheDayOpenForTheNextReport)
{
    if (!RunsIn({"down"}))
        GTEST_SKIP();
    const int nMailsBefore = MailCount();
    ASSERT_NO_FATAL_FAILURE(Crash());
    HWND hDlg = WaitForReportDialog();
    ASSERT_NE(hDlg, nullptr) << "no report dialog";
    ASSERT_NO_FATAL_FAILURE(Answer(hDlg, IDC_CRASH_SEND));
    EXPECT_EQ(MailCount(), nMailsBefore);
    EXPECT_FALSE(ReportDateStored());
    EXPECT_TRUE(DumpsOf(m_Crashed.GetId()).empty());
}
