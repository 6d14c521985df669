// The settings dialog's first form: language and translation at start, the
// stored settings loaded and written back on OK. Its controls keep their
// template state; they are not bound to settings yet.
#include "SettingsDlg.h"

#include "ProductNames.h"
#include "Utils/Localization.h"
#include "Utils/Registry.h"

namespace
{

const char kSettingsTextBlock[] = "Screensaver Settings Dialog";
const char kRegistryErrorText[] = "Error writing to the system registry. Please NOTE: You need to have sufficient "
                                  "administrative rights to run this program successfully.";
const char kErrorCaption[] = "Error!";

// The languages the dialog offers besides English, in their stored form.
const struct
{
    const char* pszStored;
    const char* pszTag;
} kUiLanguages[] = {
    {"3: de", "de"},
    {"3: fr", "fr"},
    {"3: ru", "ru"},
};

} // namespace

std::string GetUiLanguageTag()
{
    std::string stored;
    if (SUCCEEDED(RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, kLanguageValue, stored, true)))
    {
        for (const auto& language : kUiLanguages)
        {
            if (stored == language.pszStored)
                return language.pszTag;
        }
    }
    return "en";
}

CSettingsDlg::CSettingsDlg() : m_hIcon(nullptr)
{
}

BOOL CSettingsDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD)
{
    static const MessageMapEntry<CSettingsDlg> kMessageMap[] = {
        OnMessage<CSettingsDlg>(WM_INITDIALOG, &CSettingsDlg::OnInitDialog),
        OnMessage<CSettingsDlg>(WM_DESTROY, &CSettingsDlg::OnDestroy),
        OnCommand<CSettingsDlg>(IDOK, kAnyId, &CSettingsDlg::OnOK),
        OnCommand<CSettingsDlg>(IDCANCEL, kAnyId, &CSettingsDlg::OnCancel),
    };
    return DispatchMessageMap(this, kMessageMap, message, wParam, lParam, lResult);
}

LRESULT CSettingsDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_Localization.SelectLanguage(GetUiLanguageTag());
    g_Localization.SelectTextBlock(kSettingsTextBlock);
    g_Localization.TranslateDialog(m_hWnd);

    // Our own copy (not a shared icon), so that it can be destroyed with the window.
    m_hIcon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_VELLUMAR), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    m_Settings.Clear();
    m_Settings.LoadFromRegistry(HKEY_LOCAL_MACHINE, kSettingsKey);
    return TRUE;
}

LRESULT CSettingsDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
    return 0;
}

LRESULT CSettingsDlg::OnOK(WORD, WORD wId, HWND, BOOL&)
{
    if (!m_Settings.SaveToRegistry(HKEY_LOCAL_MACHINE, kSettingsKey))
    {
        MessageBoxA(m_hWnd, g_Localization.TranslateString(kRegistryErrorText).c_str(),
                    g_Localization.TranslateString(kErrorCaption).c_str(), MB_ICONERROR | MB_OK);
        return 0;
    }
    EndDialog(wId);
    return 0;
}

LRESULT CSettingsDlg::OnCancel(WORD, WORD wId, HWND, BOOL&)
{
    EndDialog(wId);
    return 0;
}
