// The settings dialog (template 2003): every setting of the screensaver in a
// control, kept in the dialog's settings tree until OK writes the tree, tells
// a running player to reload it and closes. "Run at Windows startup" and the
// playlist act at once. The class is spread over files by subject:
//   SettingsDlg.cpp          message map, start, check boxes, sliders, OK
//   SettingsDlgDefaults.cpp  defaults chosen from the hardware, then the stored values
//   SettingsDlgDisplay.cpp   the display enumeration and the monitor, mode and aspect lists
//   SettingsDlgStartup.cpp   "Run at Windows startup"
#pragma once

#include <string>

#include <d3d9.h>

#include "DisplayRecords.h"
#include "SettingsResources.h"
#include "Utils/SettingsTree.h"
#include "atl/AtlDialogImpl.h"
#include "atl/WtlControls.h"

// The hardware facts the defaults are chosen from.
struct HardwareFacts
{
    DWORD dwVendorId;
    int nPixelShaderVersion; // major × 10 + minor
    DWORD dwVideoMemoryMiB;
    DWORD dwMaxTextureWidth;
};

// The defaults of the five settings that depend on the hardware.
struct HardwareDefaults
{
    int nGraphicsQuality;
    int nUseDesktopRes;
    int nModeWidth;
    int nModeHeight;
    int nModeFormat;
};
HardwareDefaults ChooseHardwareDefaults(const HardwareFacts& facts);

// The translation of a printf format when it holds the English one's
// conversions (that many, all of that kind), else the English format itself:
// a faulty translation must not misread the value.
std::string TranslatedFormat(const char* pszFormat, const char* pszConversion, size_t nConversions = 1);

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

    // The acceptance hook of the display enumeration: 0 accepts.
    virtual HRESULT ConfirmDevice(const D3DCAPS9& caps, DWORD dwBehavior, D3DFORMAT format);

    // Capabilities and identifier of the first adapter, the defaults, then the
    // stored values over them. Always 0.
    int LoadSettings();
    void SetDefaultSettings();
    // Fills the display records; E_FAIL without Direct3D or a usable adapter.
    HRESULT BuildDeviceList();
    // The index of the first mode of the monitor's device with that size and
    // format; 0 when none matches or the monitor has no records.
    DWORD FindModeIndex(UINT nMonitor, const D3DDISPLAYMODE& mode) const;

    SettingsTree& GetSettings() { return m_Settings; }
    const D3DCAPS9& GetFirstAdapterCaps() const { return m_d3dCaps; }
    UINT GetAdapterCount() const { return m_dwNumAdapters; }
    const AdapterRecord& GetAdapter(UINT n) const { return m_Adapters[n]; }
    UINT GetMonitorCount() const { return m_dwNumMonitors; }
    const MonitorRecord& GetMonitor(UINT n) const { return m_Monitors[n]; }

    // An int setting; 0 when missing or not an int.
    int GetIntSetting(const std::string& strName) const;
    // The first name's int when that entry is defined, else the second's.
    int GetIntSettingOr(const std::string& strName, const std::string& strFallback) const;
    void SetIntSetting(const std::string& strName, int nValue);
    // The stored monitor number when a monitor of that number exists, else 0.
    UINT GetCurrentMonitor() const;

private:
    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnHScroll(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnOK(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnCancel(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnUseDesktopSettings(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnEnableSounds(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnEnableMusic(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnExitOnMouseMove(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnVideoModeSelected(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnVisitWebsite(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnMonitorSelected(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnBlackScreens(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnAspectRatioSelected(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnWidescreen(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnAspectRatioChanging(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnUsePlaylist(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnEditPlaylist(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnRunAtStartup(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnHighQuality(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);

    // False (after the error message) when the tree could not be written.
    bool SaveSettings();
    void ShowRegistryError();

    void FillMonitorList(CComboBox list);
    void FillVideoModeList(CComboBox list);
    void FillAspectRatioList(CComboBox list);
    void UpdateWidescreenEnable(int nAspectCode);
    void ShowStartupState();

    void SetGammaLabel();
    void SetSoundsLabel();
    void SetMusicLabel();

    // Enumeration of one Direct3D adapter into record m_dwNumAdapters.
    void AddAdapter(IDirect3D9* pD3D, UINT nAdapter);

    SettingsTree m_Settings;
    D3DADAPTER_IDENTIFIER9 m_d3dAdapterIdentifier;
    D3DCAPS9 m_d3dCaps;
    AdapterRecord m_Adapters[kMaxAdapterRecords];
    DWORD m_dwNumAdapters;
    MonitorRecord m_Monitors[kMaxMonitorRecords];
    DWORD m_dwNumMonitors;

    CComboBox m_MonitorList;
    CButton m_BlackScreens;
    CComboBox m_VideoModeList;
    CButton m_UseDesktop;
    CTrackBarCtrl m_GammaSlider;
    CWindow m_GammaLabel;
    CButton m_EnableSounds;
    CTrackBarCtrl m_SoundsSlider;
    CWindow m_SoundsLabel;
    CButton m_EnableMusic;
    CTrackBarCtrl m_MusicSlider;
    CWindow m_MusicLabel;
    CButton m_ExitOnMouseMove;
    CButton m_RunAtStartup;
    CComboBox m_AspectRatioList;
    CButton m_Widescreen;
    CButton m_UsePlaylist;
    CWindow m_EditPlaylist;
    CButton m_HighQuality;

    HICON m_hIcon;
};
