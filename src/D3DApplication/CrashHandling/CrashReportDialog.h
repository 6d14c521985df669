// The report copy's dialog: "Error" (resource 199) offers to mail the crashed
// run's log and minidump to the maker; the report date is stored only when
// the mail went out.
#pragma once

#include <string>

#include <windows.h>

// Shows the dialog; on "Send Error Report" mails the log (named ".txt") and
// the dump that exist, and runs the report hook when the server took the
// mail. Removes the dump afterwards (it was written for this report only)
// and ends the process with exit code 1. Empty paths are left out.
[[noreturn]] void ShowCrashReportDialog(const std::string& logPath, const std::string& dumpPath);

// The dialog alone: IDC_CRASH_SEND or IDC_CRASH_DONT_SEND.
INT_PTR AskToSendCrashReport();

// Mails the files that exist, each under its attachment name; true when the
// server took the mail.
bool SendCrashReport(const std::string& logPath, const std::string& dumpPath);

// The part after the last "\" (the whole path without one); ".log" at its
// end becomes ".txt".
std::string GetCrashAttachmentName(const std::string& path);

INT_PTR CALLBACK CrashReportDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
