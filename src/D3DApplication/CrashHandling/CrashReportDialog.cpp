// The crash report dialog and what its "Send Error Report" does.
#include "D3DApplication/CrashHandling/CrashReportDialog.h"

#include "D3DApplication/CrashHandling/CrashHandling.h"
#include "D3DApplication/CrashHandling/CrashReportDialogIds.h"
#include "D3DApplication/CrashHandling/CrashReportMail.h"
#include "D3DApplication/CrashHandling/CrashReportSettings.h"

namespace
{
const UINT kCrashExitCode = 1;
const char kLogExtension[] = ".log";
const char kLogAttachmentExtension[] = ".txt";
} // namespace

// Ends the dialog with one of two codes, send or don't send; Escape arrives as IDCANCEL and the
// close box as WM_CLOSE, and both count as a refusal.
INT_PTR CALLBACK CrashReportDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (uMsg)
    {
    case WM_INITDIALOG:
    {
        RECT rect = {};
        GetWindowRect(hDlg, &rect);
        const int halfWidth = (rect.right - rect.left) / 2;
        const int halfHeight = (rect.bottom - rect.top) / 2;
        // Centres the dialog on the primary screen: at 1920 x 1080, a 400 x 200 dialog goes to x =
        // 960 - 200 = 760 and y = 540 - 100 = 440.
        const int x = static_cast<int>(GetSystemMetrics(SM_CXSCREEN) * 0.5 - halfWidth);
        const int y = static_cast<int>(GetSystemMetrics(SM_CYSCREEN) * 0.5 - halfHeight);
        SetWindowPos(hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDC_CRASH_SEND:
            EndDialog(hDlg, IDC_CRASH_SEND);
            return TRUE;
        case IDC_CRASH_DONT_SEND:
        case IDCANCEL:
            EndDialog(hDlg, IDC_CRASH_DONT_SEND);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(hDlg, IDC_CRASH_DONT_SEND);
        return TRUE;
    default:
        return FALSE;
    }
}

// Blocks until the user answers. If the dialog cannot be created the result is 0 or -1, which
// ShowCrashReportDialog treats like a refusal.
INT_PTR AskToSendCrashReport()
{
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CRASH_REPORT), nullptr,
                           CrashReportDialogProc, 0);
}

std::string GetCrashAttachmentName(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // The comparison is case-sensitive and covers the last extension: "C:\Logs\app.log" becomes
    // "app.txt", while "app.log.bak" and a ".dmp" name stay as they are.
    if (dot != std::string::npos && name.compare(dot, std::string::npos, kLogExtension) == 0)
        name.replace(dot, std::string::npos, kLogAttachmentExtension);
    return name;
}

// The setters add header lines in the order they are called, and the log is attached ahead of the
// dump. An empty path is skipped here; a file that cannot be opened is skipped by AddAttachment.
bool SendCrashReport(const std::string& logPath, const std::string& dumpPath)
{
    CrashReportMail mail;
    mail.SetRecipient(GetCrashMailRecipient());
    mail.SetSender(GetCrashMailSenderName(), GetCrashMailSenderAddress());
    mail.SetSubject(GetCrashMailSubject());
    for (const std::string& path : {logPath, dumpPath})
    {
        if (!path.empty())
            mail.AddAttachment(path, GetCrashAttachmentName(path));
    }
    return mail.SendCrashReportMail();
}

void ShowCrashReportDialog(const std::string& logPath, const std::string& dumpPath)
{
    if (AskToSendCrashReport() == IDC_CRASH_SEND)
    {
        // Only a report that reached the server silences the rest of the day.
        if (SendCrashReport(logPath, dumpPath) && g_pfnErrorReportHandler != nullptr)
            g_pfnErrorReportHandler();
    }
    // Must follow the sending, which reads the dump from disk. It is deleted after a refusal or a
    // failed mail too.
    if (!dumpPath.empty())
        DeleteFileA(dumpPath.c_str());
    ExitProcess(kCrashExitCode);
}
