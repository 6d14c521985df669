// The playlist dialog (template 162): the user's music files in a list, more
// added through the open-file dialog (an M3U playlist adds its entries), the
// selected rows removed; OK stores the list at once as "PlayList" under the
// product's settings key. Row i of the list always shows entry i of the
// playlist.
#pragma once

#include <string>

#include <windows.h>
#include <commdlg.h>

#include "Audio/MusicPlaylist.h"
#include "SettingsResources.h"
#include "atl/AtlDialogImpl.h"
#include "atl/WtlControls.h"

// The open-file dialog; tests put their own here.
typedef BOOL(WINAPI* OpenFileNameFunction)(OPENFILENAMEA* pOpenFileName);
extern OpenFileNameFunction g_pfnPlaylistOpenFileName;

class CPlaylistDlg : public CDialogImpl<CPlaylistDlg>
{
public:
    enum
    {
        IDD = IDD_PLAYLIST
    };

    // The product's key name: the settings key is Software\Corvanta\ + name.
    explicit CPlaylistDlg(const std::string& strProductName);

    BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapId = 0) override;

    // Appends one chosen path, or the entries of an M3U playlist.
    void AddFile(const std::string& strPath);

    const MusicPlaylist& GetPlaylist() const { return m_Playlist; }

private:
    LRESULT OnInitDialog(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnAdd(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnRemove(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnOK(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnCancel(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);

    std::string SettingsKey() const;
    void AppendRow(const std::string& strEntry);

    std::string m_strProductName;
    CListViewCtrl m_hListView;
    MusicPlaylist m_Playlist;
};
