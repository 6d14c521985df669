// The playlist dialog of PlaylistDlg.h.
#include "PlaylistDlg.h"

#include <cstring>
#include <vector>

#include "Utils/Localization.h"
#include "Utils/Registry.h"

// Edits a music list held twice, as rows of a list view and as entries of a MusicPlaylist, which
// must change in step because removal uses one index for both. Opening the dialog fills the
// playlist from the registry and the rows from the playlist. Additions go through AddFile to
// AppendRow, and removals delete from both sides. Only OK writes to the registry, from the
// playlist and not from the rows, so the other ways out drop the changes. The open-file call goes
// through this pointer so that it can be replaced.
OpenFileNameFunction g_pfnPlaylistOpenFileName = GetOpenFileNameA;

namespace
{
const char kMakerKey[] = "Software\\Corvanta\\";
const char kPlayListValue[] = "PlayList";
const char kSettingsTextBlock[] = "Screensaver Settings Dialog";
const char kRegistryErrorText[] = "Error writing to the system registry. Please NOTE: You need to have sufficient "
                                  "administrative rights to run this program successfully.";
const char kErrorCaption[] = "Error!";
// The hidden header's text: its blanks only make the one column wide.
const char kColumnName[] = "FileName";
// Added to the 8 letters of the column name, these make a text of 106 characters whose drawn width
// sets the column's width.
const size_t kColumnBlanks = 98;
const int kColumnMargin = 15;
const DWORD kFileBufferSize = 65536;
const DWORD kFileTitleSize = 261;

// The filter's display texts and patterns; the first two begin with a
// translated word.
const struct
{
    const char* pszTranslated;
    const char* pszText;
    const char* pszPattern;
} kFilters[] = {
    {"All supported files", " (*.m3u,*.pls;*.mp3;*.wma;*.aac;*.ogg;*.m4a;*.flac;*.wav;*.mid)",
     "*.m3u;*.pls;*.mp3;*.wma;*.aac;*.ogg;*.m4a;*.flac;*.wav;*.mid"},
    {"Playlist Files", " (*.m3u,*.pls)", "*.m3u;*.pls"},
    {nullptr, "MP3 (*.mp3)", "*.mp3"},
    {nullptr, "Windows Media Audio (*.wma)", "*.wma"},
    {nullptr, "Advanced Audio Coding (*.aac)", "*.aac"},
    {nullptr, "Ogg Vorbis (*.ogg)", "*.ogg"},
    {nullptr, "Advanced Audio Coding (*.m4a)", "*.m4a"},
    {nullptr, "FLAC (*.flac)", "*.flac"},
    {nullptr, "Windows Audio File (*.wav)", "*.wav"},
    {nullptr, "MIDI File (*.mid)", "*.mid"},
};

// The common dialog wants pairs of display text and pattern, each ended by a zero, with one more
// zero after the last pair. The zeros are pushed as characters because appending a C string would
// drop its terminator.
std::string BuildFilter()
{
    std::string filter;
    for (const auto& entry : kFilters)
    {
        if (entry.pszTranslated != nullptr)
            filter += g_Localization.TranslateString(entry.pszTranslated);
        filter += entry.pszText;
        filter.push_back('\0');
        filter += entry.pszPattern;
        filter.push_back('\0');
    }
    filter.push_back('\0');
    return filter;
}

// Only the lower-case extension names a playlist to expand.
bool IsM3uPath(const std::string& strPath)
{
    // The length test guards the subtraction: for a two-character path, size() - 3 would wrap to a
    // huge position and compare would throw. "list.m3u" is expanded, while "list.M3U" is added as
    // a single row.
    return strPath.size() >= 3 && strPath.compare(strPath.size() - 3, 3, "m3u") == 0;
}
} // namespace

CPlaylistDlg::CPlaylistDlg(const std::string& strProductName) : m_strProductName(strProductName)
{
}

std::string CPlaylistDlg::SettingsKey() const
{
    // The maker key already ends in a backslash, so the product name follows directly. Loading and
    // storing both use this key.
    return kMakerKey + m_strProductName;
}

BOOL CPlaylistDlg::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD)
{
    typedef CPlaylistDlg D;
    static const MessageMapEntry<D> kMessageMap[] = {
        OnMessage<D>(WM_INITDIALOG, &D::OnInitDialog),
        OnCommand<D>(IDC_PLAYLIST_ADD, 0, &D::OnAdd),
        OnCommand<D>(IDC_PLAYLIST_REMOVE, 0, &D::OnRemove),
        OnCommand<D>(IDCANCEL, 0, &D::OnCancel),
        OnCommand<D>(IDOK, 0, &D::OnOK),
        OnMessage<D>(WM_CLOSE, &D::OnClose),
    };
    return DispatchMessageMap(this, kMessageMap, message, wParam, lParam, lResult);
}

LRESULT CPlaylistDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Attached first, since the measuring, the column and the rows below all go through this
    // handle.
    m_hListView.Attach(GetDlgItem(IDC_PLAYLIST_LIST));
    std::string columnText = std::string(kColumnName) + std::string(kColumnBlanks, ' ');
    // The control measures the text in its own font, so the column width follows the dialog's
    // font.
    const int nWidth = static_cast<int>(
        m_hListView.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(columnText.c_str())));
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = nWidth + kColumnMargin;
    column.pszText = &columnText[0];
    column.iSubItem = 0;
    m_hListView.SendMessage(LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));

    std::string stored;
    // A missing or unreadable value opens the dialog with an empty list instead of failing.
    if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, SettingsKey(), kPlayListValue, stored, true)))
        stored.clear();
    // Only the names of files that still exist.
    m_Playlist.Parse(std::string(), stored);
    // Rows come from the parsed playlist and not from the stored text, so entries dropped by the
    // parse leave no gap between row and entry numbers.
    for (size_t i = 0; i < m_Playlist.GetCount(); ++i)
        m_hListView.InsertItem(static_cast<int>(i), m_Playlist.GetEntry(i).c_str());

    g_Localization.SelectTextBlock(kSettingsTextBlock);
    g_Localization.TranslateDialog(m_hWnd);
    return TRUE;
}

void CPlaylistDlg::AppendRow(const std::string& strEntry)
{
    // The count before the entry is added is the new row's index: with three entries the row goes
    // in at 3. Adding the entry first would ask for row 4.
    m_hListView.InsertItem(static_cast<int>(m_Playlist.GetCount()), strEntry.c_str());
    m_Playlist.AddEntry(strEntry);
}

void CPlaylistDlg::AddFile(const std::string& strPath)
{
    if (!IsM3uPath(strPath))
    {
        AppendRow(strPath);
        return;
    }
    // The entries are read into a separate playlist and then appended one by one, so existing
    // entries stay and each new one gets its row.
    MusicPlaylist imported;
    ReadM3uPlaylist(imported, strPath);
    for (size_t i = 0; i < imported.GetCount(); ++i)
        AppendRow(imported.GetEntry(i));
}

LRESULT CPlaylistDlg::OnAdd(WORD, WORD, HWND, BOOL&)
{
    // Large because one selection can return many names. It starts zeroed, as the dialog takes the
    // text in it as the initial file name.
    std::vector<char> fileNames(kFileBufferSize, '\0');
    std::vector<char> fileTitle(kFileTitleSize, '\0');
    // Kept in a local because the structure holds only a pointer to the text, which must live
    // until the dialog returns.
    const std::string filter = BuildFilter();

    OPENFILENAMEA openFileName = {};
    openFileName.lStructSize = sizeof(openFileName);
    openFileName.hwndOwner = m_hWnd;
    openFileName.lpstrFilter = filter.c_str();
    openFileName.nFilterIndex = 1;
    openFileName.lpstrFile = fileNames.data();
    // One less than the buffer, so its last byte stays zero and the name scan below always meets
    // an end.
    openFileName.nMaxFile = kFileBufferSize - 1;
    openFileName.lpstrFileTitle = fileTitle.data();
    openFileName.nMaxFileTitle = kFileTitleSize;
    // With multiple selection, the Explorer style separates the names by zeros, which the split
    // below relies on.
    openFileName.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    openFileName.lpstrDefExt = "*.*";
    // Cancelling and a failed dialog both end here, with the list unchanged.
    if (!g_pfnPlaylistOpenFileName(&openFileName))
    {
        CommDlgExtendedError();
        return 0;
    }

    // Offset of the first file name. "C:\Music\a.mp3" gives 9 with a backslash at 8, so it is one
    // path; with several files a zero at 8 ends the folder "C:\Music".
    const DWORD o = openFileName.nFileOffset;
    // One file: the whole path; several: the folder, then each name.
    if (o == 0 || fileNames[o - 1] != '\0')
    {
        AddFile(fileNames.data());
        return 0;
    }
    std::string folder = fileNames.data();
    // A drive root such as "C:\" already ends in a backslash; other folders need one.
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    // Each step skips a name and its zero: "a.mp3" at 9 leads to the next name at 15. An empty
    // name marks the end of the list.
    for (size_t i = o; i < fileNames.size() && fileNames[i] != '\0';)
    {
        const std::string name = &fileNames[i];
        AddFile(folder + name);
        i += name.size() + 1;
    }
    return 0;
}

LRESULT CPlaylistDlg::OnRemove(WORD, WORD, HWND, BOOL&)
{
    if (m_hListView.SendMessage(LVM_GETSELECTEDCOUNT) == 0)
        return 0;
    // The index moves on only past a row that stays, and the count is read anew each time. With
    // rows 1 and 2 selected, deleting row 1 moves row 2 to 1, where the next pass deletes it too.
    for (int i = 0; i < m_hListView.GetItemCount();)
    {
        LVITEMA item = {};
        item.mask = LVIF_STATE;
        item.iItem = i;
        // The control reports only the state bits asked for here; with a zero mask no row would
        // look selected.
        item.stateMask = 0xFFFF;
        m_hListView.SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        if (item.state & LVIS_SELECTED)
        {
            // Row and entry go together at the same index; removing just one would shift every
            // later pair apart.
            m_hListView.DeleteItem(i);
            m_Playlist.RemoveEntry(static_cast<size_t>(i));
            // The next row has moved into this index.
            continue;
        }
        ++i;
    }
    return 0;
}

LRESULT CPlaylistDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    std::string text;
    m_Playlist.ToText(text);
    // Written to the same 64-bit registry view that the dialog reads on opening. A failed write is
    // reported, and the dialog closes in either case.
    if (FAILED(RegWriteString(HKEY_LOCAL_MACHINE, SettingsKey(), kPlayListValue, text, true)))
    {
        MessageBoxA(m_hWnd, g_Localization.TranslateString(kRegistryErrorText).c_str(),
                    g_Localization.TranslateString(kErrorCaption).c_str(), MB_ICONERROR | MB_OK);
    }
    EndDialog(0);
    return 0;
}

LRESULT CPlaylistDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(0);
    return 0;
}

// Separate from OnCancel only because message handlers and command handlers take different
// parameters.
LRESULT CPlaylistDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    EndDialog(0);
    return 0;
}
