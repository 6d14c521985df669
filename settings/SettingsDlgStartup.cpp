// CSettingsDlg: "Run at Windows startup". The box shows whether the user's
// Run value holds exactly our command and writes it (or clears it) at the
// click, whatever OK or Cancel follows.
#include "PlayerNotification.h"
#include "SettingsDlg.h"

void CSettingsDlg::ShowStartupState()
{
    const std::string command = BuildStartupCommand();
    // Without a known installation there is no command to store: the box
    // cannot do anything then, and the note beside it says why.
    ::ShowWindow(GetDlgItem(IDC_RUN_AT_STARTUP_NOTE), command.empty() ? SW_SHOW : SW_HIDE);
    if (command.empty())
    {
        m_RunAtStartup.SetCheck(BST_UNCHECKED);
        m_RunAtStartup.EnableWindow(FALSE);
        return;
    }
    m_RunAtStartup.SetCheck(ReadStartupValue() == command ? BST_CHECKED : BST_UNCHECKED);
}

LRESULT CSettingsDlg::OnRunAtStartup(WORD, WORD, HWND, BOOL&)
{
    const std::string command = BuildStartupCommand();
    if (command.empty())
        return 0;
    if (!WriteStartupValue(m_RunAtStartup.GetCheck() == BST_CHECKED ? command : std::string()))
        ShowRegistryError();
    return 0;
}
