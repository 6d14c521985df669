// The settings dialog (template 2003), as far as it goes so far: it opens in
// the user's language with the stored settings and writes them back on OK.
#pragma once

#include <string>

#include "SettingsResources.h"
#include "Utils/SettingsTree.h"
#include "atl/AtlDialogImpl.h"

class CSettingsDlg : public CDialogImpl<CSettingsDlg>
{
public:
    enum
    {
        IDD = IDD_SETTINGS
    };

    CSettingsDlg();

    BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapId = 0) override;

private:
    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnOK(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnCancel(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);

    SettingsTree m_Settings;
    HICON m_hIcon;
};

// "de", "fr" or "ru" when the settings key's "Language" holds exactly that
// tag in its stored form ("3: de"), otherwise "en".
std::string GetUiLanguageTag();
