// The crash handling in this process: the once-a-day rule on its registry
// value, the dump's own name and the report copy's reading of it, the
// exception filter writing a dump and running the fatal-error hook, and the
// "Error" dialog driven by messages.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <windows.h>

#include "D3DApplication/CrashHandling/CrashHandling.h"
#include "D3DApplication/CrashHandling/CrashReportDialog.h"
#include "D3DApplication/CrashHandling/CrashReportDialogIds.h"
#include "Support/PlayerRegistry.h"
#include "Support/TestFiles.h"
#include "Utils/FatalError.h"

namespace
{
const char kProductName[] = "VellumarCrashRules 3D Screensaver";
const std::string kProductKey = std::string(PlayerRegistry::kMakerKey) + "\\" + kProductName;

// The date rules read their value under the product key named here. The key is deleted before and
// after each test, since a date left behind would make the next run on the same day start as
// already reported.
class CrashRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCrashProductKeyName(kProductName);
        PlayerRegistry::DeleteKey(kProductKey);
    }
    void TearDown() override { PlayerRegistry::DeleteKey(kProductKey); }
};

// The handler is a plain function pointer and cannot carry state, so the count lives in a global
// that the test resets.
int g_nFatalHookCalls = 0;
void CountFatalHook()
{
    ++g_nFatalHookCalls;
}

// Texts longer than 511 characters are cut. A control that was not found gives an empty text,
// because the buffer starts out as zeros.
std::string WindowText(HWND hWnd)
{
    char text[512] = {};
    GetWindowTextA(hWnd, text, sizeof(text));
    return text;
}
} // namespace

TEST_F(CrashRulesTest, AReportIsOfferedUnlessOneWasSentToday)
{
    EXPECT_FALSE(IsErrorReportSentToday()); // no value
    const std::string today = GetErrorReportDateText();
    ASSERT_EQ(today.size(), 6u);
    // The stored text must equal today's exactly. One more blank, or just its first four
    // characters, does not count, and a report is offered again.
    const struct
    {
        std::string stored;
        bool bSentToday;
    } kCases[] = {{today, true}, {"", false}, {"010100", false}, {today + " ", false}, {today.substr(0, 4), false}};
    for (const auto& c : kCases)
    {
        PlayerRegistry::SetText(kProductKey, "LastErrorReportTime", c.stored);
        EXPECT_EQ(IsErrorReportSentToday(), c.bSentToday) << "'" << c.stored << "'";
    }
}

TEST_F(CrashRulesTest, StoringTheReportDateSilencesTheRestOfTheDay)
{
    StoreErrorReportDate();
    std::string stored;
    // The read has to succeed first; otherwise the comparison below would run on an empty string.
    ASSERT_TRUE(PlayerRegistry::ReadText(kProductKey, "LastErrorReportTime", stored));
    EXPECT_EQ(stored, GetErrorReportDateText());
    EXPECT_TRUE(IsErrorReportSentToday());
}

TEST(CrashDumpNameTest, TheReportCopyTakesOnlyADumpNameOfOurs)
{
    const std::string folder = GetMiniDumpFolder();
    ASSERT_FALSE(folder.empty());
    // The folder ends in a backslash, so a path is formed by simply appending the name.
    EXPECT_EQ(folder.back(), '\\');
    const std::string own = MakeMiniDumpName();
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for the prefix.
    EXPECT_EQ(own.rfind("minidump-", 0), 0u);
    // A name must be "minidump-", something after it, and ".dmp" right at its end, with a blank or
    // the end of the line following. The result is this user's dump folder plus that name. A name
    // with a path in it, relative or absolute, gives an empty result and is not shortened to its
    // last part.
    const struct
    {
        std::string commandLine;
        std::string expected;
    } kCases[] = {
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=" + own, folder + own},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=minidump-12-3456.dmp /x", folder + "minidump-12-3456.dmp"},
        {"\"C:\\p.exe\" /SHOWEXCEPTION", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=minidump.dmp", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=minidump-.dmp", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=minidump-1.dmpx", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=..\\minidump-1.dmp", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=minidump-1\\..\\..\\secret-1.dmp", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=C:\\Users\\me\\minidump-1.dmp", ""},
        {"\"C:\\p.exe\" /SHOWEXCEPTION /DUMP=minidump-1.txt", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetReportedMiniDumpPath(c.commandLine.c_str()), c.expected) << c.commandLine;
}

TEST(CrashDumpTest, TheFilterWritesADumpOfItsOwnAndRunsTheFatalHook)
{
    CONTEXT context = {};
    // The registers of this thread as they are now give the dump a real context. The exception
    // record is filled in by hand, so nothing is actually raised and the filter is called like any
    // other function.
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    EXCEPTION_POINTERS pointers = {&record, &context};

    g_nFatalHookCalls = 0;
    // Set just around the call and cleared again, so that a later fatal error in this process does
    // not end up in the counter.
    g_pfnFatalErrorHandler = CountFatalHook;
    const LONG result = WriteMiniDump(&pointers);
    g_pfnFatalErrorHandler = nullptr;

    EXPECT_EQ(result, EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(g_nFatalHookCalls, 1);
    const std::string path = GetCrashDumpPath();
    ASSERT_EQ(path.rfind(GetMiniDumpFolder(), 0), 0u) << path;
    const std::string name = path.substr(GetMiniDumpFolder().size());
    // The round trip: the name that the filter chose must pass the command line rule and lead back
    // to the same file.
    EXPECT_EQ(GetReportedMiniDumpPath(("x /DUMP=" + name).c_str()), path);
    const std::string bytes = TestFiles::ReadWholeFile(path);
    ASSERT_GE(bytes.size(), 4u);
    // The signature at the start of a minidump file.
    EXPECT_EQ(bytes.substr(0, 4), "MDMP");
    DeleteFileA(path.c_str());
}

// The dialog of this program's resources, answered from another thread.
class CrashDialogTest : public ::testing::Test
{
protected:
    // Waits for the dialog, notes what it shows, then sends the message.
    INT_PTR AnswerWith(UINT uMsg, WPARAM wParam)
    {
        std::atomic<HWND> hFound{nullptr};
        // AskToSendCrashReport does not return until the dialog is answered, so the answer has to
        // come from a second thread.
        std::thread driver([&]() {
            HWND hDlg = nullptr;
            // The window exists before it is shown, hence the check for visibility. "#32770" is
            // the system's window class for dialogs.
            WaitFor(30000, [&]() {
                hDlg = FindWindowA("#32770", "Error");
                return hDlg != nullptr && IsWindowVisible(hDlg);
            });
            if (hDlg == nullptr)
                return;
            // Texts and position are read before the message is posted, because the dialog may be
            // gone right after it.
            m_ProblemText = WindowText(GetDlgItem(hDlg, IDC_CRASH_PROBLEM_TEXT));
            m_ReportText = WindowText(GetDlgItem(hDlg, IDC_CRASH_REPORT_TEXT));
            m_SendText = WindowText(GetDlgItem(hDlg, IDC_CRASH_SEND));
            m_DontSendText = WindowText(GetDlgItem(hDlg, IDC_CRASH_DONT_SEND));
            GetWindowRect(hDlg, &m_Rect);
            hFound = hDlg;
            // Posting queues the message and returns without waiting for the dialog to handle it.
            PostMessageA(hDlg, uMsg, wParam, 0);
        });
        const INT_PTR result = AskToSendCrashReport();
        // The thread writes to locals and members of this object by reference. After the join they
        // are complete and can be read without a lock.
        driver.join();
        EXPECT_NE(hFound.load(), nullptr);
        return result;
    }

    std::string m_ProblemText, m_ReportText, m_SendText, m_DontSendText;
    RECT m_Rect = {};
};

TEST_F(CrashDialogTest, ShowsItsTextsCentredAndSendsOnlyOnItsSendButton)
{
    // Leaving by Esc or by the title bar must give the same result as "Don't send", so that a
    // report needs the explicit button.
    const struct
    {
        const char* pszWhat;
        UINT uMsg;
        WPARAM wParam;
        INT_PTR expected;
    } kCases[] = {
        {"Send Error Report", WM_COMMAND, MAKEWPARAM(IDC_CRASH_SEND, BN_CLICKED), IDC_CRASH_SEND},
        {"Don't send", WM_COMMAND, MAKEWPARAM(IDC_CRASH_DONT_SEND, BN_CLICKED), IDC_CRASH_DONT_SEND},
        {"Esc", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), IDC_CRASH_DONT_SEND},
        {"title-bar close", WM_CLOSE, 0, IDC_CRASH_DONT_SEND},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(AnswerWith(c.uMsg, c.wParam), c.expected) << c.pszWhat;
    }
    // The members hold what the last of the four rounds saw; every round overwrites them.
    EXPECT_EQ(m_ProblemText,
              "This 3D screensaver has encountered a problem\nand needs to close. We are sorry for the inconvenience.");
    EXPECT_EQ(m_ReportText, "We have created an error report that you can send to us.\nWe will treat this report as "
                            "confidencial and anonymous.\nPlease tell Corvanta about this problem.");
    EXPECT_EQ(m_SendText, "Send Error Report");
    EXPECT_EQ(m_DontSendText, "Don't send");
    const int width = m_Rect.right - m_Rect.left;
    const int height = m_Rect.bottom - m_Rect.top;
    // The half width is an integer division, the half screen is not, and the result is cut to an
    // integer: on a screen 1920 wide, a dialog of 401 starts at 960 - 200 = 760.
    EXPECT_EQ(m_Rect.left, static_cast<int>(GetSystemMetrics(SM_CXSCREEN) * 0.5 - width / 2));
    EXPECT_EQ(m_Rect.top, static_cast<int>(GetSystemMetrics(SM_CYSCREEN) * 0.5 - height / 2));
}
