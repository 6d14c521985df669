// The playlist dialog on its own template in this process, its open-file
// dialog replaced by a stand-in that answers as a user's choice would: what
// Add appends (one file, several at once, an M3U playlist expanded, other
// playlists as one row, a cancelled choice), what Remove takes away, and the
// "PlayList" value that OK stores and Cancel leaves alone.
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "PlaylistDlg.h"
#include "SettingsResources.h"
#include "SettingsTestSupport.h"
#include "Utils/Localization.h"

// The settings program's languages, as the program itself keeps them.
Localization g_Localization = InitLocalization(IDR_LANGUAGES);

namespace
{
using namespace SettingsTest;

// A key of its own: these tests do not touch the product's settings.
const char kProductName[] = "Vellumar Playlist Dialog Test";
const char kSettingsKey[] = "Software\\Corvanta\\Vellumar Playlist Dialog Test";

// What the stand-in open-file dialog answers to the next Add: the buffer's
// bytes and the file-name offset, or a cancelled choice.
struct Choice
{
    bool bChosen;
    std::string buffer;
    WORD nFileOffset;
};

Choice OneFile(const std::string& path)
{
    return {true, path + '\0', static_cast<WORD>(path.find_last_of('\\') + 1)};
}

// As the dialog returns a choice of several files: the folder (without a
// backslash at its end), then each name, each ending in a zero, and one more
// zero.
Choice SeveralFiles(const std::string& folder, const std::vector<std::string>& names)
{
    Choice choice = {true, folder + '\0', static_cast<WORD>(folder.size() + 1)};
    for (const std::string& name : names)
        choice.buffer += name + '\0';
    choice.buffer += '\0';
    return choice;
}

std::deque<Choice> g_Choices;
DWORD g_dwAskedFlags = 0;

BOOL WINAPI StandInOpenFileName(OPENFILENAMEA* pOpenFileName)
{
    g_dwAskedFlags = pOpenFileName->Flags;
    if (g_Choices.empty())
        return FALSE;
    const Choice choice = g_Choices.front();
    g_Choices.pop_front();
    if (!choice.bChosen || choice.buffer.size() > pOpenFileName->nMaxFile)
        return FALSE;
    std::copy(choice.buffer.begin(), choice.buffer.end(), pOpenFileName->lpstrFile);
    pOpenFileName->nFileOffset = choice.nFileOffset;
    return TRUE;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);
}

// The open dialog, driven from another thread as a user's clicks would.
class Editor
{
public:
    explicit Editor(HWND hWnd) : m_hWnd(hWnd), m_hList(GetDlgItem(hWnd, IDC_PLAYLIST_LIST)) {}

    void Add(const Choice& choice) const
    {
        g_Choices.push_back(choice);
        Press(IDC_PLAYLIST_ADD);
    }
    void Press(int nId) const
    {
        SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(m_hWnd, nId)));
    }
    // Cancel, or the close box.
    void End(UINT nHow) const
    {
        if (nHow == WM_CLOSE)
            SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
        else
            Press(static_cast<int>(nHow));
    }
    void Select(const std::vector<int>& rows) const
    {
        LVITEMA none = {};
        none.stateMask = LVIS_SELECTED;
        SendMessageA(m_hList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
        for (int nRow : rows)
        {
            LVITEMA item = {};
            item.state = LVIS_SELECTED;
            item.stateMask = LVIS_SELECTED;
            SendMessageA(m_hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&item));
        }
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        const int nCount = static_cast<int>(SendMessageA(m_hList, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < nCount; ++i)
        {
            char szText[MAX_PATH * 2] = {};
            LVITEMA item = {};
            item.iSubItem = 0;
            item.pszText = szText;
            item.cchTextMax = sizeof(szText);
            SendMessageA(m_hList, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            rows.push_back(szText);
        }
        return rows;
    }

private:
    HWND m_hWnd;
    HWND m_hList;
};

BOOL CALLBACK FindShownDialog(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = {};
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (lstrcmpA(szClass, "#32770") != 0 || !IsWindowVisible(hWnd))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

class PlaylistDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
        g_pfnPlaylistOpenFileName = StandInOpenFileName;
        g_Choices.clear();
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
        g_pfnPlaylistOpenFileName = GetOpenFileNameA;
    }

    // Runs the dialog modally on this thread while the steps drive it from
    // another; the steps end it with OK or Cancel.
    template <class Steps> void Run(Steps steps)
    {
        const DWORD dwThread = GetCurrentThreadId();
        std::thread driver([&] {
            HWND hDialog = nullptr;
            const bool bShown = WaitFor(kPatience, [&] {
                EnumThreadWindows(dwThread, FindShownDialog, reinterpret_cast<LPARAM>(&hDialog));
                return hDialog != nullptr;
            });
            EXPECT_TRUE(bShown) << "the playlist dialog did not show";
            if (bShown)
                steps(Editor(hDialog));
        });
        CPlaylistDlg dialog(kProductName);
        dialog.DoModal(nullptr);
        driver.join();
    }

    // The stored text up to its terminating zero.
    static std::string Stored()
    {
        std::string data;
        return ReadMachineRaw(kSettingsKey, "PlayList", data) ? std::string(data.c_str()) : std::string("<missing>");
    }
};
} // namespace

TEST_F(PlaylistDialog, AddAndRemoveEditTheRowsAndOKStoresThem)
{
    TempFolder music("Playlist Dialog");
    const std::string one = music / "One.ogg";
    const std::string two = music / "Two.mp3";
    const std::string three = music / "Three.wav";
    for (const std::string& path : {one, two, three})
        WriteBytes(path, "not really music");
    // As another program writes it: a byte-order mark, Windows line ends, a
    // blank line, the list's own folder and a lone CR ending the last line.
    WriteBytes(music / "mix.m3u",
              "\xEF\xBB\xBF#EXTM3U\r\nThree.wav\r\n\r\n.\r\nOne.ogg\r\nMissing.ogg\r\n" + two + "\r");
    SetMachineText(kSettingsKey, "PlayList", one + "\n" + music.Path() + "\\Gone.ogg\n", true);

    Run([&](const Editor& editor) {
        EXPECT_EQ(editor.Rows(), (std::vector<std::string>{one})) << "only the stored files that still exist";

        const struct
        {
            const char* pszWhat;
            Choice choice;
            std::vector<std::string> added;
        } kAdds[] = {
            {"an M3U playlist adds its files in its order", OneFile(music / "mix.m3u"), {three, one, two}},
            {"several files, each behind the folder and one backslash",
             SeveralFiles(music.Path(), {"Two.mp3", "One.ogg"}),
             {two, one}},
            {"an upper-case M3U name and a PLS file are one row each",
             SeveralFiles(music.Path(), {"MIX.M3U", "radio.pls"}),
             {music / "MIX.M3U", music / "radio.pls"}},
            {"a cancelled choice adds nothing", Choice{false, std::string(), 0}, {}},
            {"the same file again is listed again", OneFile(one), {one}},
        };
        std::vector<std::string> expected = editor.Rows();
        for (const auto& add : kAdds)
        {
            editor.Add(add.choice);
            expected.insert(expected.end(), add.added.begin(), add.added.end());
            EXPECT_EQ(editor.Rows(), expected) << add.pszWhat;
        }
        EXPECT_EQ(g_dwAskedFlags & (OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST),
                  static_cast<DWORD>(OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST));

        // Rows 0-8: one three one two two one MIX radio one.
        const struct
        {
            const char* pszWhat;
            std::vector<int> selected;
            std::vector<int> kept; // of the rows before
        } kRemoves[] = {
            {"nothing selected removes nothing", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
            {"rows apart", {1, 4, 8}, {0, 2, 3, 5, 6, 7}},
            {"rows together, the first among them", {0, 1, 2}, {3, 4, 5}},
        };
        for (const auto& remove : kRemoves)
        {
            const std::vector<std::string> before = editor.Rows();
            editor.Select(remove.selected);
            editor.Press(IDC_PLAYLIST_REMOVE);
            std::vector<std::string> kept;
            for (int nRow : remove.kept)
                kept.push_back(before.at(static_cast<size_t>(nRow)));
            EXPECT_EQ(editor.Rows(), kept) << remove.pszWhat;
        }
        editor.Press(IDOK);
    });
    std::string text;
    for (const std::string& row : {one, music / "MIX.M3U", music / "radio.pls"})
        text += row + "\n";
    EXPECT_EQ(Stored(), text);
}

TEST_F(PlaylistDialog, CancelAndCloseLeaveTheStoredList)
{
    TempFolder music("Playlist Dialog Cancel");
    const std::string one = music / "One.ogg";
    const std::string two = music / "Two.mp3";
    for (const std::string& path : {one, two})
        WriteBytes(path, "not really music");
    // Kept as it was, the missing file too.
    const std::string stored = one + "\n" + music.Path() + "\\Gone.ogg\n" + two + "\n";
    for (const UINT nEnd : {static_cast<UINT>(IDCANCEL), static_cast<UINT>(WM_CLOSE)})
    {
        SetMachineText(kSettingsKey, "PlayList", stored, true);
        Run([&](const Editor& editor) {
            editor.Add(OneFile(two));
            editor.Select({0});
            editor.Press(IDC_PLAYLIST_REMOVE);
            EXPECT_EQ(editor.Rows(), (std::vector<std::string>{two, two}));
            editor.End(nEnd);
        });
        EXPECT_EQ(Stored(), stored) << (nEnd == WM_CLOSE ? "closed" : "cancelled");
    }

    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
    Run([&](const Editor& editor) {
        EXPECT_TRUE(editor.Rows().empty()) << "no stored list";
        editor.Press(IDOK);
    });
    EXPECT_EQ(Stored(), "") << "OK with an empty list stores the empty text";
}
