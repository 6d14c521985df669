// CSettingsDlg: the message map, the start of the dialog, the check boxes and
// sliders that edit one setting each, "Visit...", "Edit Playlist..." and OK.
#include "SettingsDlg.h"

#include <cstdio>

#include <shellapi.h>

#include "D3DApplication/Analytics/GoogleAnalytics4.h"
#include "HardwareFacts.h"
#include "PlayerNotification.h"
#include "PlaylistDlg.h"
#include "ProductNames.h"
#include "SettingsAnalytics.h"
#include "Utils/Localization.h"
#include "WebAddresses.h"

namespace
{
// Edits one settings tree through the dialog's controls: OnInitDialog loads the tree and sets the
// controls from it, and the click and slider handlers write their control's state back into it.
// Only OK sends the tree to the registry and then notifies a player; Cancel and closing drop it.
// Labels and enabled states are mostly derived from the tree again after a change, so an entry
// must be set before its label is refreshed. The start has a fixed order: language, control
// attachment, settings, display enumeration, then the controls' contents.
const char kSettingsTextBlock[] = "Screensaver Settings Dialog";
const char kRegistryErrorText[] = "Error writing to the system registry. Please NOTE: You need to have sufficient "
                                  "administrative rights to run this program successfully.";
const char kErrorCaption[] = "Error!";
const char kGammaFormat[] = "Gamma control: %.2f";
const char kSoundsFormat[] = "Sounds volume: %.01i%%";
const char kMusicFormat[] = "Music volume: %.01i%%";
const char kTitleFormat[] = "%s %s Configuration";
const char kTitleVersion[] = "1.1";
const char kWebsiteEvent[] = "VisitWebsiteClicked";
const int kSliderMax = 100;
// The check box writes only this value or 0 to "GraphicsQuality". Another stored value shows as
// unchecked and stays until the box is clicked.
const int kHighQuality = 4;

int CheckedAsInt(const CButton& box)
{
    return box.GetCheck() == BST_CHECKED ? 1 : 0;
}

int CheckState(bool bChecked)
{
    return bChecked ? BST_CHECKED : BST_UNCHECKED;
}

// nValue is the only argument, so the format may take just one int. With 80 the sounds format
// gives "Sounds volume: 80%", the doubled percent sign printing as one.
void SetLabel(const CWindow& label, const char* pszFormat, const char* pszConversion, int nValue)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), TranslatedFormat(pszFormat, pszConversion).c_str(), nValue);
    label.SetWindowText(szText);
}
} // namespace

CSettingsDlg::CSettingsDlg()
    : m_d3dAdapterIdentifier(), m_d3dCaps(), m_Adapters(), m_dwNumAdapters(0), m_Monitors(), m_dwNumMonitors(0),
      m_hIcon(nullptr)
{
}

// Looks the name up without adding it, so reading a missing setting does not change what OK later
// writes.
int CSettingsDlg::GetIntSetting(const std::string& strName) const
{
    const SettingsTree::EntryMap& entries = m_Settings.GetEntries();
    const auto it = entries.find(strName);
    return it == entries.end() ? 0 : it->second.GetInt();
}

// Serves the per-monitor names: "ModeWidth1" wins once it is defined, and until then "ModeWidth"
// stands in. A defined 0 counts as a value and does not fall back.
int CSettingsDlg::GetIntSettingOr(const std::string& strName, const std::string& strFallback) const
{
    const SettingsTree::EntryMap& entries = m_Settings.GetEntries();
    const auto it = entries.find(strName);
    if (it != entries.end() && it->second.IsDefined())
        return it->second.GetInt();
    return GetIntSetting(strFallback);
}

void CSettingsDlg::SetIntSetting(const std::string& strName, int nValue)
{
    m_Settings.GetNode(strName) = SettingsEntry(nValue);
}

// The table is built once, on the first message. Commands are listed by control id and
// notification code, which lets the aspect-ratio list have two handlers: CBN_SELENDOK stores the
// choice, while CBN_SELCHANGE only updates the widescreen box.
BOOL CSettingsDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD)
{
    typedef CSettingsDlg D;
    static const MessageMapEntry<D> kMessageMap[] = {
        OnMessage<D>(WM_DESTROY, &D::OnDestroy),
        OnMessage<D>(WM_INITDIALOG, &D::OnInitDialog),
        OnCommand<D>(IDCANCEL, BN_CLICKED, &D::OnCancel),
        OnCommand<D>(IDOK, BN_CLICKED, &D::OnOK),
        OnCommand<D>(IDC_USE_DESKTOP, BN_CLICKED, &D::OnUseDesktopSettings),
        OnCommand<D>(IDC_ENABLE_SOUNDS, BN_CLICKED, &D::OnEnableSounds),
        OnCommand<D>(IDC_ENABLE_MUSIC, BN_CLICKED, &D::OnEnableMusic),
        OnCommand<D>(IDC_EXIT_ON_MOUSE_MOVE, BN_CLICKED, &D::OnExitOnMouseMove),
        OnCommand<D>(IDC_VIDEO_MODES, CBN_SELENDOK, &D::OnVideoModeSelected),
        OnCommand<D>(IDC_VISIT_WEBSITE, BN_CLICKED, &D::OnVisitWebsite),
        OnCommand<D>(IDC_MONITORS, CBN_SELENDOK, &D::OnMonitorSelected),
        OnCommand<D>(IDC_BLACK_SCREENS, BN_CLICKED, &D::OnBlackScreens),
        OnCommand<D>(IDC_ASPECT_RATIO, CBN_SELENDOK, &D::OnAspectRatioSelected),
        OnCommand<D>(IDC_WIDESCREEN, BN_CLICKED, &D::OnWidescreen),
        OnCommand<D>(IDC_ASPECT_RATIO, CBN_SELCHANGE, &D::OnAspectRatioChanging),
        OnCommand<D>(IDC_USE_PLAYLIST, BN_CLICKED, &D::OnUsePlaylist),
        OnCommand<D>(IDC_EDIT_PLAYLIST, BN_CLICKED, &D::OnEditPlaylist),
        OnCommand<D>(IDC_RUN_AT_STARTUP, BN_CLICKED, &D::OnRunAtStartup),
        OnCommand<D>(IDC_HIGH_QUALITY, BN_CLICKED, &D::OnHighQuality),
        OnMessage<D>(WM_CLOSE, &D::OnClose),
        OnMessage<D>(WM_HSCROLL, &D::OnHScroll),
    };
    return DispatchMessageMap(this, kMessageMap, message, wParam, lParam, lResult);
}

LRESULT CSettingsDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Language and text block are chosen first, because the dialog's texts here and the labels and
    // title below are translated with them.
    g_Localization.SelectLanguage(GetUiLanguageTag());
    g_Localization.SelectTextBlock(kSettingsTextBlock);
    g_Localization.TranslateDialog(m_hWnd);

    // The members only wrap window handles, so all must be attached before the code below or a
    // handler uses them. OnHScroll also compares these handles to tell the sliders apart.
    m_MonitorList.Attach(GetDlgItem(IDC_MONITORS));
    m_BlackScreens.Attach(GetDlgItem(IDC_BLACK_SCREENS));
    m_VideoModeList.Attach(GetDlgItem(IDC_VIDEO_MODES));
    m_UseDesktop.Attach(GetDlgItem(IDC_USE_DESKTOP));
    m_GammaSlider.Attach(GetDlgItem(IDC_GAMMA));
    m_GammaLabel.Attach(GetDlgItem(IDC_GAMMA_LABEL));
    m_EnableSounds.Attach(GetDlgItem(IDC_ENABLE_SOUNDS));
    m_SoundsSlider.Attach(GetDlgItem(IDC_SOUNDS_VOLUME));
    m_SoundsLabel.Attach(GetDlgItem(IDC_SOUNDS_VOLUME_LABEL));
    m_EnableMusic.Attach(GetDlgItem(IDC_ENABLE_MUSIC));
    m_MusicSlider.Attach(GetDlgItem(IDC_MUSIC_VOLUME));
    m_MusicLabel.Attach(GetDlgItem(IDC_MUSIC_VOLUME_LABEL));
    m_ExitOnMouseMove.Attach(GetDlgItem(IDC_EXIT_ON_MOUSE_MOVE));
    m_RunAtStartup.Attach(GetDlgItem(IDC_RUN_AT_STARTUP));
    m_AspectRatioList.Attach(GetDlgItem(IDC_ASPECT_RATIO));
    m_Widescreen.Attach(GetDlgItem(IDC_WIDESCREEN));
    m_UsePlaylist.Attach(GetDlgItem(IDC_USE_PLAYLIST));
    m_EditPlaylist.Attach(GetDlgItem(IDC_EDIT_PLAYLIST));
    m_HighQuality.Attach(GetDlgItem(IDC_HIGH_QUALITY));

    m_Settings.Clear();
    // The settings must be in place before the enumeration, because BuildDeviceList reads the
    // stored modes and "CurMonitor". If the enumeration fails the dialog still opens, with empty
    // monitor and mode lists and no screen view sent.
    LoadSettings();
    if (SUCCEEDED(BuildDeviceList()))
        SendSettingsAnalytics(m_Monitors, m_dwNumMonitors);

    // The box means the opposite of the setting: 0 checks it, and the default of 1 leaves it
    // clear.
    m_ExitOnMouseMove.SetCheck(CheckState(GetIntSetting("DisableOnMouseActivate") == 0));

    // The first adapter's capabilities alone decide this, whichever monitor is selected.
    const bool bGamma = (m_d3dCaps.Caps2 & D3DCAPS2_FULLSCREENGAMMA) != 0;
    m_GammaSlider.EnableWindow(bGamma);
    m_GammaLabel.EnableWindow(bGamma);
    // The range is set before the position because a trackbar clamps a position to its current
    // range.
    m_GammaSlider.SetRange(0, kSliderMax, TRUE);
    m_GammaSlider.SetPos(GetIntSetting("GammaControl"));
    SetGammaLabel();

    m_Widescreen.SetCheck(CheckState(GetIntSetting("WidescreenMode") != 0));
    // With autodetection this reads the desktop size from the adapter records, so it has to come
    // after BuildDeviceList.
    UpdateWidescreenEnable(GetIntSetting("MonitorAspectRatio"));
    FillAspectRatioList(m_AspectRatioList);

    const bool bSounds = GetIntSetting("DisableSound") == 0;
    m_EnableSounds.SetCheck(CheckState(bSounds));
    m_SoundsSlider.SetRange(0, kSliderMax, TRUE);
    m_SoundsSlider.SetPos(GetIntSetting("SoundsVolumePercentage"));
    SetSoundsLabel();
    m_SoundsSlider.EnableWindow(bSounds);
    m_SoundsLabel.EnableWindow(bSounds);

    ShowStartupState();

    const bool bMusic = GetIntSetting("DisableMusic") == 0;
    const bool bPlaylist = GetIntSetting("UsePlaylist") != 0;
    m_EnableMusic.SetCheck(CheckState(bMusic));
    m_UsePlaylist.SetCheck(CheckState(bPlaylist));
    m_MusicSlider.SetRange(0, kSliderMax, TRUE);
    m_MusicSlider.SetPos(GetIntSetting("MusicVolumePercentage"));
    SetMusicLabel();
    // Editing needs both music and the playlist switched on. OnEnableMusic applies the same rule,
    // so the two must change together.
    m_EditPlaylist.EnableWindow(bPlaylist && bMusic);
    m_MusicSlider.EnableWindow(bMusic);
    m_MusicLabel.EnableWindow(bMusic);
    m_UsePlaylist.EnableWindow(bMusic);

    m_HighQuality.SetCheck(CheckState(GetIntSetting("GraphicsQuality") == kHighQuality));

    FillMonitorList(m_MonitorList);
    FillVideoModeList(m_VideoModeList);

    char szTitle[512];
    // The arguments have a fixed order, product name and then version, so a translated title must
    // place them in that order too. The 2 is the number of conversions it must hold.
    std::snprintf(szTitle, sizeof(szTitle), TranslatedFormat(kTitleFormat, "%s", 2).c_str(), kProductName,
                  kTitleVersion);
    SetWindowText(szTitle);

    ShowWindow(SW_SHOWNORMAL);
    // Our own copy (not a shared icon), so that it can be destroyed with the window.
    m_hIcon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_VELLUMAR), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    SetIcon(m_hIcon, TRUE);
    return TRUE;
}

LRESULT CSettingsDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
    PostQuitMessage(0);
    return 0;
}

LRESULT CSettingsDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // As with Cancel, edits that are only in the tree are lost here; nothing is written.
    EndDialog(0);
    return 0;
}

LRESULT CSettingsDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    SaveSettings();
    // A player is told even when the tree was only partly written: what did
    // reach the registry is new to it.
    NotifyPlayerSettingsChanged();
    EndDialog(0);
    return 0;
}

LRESULT CSettingsDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(0);
    return 0;
}

bool CSettingsDlg::SaveSettings()
{
    // Writing under HKEY_LOCAL_MACHINE normally needs administrative rights, which is why the
    // error text speaks of them.
    if (m_Settings.SaveToRegistry(HKEY_LOCAL_MACHINE, kSettingsKey))
        return true;
    ShowRegistryError();
    return false;
}

void CSettingsDlg::ShowRegistryError()
{
    MessageBoxA(m_hWnd, g_Localization.TranslateString(kRegistryErrorText).c_str(),
                g_Localization.TranslateString(kErrorCaption).c_str(), MB_ICONERROR | MB_OK);
}

void CSettingsDlg::SetGammaLabel()
{
    char szText[256];
    // Maps the slider's 0 to 100 onto 0.50 to 1.50, so the default position of 50 shows as 1.00.
    const float fGamma = static_cast<float>(GetIntSetting("GammaControl")) / 100.0f + 0.5f;
    std::snprintf(szText, sizeof(szText), TranslatedFormat(kGammaFormat, "%.2f").c_str(), fGamma);
    m_GammaLabel.SetWindowText(szText);
}

void CSettingsDlg::SetSoundsLabel()
{
    SetLabel(m_SoundsLabel, kSoundsFormat, "%.01i", GetIntSetting("SoundsVolumePercentage"));
}

void CSettingsDlg::SetMusicLabel()
{
    SetLabel(m_MusicLabel, kMusicFormat, "%.01i", GetIntSetting("MusicVolumePercentage"));
}

LRESULT CSettingsDlg::OnHScroll(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // lParam is the trackbar's handle; it is null when the message comes from a window's own
    // scroll bar.
    HWND hSlider = reinterpret_cast<HWND>(lParam);
    if (hSlider == nullptr)
        return 0;
    if (hSlider == m_SoundsSlider.m_hWnd)
    {
        // The position is asked of the control because wParam carries one only for the thumb
        // notifications, not for arrow keys or clicks on the channel.
        SetIntSetting("SoundsVolumePercentage", m_SoundsSlider.GetPos());
        SetSoundsLabel();
    }
    else if (hSlider == m_MusicSlider.m_hWnd)
    {
        SetIntSetting("MusicVolumePercentage", m_MusicSlider.GetPos());
        SetMusicLabel();
    }
    else if (hSlider == m_GammaSlider.m_hWnd)
    {
        SetIntSetting("GammaControl", m_GammaSlider.GetPos());
        SetGammaLabel();
    }
    return 0;
}

LRESULT CSettingsDlg::OnEnableSounds(WORD, WORD, HWND, BOOL&)
{
    // The box says "enable" and the setting says "disable", so the value is inverted here just as
    // in OnInitDialog.
    SetIntSetting("DisableSound", CheckedAsInt(m_EnableSounds) ? 0 : 1);
    const bool bSounds = GetIntSetting("DisableSound") == 0;
    m_SoundsSlider.EnableWindow(bSounds);
    m_SoundsLabel.EnableWindow(bSounds);
    return 0;
}

LRESULT CSettingsDlg::OnEnableMusic(WORD, WORD, HWND, BOOL&)
{
    SetIntSetting("DisableMusic", CheckedAsInt(m_EnableMusic) ? 0 : 1);
    const bool bMusic = GetIntSetting("DisableMusic") == 0;
    m_MusicSlider.EnableWindow(bMusic);
    m_MusicLabel.EnableWindow(bMusic);
    m_UsePlaylist.EnableWindow(bMusic);
    // Switching music back on must not enable the button while the playlist itself is off.
    m_EditPlaylist.EnableWindow(bMusic && GetIntSetting("UsePlaylist") != 0);
    return 0;
}

LRESULT CSettingsDlg::OnExitOnMouseMove(WORD, WORD, HWND, BOOL&)
{
    SetIntSetting("DisableOnMouseActivate", CheckedAsInt(m_ExitOnMouseMove) ? 0 : 1);
    return 0;
}

LRESULT CSettingsDlg::OnBlackScreens(WORD, WORD, HWND, BOOL&)
{
    SetIntSetting("ShowBlackScreens", CheckedAsInt(m_BlackScreens));
    return 0;
}

LRESULT CSettingsDlg::OnWidescreen(WORD, WORD, HWND, BOOL&)
{
    SetIntSetting("WidescreenMode", CheckedAsInt(m_Widescreen));
    return 0;
}

LRESULT CSettingsDlg::OnUsePlaylist(WORD, WORD, HWND, BOOL&)
{
    SetIntSetting("UsePlaylist", CheckedAsInt(m_UsePlaylist));
    // Music need not be tested here: this box is disabled while music is off, so it can be clicked
    // only with music on.
    m_EditPlaylist.EnableWindow(CheckedAsInt(m_UsePlaylist) != 0);
    return 0;
}

LRESULT CSettingsDlg::OnHighQuality(WORD, WORD, HWND, BOOL&)
{
    SetIntSetting("GraphicsQuality", CheckedAsInt(m_HighQuality) ? kHighQuality : 0);
    return 0;
}

LRESULT CSettingsDlg::OnVisitWebsite(WORD, WORD, HWND, BOOL&)
{
    // There is no client when analytics is disabled, no client id was had or the display
    // enumeration failed. The page is opened either way.
    if (GoogleAnalytics4* pAnalytics = GetSettingsAnalytics())
        pAnalytics->SendEvent(kWebsiteEvent);
    const std::string address = GetWebsiteAddress(g_Localization.GetLanguageTag());
    ShellExecuteA(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
}

LRESULT CSettingsDlg::OnEditPlaylist(WORD, WORD, HWND, BOOL&)
{
    CPlaylistDlg playlist(kProductName);
    playlist.DoModal(::GetActiveWindow());
    return 0;
}
