// The settings dialog of the real program under Wine, driven from this
// process by messages as a user's clicks would drive it: what each control
// shows at start, what each one changes, the labels and the enable rules, the
// registry that OK leaves (and Cancel does not), the Run value written at the
// click, and the reload message a running player gets.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "SettingsTestSupport.h"

namespace
{
using namespace SettingsTest;

// Runs the settings program as a separate process and checks it from outside: a test stores
// registry values, starts the program with "/c", finds its dialog, drives it by window messages
// and compares the controls and the registry with what is expected. Values must be stored before
// the start, and what OK writes is read after the program has ended. Dialog wraps the messages,
// Store and Stored reach the machine-wide settings, and the Run helpers reach the current user's
// key. The tests share these registry keys and look for windows by class, so two of them must not
// run at the same time.
const char kSettingsKey[] = "Software\\Corvanta\\Vellumar 3D Screensaver";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kRunValue[] = "CorvantaAnimatedWallpaper";

// Control ids of the dialog.
enum
{
    // The numbers must equal the ids in the program's dialog template. With a wrong id GetDlgItem
    // finds no window, and the messages sent to it do nothing.
    kEditPlaylist = 4,
    // This list is in the playlist editor, not in the settings dialog, which is how the editor's
    // window is recognised.
    kPlaylistList = 1053,
    kVideoModes = 1001,
    kMonitors = 1002,
    kUseDesktop = 1012,
    kBlackScreens = 1013,
    kEnableSounds = 1022,
    kExitOnMouseMove = 1023,
    kEnableMusic = 1032,
    kGammaLabel = 1042,
    kGamma = 1043,
    kMusicVolume = 1044,
    kMusicLabel = 1045,
    kSoundsLabel = 1046,
    kSoundsVolume = 1047,
    kAspectRatio = 1058,
    kWidescreen = 1059,
    kUsePlaylist = 1069,
    kRunAtStartup = 1072,
    kHighQuality = 1073,
    kRunAtStartupNote = 1074,
};

// A stand-in for a running player: a top-level "Direct3D Window" on a thread
// of its own that counts the reload messages it gets.
class StandInPlayerWindow
{
public:
    // Returns once the window exists or the patience runs out, so that the program under test can
    // find the window when OK is pressed.
    StandInPlayerWindow()
    {
        // Started in the body because m_Thread is declared before m_hWnd: a thread started in the
        // initialiser list could store its handle before m_hWnd is set to null, and the handle
        // would be lost.
        m_Thread = std::thread([this] { Run(); });
        WaitFor(kPatience, [this] { return m_hWnd.load() != nullptr; });
    }
    // A window can be destroyed only by the thread that made it, so the close is posted to it.
    // WM_CLOSE destroys the window, WM_DESTROY posts the quit message, the loop in Run ends, and
    // only then can the join return.
    ~StandInPlayerWindow()
    {
        PostMessageA(m_hWnd.load(), WM_CLOSE, 0, 0);
        m_Thread.join();
    }
    // The count is static because the window procedure has no object to reach. It is not reset, so
    // a second window in the same process would begin with the count of the first.
    int Reloads() const { return s_nReloads.load(); }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Windows gives the same number to every program that registers this name, which is how
        // two processes agree on the message. It is counted only with both parameters zero.
        static const UINT s_nReload = RegisterWindowMessageA("CorvantaReloadRegInfoMessage");
        if (message == s_nReload && wParam == 0 && lParam == 0)
            ++s_nReloads;
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcA(hWnd, message, wParam, lParam);
    }
    // The window is created on this thread because its messages go to the queue of the thread that
    // created it.
    void Run()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "Direct3D Window";
        RegisterClassA(&windowClass);
        // Without WS_VISIBLE the window stays hidden, but it still receives messages. Storing the
        // handle is what ends the wait in the constructor.
        m_hWnd = CreateWindowExA(0, "Direct3D Window", "stand-in player", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    }

    std::thread m_Thread;
    // Written by the window's thread while the constructor polls it from the test's thread, hence
    // atomic.
    std::atomic<HWND> m_hWnd{nullptr};
    static std::atomic<int> s_nReloads;
};
std::atomic<int> StandInPlayerWindow::s_nReloads{0};

// Removes the key with all its values and subkeys. The result is ignored, since a key that is
// already absent is just the state wanted.
void DeleteSettingsKey()
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
}

// Tells an absent value ("<missing>") from an empty one (""), a difference the Cancel test depends
// on.
std::string ReadRunValue()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return "<missing>";
    char szData[1024] = {};
    // One byte less than the zeroed buffer, so the text ends in a zero even if the stored data has
    // none.
    DWORD dwSize = sizeof(szData) - 1;
    const LONG nResult = RegQueryValueExA(hKey, kRunValue, nullptr, nullptr, reinterpret_cast<BYTE*>(szData), &dwSize);
    RegCloseKey(hKey);
    return nResult == ERROR_SUCCESS ? std::string(szData) : std::string("<missing>");
}

// Opens the Run key or creates it if it is absent. A failed ASSERT returns only from this helper,
// and the test goes on.
void WriteRunValue(const std::string& text)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value includes the terminating zero, hence the one added.
    RegSetValueExA(hKey, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(hKey);
}

// A missing key or value is no failure here, because the fixture calls this before and after each
// test.
void DeleteRunValue()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
    {
        RegDeleteValueA(hKey, kRunValue);
        RegCloseKey(hKey);
    }
}

// A stored settings value as text ("2: 35"), or "<missing>".
std::string Stored(const char* pszName)
{
    std::string data;
    if (!ReadMachineRaw(kSettingsKey, pszName, data))
        return "<missing>";
    // The raw data may include its terminating zero; going through c_str() cuts the text there, so
    // it compares equal to a plain literal.
    return std::string(data.c_str());
}

// The text is passed on as it is, so a caller writes the "2: " or "3: " prefix itself where the
// setting has one. "AppPath" and "PlayList" are stored without.
void Store(const char* pszName, const std::string& text)
{
    SetMachineText(kSettingsKey, pszName, text, true);
}

// The open dialog of the settings program, driven by messages.
class Dialog
{
public:
    // Holds only the window handle and looks each control up again by id. It is of use only while
    // the program's dialog exists.
    explicit Dialog(HWND hWnd) : m_hWnd(hWnd) {}
    HWND Item(int nId) const { return GetDlgItem(m_hWnd, nId); }
    // SendMessage returns after the other process has handled the message, so the effect of a
    // click can be checked on the very next line.
    bool Checked(int nId) const { return SendMessageA(Item(nId), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool Enabled(int nId) const { return IsWindowEnabled(Item(nId)) != FALSE; }
    std::string Text(int nId) const { return WindowText(Item(nId)); }
    std::string Title() const { return WindowText(m_hWnd); }
    // A click as the user makes it: the box toggles, the dialog hears of it.
    void Click(int nId) const { SendMessageA(Item(nId), BM_CLICK, 0, 0); }
    std::vector<std::string> Entries(int nId) const
    {
        std::vector<std::string> entries;
        const int nCount = static_cast<int>(SendMessageA(Item(nId), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < nCount; ++i)
        {
            // Between processes the wide form carries the whole text.
            wchar_t szText[512] = {};
            SendMessageW(Item(nId), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(szText));
            char szNarrow[1024] = {};
            // Converted to the ANSI code page so that entries compare with plain literals; the -1
            // makes the conversion include the terminating zero.
            WideCharToMultiByte(CP_ACP, 0, szText, -1, szNarrow, sizeof(szNarrow), nullptr, nullptr);
            entries.push_back(szNarrow);
        }
        return entries;
    }
    // Gives the index from zero, or -1 when nothing is selected.
    int Selection(int nId) const { return static_cast<int>(SendMessageA(Item(nId), CB_GETCURSEL, 0, 0)); }
    LRESULT ItemData(int nId, int nItem) const { return SendMessageA(Item(nId), CB_GETITEMDATA, nItem, 0); }
    // A choice in a drop-down list: the selection moves, then it is confirmed.
    void Choose(int nId, int nItem) const
    {
        // Setting the selection by message sends the dialog no notification, so the two that
        // follow are sent by hand. They come after it because a handler reads the selection from
        // the list.
        SendMessageA(Item(nId), CB_SETCURSEL, static_cast<WPARAM>(nItem), 0);
        SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(nId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(nId)));
        SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(nId, CBN_SELENDOK), reinterpret_cast<LPARAM>(Item(nId)));
    }
    // The slider's messages lie in the range where Windows does not carry pointers from one
    // process to another; these work because they pass plain numbers only.
    int SliderPos(int nId) const { return static_cast<int>(SendMessageA(Item(nId), TBM_GETPOS, 0, 0)); }
    // A drag of the slider: its position, then its notification.
    void Slide(int nId, int nPos, int nCode = TB_THUMBTRACK) const
    {
        // TBM_SETPOS moves the thumb without telling the dialog; the WM_HSCROLL after it makes the
        // dialog take the new position and rewrite its label.
        SendMessageA(Item(nId), TBM_SETPOS, TRUE, nPos);
        SendMessageA(m_hWnd, WM_HSCROLL, MAKEWPARAM(nCode, nPos), reinterpret_cast<LPARAM>(Item(nId)));
    }
    // Posted, not sent: a button may open another modal window, and a sent message would not
    // return until that window closed. The caller must therefore wait for the effect, such as the
    // program's end.
    void Press(int nId) const
    {
        PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(Item(nId)));
    }

private:
    HWND m_hWnd;
};

// The pixel width of a text in the dialog's font ("MS Shell Dlg", 8 points).
class DialogFont
{
public:
    DialogFont() : m_hDC(CreateCompatibleDC(nullptr))
    {
        // Turns points into pixels: at 96 dots per inch, 8 * 96 / 72 is 10.67, which MulDiv rounds
        // to 11. The minus sign asks for that height of the characters themselves, without the
        // extra space above them.
        const int nHeight = -MulDiv(8, GetDeviceCaps(m_hDC, LOGPIXELSY), 72);
        m_hFont = CreateFontA(nHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
        m_hOldFont = SelectObject(m_hDC, m_hFont);
    }
    ~DialogFont()
    {
        // The old font goes back in first, because a font must not be deleted while it is selected
        // into a device context.
        SelectObject(m_hDC, m_hOldFont);
        DeleteObject(m_hFont);
        DeleteDC(m_hDC);
    }
    // Measures the text as one line. An ampersand that marks a shortcut key would be measured as a
    // character too, so the result may be a little too wide but not too narrow.
    int Width(const std::wstring& text) const
    {
        SIZE size = {};
        GetTextExtentPoint32W(m_hDC, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HDC m_hDC;
    HFONT m_hFont;
    HGDIOBJ m_hOldFont;
};

// Wide characters keep the text whole for every language, whatever the ANSI code page. Text beyond
// 1023 characters is cut.
std::wstring WideText(HWND hWnd)
{
    wchar_t szText[1024] = {};
    GetWindowTextW(hWnd, szText, 1024);
    return szText;
}

// The wide form for the same reason as WideText: the width is measured on the entry's real
// characters.
std::wstring WideEntry(HWND hCombo, int nItem)
{
    wchar_t szText[512] = {};
    SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(szText));
    return szText;
}

// A picture of the window as the screen shows it, as a BMP file.
void SaveWindowPicture(HWND hWnd, const std::string& path)
{
    // Painted whole first: the dialog and every control.
    RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT rect = {};
    // The whole window with title and frame, in screen coordinates, because the copy below reads
    // from the screen and not from the window.
    GetWindowRect(hWnd, &rect);
    const int nWidth = rect.right - rect.left;
    const int nHeight = rect.bottom - rect.top;
    HDC hScreen = GetDC(nullptr);
    HDC hMemory = CreateCompatibleDC(hScreen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nWidth;
    // A positive height stores the bottom row first, which is the usual row order of a BMP file,
    // so the bits can be written out unchanged.
    info.bmiHeader.biHeight = nHeight;
    info.bmiHeader.biPlanes = 1;
    // At four bytes a pixel the rows need no padding, so the data is exactly width * height * 4
    // bytes: 480000 for 400 x 300.
    info.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    // Whatever covers the window on the screen at this moment gets into the picture as well.
    BitBlt(hMemory, 0, 0, nWidth, nHeight, hScreen, rect.left, rect.top, SRCCOPY);
    // GDI may still hold drawing calls back; they must be finished before the bits are read
    // directly through pBits.
    GdiFlush();
    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;
    // The pixels start behind both headers, at 14 + 40 = 54 bytes. The three writes below must
    // keep that order: file header, bitmap header, pixels.
    header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
    header.bfSize = header.bfOffBits + static_cast<DWORD>(nWidth * nHeight * 4);
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    WriteFile(hFile, &header, sizeof(header), &dwWritten, nullptr);
    WriteFile(hFile, &info.bmiHeader, sizeof(info.bmiHeader), &dwWritten, nullptr);
    WriteFile(hFile, pBits, static_cast<DWORD>(nWidth * nHeight * 4), &dwWritten, nullptr);
    CloseHandle(hFile);
    // The bitmap has to leave the device context before it can be deleted, and the screen's
    // context is released, not deleted, since it came from GetDC.
    SelectObject(hMemory, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMemory);
    ReleaseDC(nullptr, hScreen);
}

class SettingsDialog : public ::testing::Test
{
protected:
    // Each test begins without stored settings and without a Run value, so what it does not store
    // itself shows the program's defaults. These are the product's real keys: running the tests
    // wipes the settings of an installed copy on this machine.
    void SetUp() override
    {
        m_strScr = FromBuildPath(VELLUMAR_SETTINGS_SCR);
        DeleteSettingsKey();
        DeleteRunValue();
        // No usage hits from these runs.
        SetMachineText("Software\\Corvanta", "DisableAnalytics", "1", true);
    }
    void TearDown() override
    {
        DeleteSettingsKey();
        DeleteRunValue();
        // This value sits in the parent key, which DeleteSettingsKey leaves alone, so it has to be
        // removed by itself.
        DeleteMachineValue("Software\\Corvanta", "DisableAnalytics");
    }

    // Starts the program with "/c" and waits for its dialog.
    HWND Open()
    {
        // An EXPECT, because gtest's ASSERT cannot be used in a function that returns a value.
        // Callers check the returned handle against null before they use it.
        EXPECT_TRUE(m_Settings.Start(m_strScr, "/c"));
        return m_Settings.WaitForWindow("#32770");
    }

    std::string m_strScr;
    // Serves one run of the program per test; tests that start it again use a Process of their
    // own.
    Process m_Settings;
};
} // namespace

TEST_F(SettingsDialog, EveryControlEditsItsSettingAndOKWritesThemAndTellsThePlayer)
{
    TempFolder installed("Settings Dialog Installed");
    Store("AppPath", installed.Path());
    Store("GraphicsQuality", "2: 2");
    // The stored sense is the reverse of the box: DisableMusic 1 shows as "enable music"
    // unchecked. DisableSound works the same way.
    Store("DisableMusic", "2: 1");
    Store("UsePlaylist", "2: 1");
    Store("SoundsVolumePercentage", "2: 80");
    Store("GammaControl", "2: 0");
    Store("MonitorAspectRatio", "2: 2");
    // No control in this test touches this value; it is stored to see that OK leaves it as it was.
    Store("ShowFPS", "2: 1");
    // Must exist before OK is pressed, or the reload message would have no window to reach.
    StandInPlayerWindow player;

    HWND hDialog = Open();
    ASSERT_NE(hDialog, nullptr);
    Dialog dialog(hDialog);

    // What it shows at start.
    EXPECT_EQ(dialog.Title(), "Vellumar 3D Screensaver 1.1 Configuration");
    // The label shows 0.50 plus a hundredth of the slider's position: 0 gives 0.50, 75 gives 1.25
    // and 100 gives 1.50.
    EXPECT_EQ(dialog.Text(kGammaLabel), "Gamma control: 0.50");
    EXPECT_EQ(dialog.SliderPos(kGamma), 0);
    EXPECT_EQ(dialog.Text(kSoundsLabel), "Sounds volume: 80%");
    // Nothing was stored for the music volume, so 60 is the program's default.
    EXPECT_EQ(dialog.Text(kMusicLabel), "Music volume: 60%");
    EXPECT_EQ(dialog.SliderPos(kMusicVolume), 60);
    EXPECT_FALSE(dialog.Checked(kHighQuality)) << "a stored quality of 2 is not high quality";
    EXPECT_FALSE(dialog.Checked(kExitOnMouseMove));
    EXPECT_TRUE(dialog.Checked(kEnableSounds));
    EXPECT_TRUE(dialog.Enabled(kSoundsVolume));
    EXPECT_FALSE(dialog.Checked(kEnableMusic));
    // The playlist box keeps its stored check mark although music is off; only its use is blocked.
    EXPECT_TRUE(dialog.Checked(kUsePlaylist));
    for (int nId : {kUsePlaylist, kEditPlaylist, kMusicVolume, kMusicLabel})
        EXPECT_FALSE(dialog.Enabled(nId)) << "music is off: " << nId;
    EXPECT_FALSE(dialog.Checked(kRunAtStartup));
    EXPECT_TRUE(dialog.Enabled(kRunAtStartup));
    EXPECT_EQ(dialog.Entries(kAspectRatio),
              (std::vector<std::string>{"5:4 (most LCDs 17-19\")", "4:3 (CRT, most LCDs 15, 20-21\")",
                                        "16:9 (widescreen LCDs)", "16:10 (most widescreen LCDs)",
                                        "21:9 (ultra widescreen LCDs)", "Autodetect"}));
    // The setting is the index of the entry in this list: the stored 2 is "16:9", and choosing
    // entry 1 below ends up as "2: 1".
    EXPECT_EQ(dialog.Selection(kAspectRatio), 2);
    EXPECT_FALSE(dialog.Enabled(kWidescreen)) << "16:9 has no widescreen emulation";
    // One monitor: its list and the blank-screen box are off.
    EXPECT_EQ(dialog.Entries(kMonitors).size(), 1u);
    EXPECT_EQ(dialog.Selection(kMonitors), 0);
    EXPECT_FALSE(dialog.Enabled(kMonitors));
    EXPECT_FALSE(dialog.Enabled(kBlackScreens));
    // The modes, largest first, each size once.
    // (Xvfb offers few sizes, maybe only the desktop's.)
    const std::vector<std::string> modes = dialog.Entries(kVideoModes);
    ASSERT_GE(modes.size(), 1u);
    for (const std::string& mode : modes)
        EXPECT_EQ(std::count(modes.begin(), modes.end(), mode), 1) << mode;
    // Holds only on a display whose desktop is 1280 x 1024; the autodetect check further down
    // relies on that size too.
    EXPECT_EQ(modes.front(), "1280 x 1024") << "the desktop's size is the largest mode here";
    // Wine's adapter is strong: the desktop's resolution by default.
    EXPECT_TRUE(dialog.Checked(kUseDesktop));
    EXPECT_FALSE(dialog.Enabled(kVideoModes));
    // While the desktop's resolution is in use, the blocked list shows the desktop's mode, here
    // entry 0.
    EXPECT_EQ(dialog.Selection(kVideoModes), 0);

    // Each control in turn.
    dialog.Click(kEnableMusic);
    for (int nId : {kUsePlaylist, kEditPlaylist, kMusicVolume, kMusicLabel})
        EXPECT_TRUE(dialog.Enabled(nId)) << "music is on: " << nId;
    // The box was checked from the stored value, so this click clears it, and the edit button goes
    // off although music is now on.
    dialog.Click(kUsePlaylist);
    EXPECT_FALSE(dialog.Enabled(kEditPlaylist)) << "no playlist to edit";
    dialog.Click(kHighQuality);
    EXPECT_TRUE(dialog.Checked(kHighQuality));
    // The second click leaves the box unchecked again. OK then stores 0 for it in place of the 2
    // from the start.
    dialog.Click(kHighQuality);
    dialog.Click(kExitOnMouseMove);
    dialog.Click(kEnableSounds);
    EXPECT_FALSE(dialog.Enabled(kSoundsVolume));
    EXPECT_FALSE(dialog.Enabled(kSoundsLabel));
    dialog.Slide(kGamma, 100);
    EXPECT_EQ(dialog.Text(kGammaLabel), "Gamma control: 1.50");
    // The end of a drag must be taken like a move during it. This 75 is the last position and the
    // one OK stores.
    dialog.Slide(kGamma, 75, TB_ENDTRACK);
    EXPECT_EQ(dialog.Text(kGammaLabel), "Gamma control: 1.25");
    dialog.Slide(kMusicVolume, 35);
    EXPECT_EQ(dialog.Text(kMusicLabel), "Music volume: 35%");
    // The slider is disabled by now, but its position is still taken: the volume is stored as 5
    // along with DisableSound 1.
    dialog.Slide(kSoundsVolume, 5);
    EXPECT_EQ(dialog.Text(kSoundsLabel), "Sounds volume: 5%");
    // Autodetect on a 1280 x 1024 desktop (5:4) allows the emulation.
    dialog.Choose(kAspectRatio, 5);
    EXPECT_TRUE(dialog.Enabled(kWidescreen));
    // Entry 3 is 16:10, where the emulation is blocked; entry 1 is 4:3, where it is allowed. The
    // click below needs the box enabled.
    dialog.Choose(kAspectRatio, 3);
    EXPECT_FALSE(dialog.Enabled(kWidescreen));
    dialog.Choose(kAspectRatio, 1);
    EXPECT_TRUE(dialog.Enabled(kWidescreen));
    dialog.Click(kWidescreen);
    // A mode of its own: the list opens at the stored mode (the default
    // 1024 x 768), or at the first when the display does not offer it.
    dialog.Click(kUseDesktop);
    EXPECT_TRUE(dialog.Enabled(kVideoModes));
    const auto stored = std::find(modes.begin(), modes.end(), "1024 x 768");
    // For example, with the modes "1280 x 1024" and "1024 x 768" the list opens at entry 1; with
    // only the first it opens at 0.
    EXPECT_EQ(dialog.Selection(kVideoModes), stored == modes.end() ? 0 : static_cast<int>(stored - modes.begin()));
    // The list runs from the largest mode down, so this is the smallest one, or entry 0 when the
    // display offers only one.
    const int nChosen = static_cast<int>(modes.size()) - 1;
    dialog.Choose(kVideoModes, nChosen);
    dialog.Click(kUseDesktop);
    EXPECT_EQ(dialog.Selection(kVideoModes), 0) << "back at the desktop's mode";
    EXPECT_FALSE(dialog.Enabled(kVideoModes));
    dialog.Click(kUseDesktop);
    // Switching to the desktop's mode and back must not lose the mode chosen by hand, although the
    // list showed entry 0 in between.
    EXPECT_EQ(dialog.Selection(kVideoModes), nChosen) << "the mode chosen before";
    // Acts at once.
    dialog.Click(kRunAtStartup);
    // Written at the click, before OK. The path is in quotes because it contains spaces, and "/w"
    // stays outside them.
    EXPECT_EQ(ReadRunValue(), "\"" + installed.Path() + "\\Vellumar 3D Screensaver.exe\" /w");

    dialog.Press(IDOK);
    // The registry is complete only after the program has ended, so every check of stored values
    // comes after this wait.
    EXPECT_EQ(m_Settings.WaitForExit(), 0);
    // The message is counted on another thread and may be handled a moment after the program's
    // exit, hence a wait and not a single look.
    EXPECT_TRUE(WaitFor(kPatience, [&] { return player.Reloads() == 1; })) << "the player was not told";

    const std::string chosenMode = modes.back();
    // An entry reads "1280 x 1024": up to the first space is the width, "1280", and behind the
    // last space is the height, "1024".
    const std::string width = chosenMode.substr(0, chosenMode.find(' '));
    const std::string height = chosenMode.substr(chosenMode.rfind(' ') + 1);
    // Besides the edited settings, this lists what OK writes for controls that were off: the
    // blank-screen and multi-monitor values are stored even with one monitor, while CurMonitor is
    // not.
    const struct
    {
        const char* pszName;
        std::string expected;
    } kExpected[] = {
        {"DisableMusic", "2: 0"},
        {"UsePlaylist", "2: 0"},
        {"GraphicsQuality", "2: 0"},
        {"DisableOnMouseActivate", "2: 0"},
        {"DisableSound", "2: 1"},
        {"GammaControl", "2: 75"},
        {"MusicVolumePercentage", "2: 35"},
        {"SoundsVolumePercentage", "2: 5"},
        {"MonitorAspectRatio", "2: 1"},
        {"WidescreenMode", "2: 1"},
        {"UseDesktopRes", "2: 0"},
        {"ModeWidth", "2: " + width},
        {"ModeHeight", "2: " + height},
        {"ModeFormat", "2: 22"},
        {"ShowFPS", "2: 1"},
        {"ShowBlackScreens", "2: 1"},
        {"EnableMultiMonitorMode", "2: 1"},
        {"CurMonitor", "<missing>"},
    };
    for (const auto& value : kExpected)
        EXPECT_EQ(Stored(value.pszName), value.expected) << value.pszName;
}

TEST_F(SettingsDialog, CancelWritesNothingButTheStartupClickStays)
{
    TempFolder installed("Settings Dialog Cancel");
    // A trailing backslash is used as stored.
    Store("AppPath", installed.Path() + "\\");
    Store("GammaControl", "2: 10");
    // The folder already ends in a backslash and another is added, so the command holds two in a
    // row. The Run value must match it exactly for the box to show checked.
    const std::string command = "\"" + installed.Path() + "\\\\Vellumar 3D Screensaver.exe\" /w";
    WriteRunValue(command);

    HWND hDialog = Open();
    ASSERT_NE(hDialog, nullptr);
    Dialog dialog(hDialog);
    EXPECT_TRUE(dialog.Checked(kRunAtStartup));
    dialog.Slide(kGamma, 90);
    dialog.Click(kHighQuality);
    dialog.Click(kRunAtStartup);
    // ReadRunValue would return "<missing>" for a deleted value, so the empty text proves that the
    // value itself is still there.
    EXPECT_EQ(ReadRunValue(), "") << "unchecked: the empty text, the value kept";
    dialog.Press(IDCANCEL);
    EXPECT_EQ(m_Settings.WaitForExit(), 0);
    EXPECT_EQ(Stored("GammaControl"), "2: 10");
    // It was not stored before, so this shows that Cancel writes no defaults either.
    EXPECT_EQ(Stored("GraphicsQuality"), "<missing>");
    EXPECT_EQ(ReadRunValue(), "");
}

// The playlist editor opened from the dialog: it lists the stored files that
// still exist, and its OK stores that list back, without the missing one.
TEST_F(SettingsDialog, EditPlaylistShowsTheStoredFilesAndOKStoresThem)
{
    TempFolder music("Settings Dialog Playlist");
    const std::string first = music / "First.ogg";
    const std::string second = music / "Second.mp3";
    for (const std::string& path : {first, second})
    {
        // The content does not matter: the editor is only expected to drop files that do not
        // exist.
        std::FILE* pFile = std::fopen(path.c_str(), "wb");
        ASSERT_NE(pFile, nullptr) << path;
        std::fputs("not really music", pFile);
        std::fclose(pFile);
    }
    // The list is stored as one path per line, each ending in a line feed, the last one too. The
    // middle file is not created.
    Store("PlayList", first + "\n" + music.Path() + "\\Gone.ogg\n" + second + "\n");

    HWND hDialog = Open();
    ASSERT_NE(hDialog, nullptr);
    Dialog(hDialog).Press(kEditPlaylist);

    HWND hList = nullptr;
    EXPECT_TRUE(WaitFor(kPatience, [&] {
        // The settings dialog has the same window class, so all top-level dialogs are walked until
        // one holds the playlist control. The editor also has to be visible, since its controls
        // exist before it is shown.
        HWND hEditor = FindWindowExA(nullptr, nullptr, "#32770", nullptr);
        for (; hEditor != nullptr; hEditor = FindWindowExA(nullptr, hEditor, "#32770", nullptr))
        {
            hList = GetDlgItem(hEditor, kPlaylistList);
            if (hList != nullptr && IsWindowVisible(hEditor))
                return true;
        }
        return false;
    })) << "the playlist editor did not open";
    ASSERT_NE(hList, nullptr);
    // The count is a plain number, so it can be asked for across processes, unlike the rows'
    // texts, which would need a pointer.
    EXPECT_EQ(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0), 2);

    // The handle found inside the wait is local to it, so the editor is reached again through its
    // list.
    HWND hEditor = GetParent(hList);
    PostMessageA(hEditor, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hEditor, IDOK)));
    // The stored list may be read only after the editor has gone, because the press was merely
    // posted.
    EXPECT_TRUE(WaitFor(kPatience, [&] { return !IsWindow(hEditor); })) << "the editor did not close";
    // The settings dialog is still open here: the editor's OK stores the list by itself, without
    // waiting for the OK of the dialog behind it.
    EXPECT_EQ(Stored("PlayList"), first + "\n" + second + "\n");

    Dialog(hDialog).Press(IDCANCEL);
    EXPECT_EQ(m_Settings.WaitForExit(), 0);
}

TEST_F(SettingsDialog, AForeignRunValueShowsUncheckedAndWithoutAFolderTheBoxIsOff)
{
    TempFolder installed("Settings Dialog Foreign");
    Store("AppPath", installed.Path());
    // Another program's form: other case, no quotes.
    WriteRunValue(installed.Path() + "\\VELLUMAR 3D SCREENSAVER.EXE /w");
    {
        HWND hDialog = Open();
        ASSERT_NE(hDialog, nullptr);
        Dialog dialog(hDialog);
        // The Run value is compared as exact text. This one would start the same file, but without
        // quotes and in capitals it does not count as the program's own.
        EXPECT_FALSE(dialog.Checked(kRunAtStartup));
        EXPECT_FALSE(IsWindowVisible(dialog.Item(kRunAtStartupNote))) << "installed: no note";
        dialog.Click(kRunAtStartup);
        // Checking the box replaces the foreign text with the program's own form.
        EXPECT_EQ(ReadRunValue(), "\"" + installed.Path() + "\\Vellumar 3D Screensaver.exe\" /w");
        PostMessageA(hDialog, WM_CLOSE, 0, 0);
        EXPECT_EQ(m_Settings.WaitForExit(), 0);
    }
    // The folder is read when the program starts, so it is removed between the two runs.
    DeleteMachineValue(kSettingsKey, "AppPath");
    Process second;
    ASSERT_TRUE(second.Start(m_strScr, "/c"));
    HWND hDialog = second.WaitForWindow("#32770");
    ASSERT_NE(hDialog, nullptr);
    Dialog dialog(hDialog);
    // The Run value written in the first run is still there, but without a folder there is no
    // command to compare it with, so the box is unchecked.
    EXPECT_FALSE(dialog.Checked(kRunAtStartup));
    EXPECT_FALSE(dialog.Enabled(kRunAtStartup)) << "no installed player to start";
    EXPECT_TRUE(IsWindowVisible(dialog.Item(kRunAtStartupNote))) << "the box says nothing of why it is off";
    EXPECT_EQ(dialog.Text(kRunAtStartupNote), "Available once the screensaver is installed");
    dialog.Press(IDCANCEL);
    EXPECT_EQ(second.WaitForExit(), 0);
}

TEST_F(SettingsDialog, EveryLanguageFitsItsControls)
{
    TempFolder installed("Settings Dialog Languages");
    Store("AppPath", installed.Path());
    const DialogFont font;
    // A null title or OK text is not compared for that language; its controls are still measured.
    const struct
    {
        const char* pszTag;
        const char* pszTitle;
        const char* pszOK;
    } kLanguages[] = {
        {"en", "Vellumar 3D Screensaver 1.1 Configuration", "OK"},
        {"de", nullptr, "OK"},
        {"fr", "Configuration de Vellumar 3D Screensaver 1.1", "OK"},
        {"ru", nullptr, nullptr},
    };
    for (const auto& language : kLanguages)
    {
        SCOPED_TRACE(language.pszTag);
        // The language is stored before each start, and each one gets a process of its own.
        Store("Language", std::string("3: ") + language.pszTag);
        Process settings;
        ASSERT_TRUE(settings.Start(m_strScr, "/c"));
        HWND hDialog = settings.WaitForWindow("#32770");
        ASSERT_NE(hDialog, nullptr);
        if (language.pszTitle != nullptr)
        {
            EXPECT_EQ(WindowText(hDialog), language.pszTitle);
        }
        RECT dialogRect = {};
        GetClientRect(hDialog, &dialogRect);
        // Visits the direct children of the dialog one after another, whatever their ids, so a
        // newly added control is checked without a change here.
        for (HWND hChild = GetWindow(hDialog, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
        {
            char szClass[64] = {};
            GetClassNameA(hChild, szClass, sizeof(szClass));
            RECT rect = {};
            GetWindowRect(hChild, &rect);
            // The rectangle is converted from screen to dialog coordinates as two points, top left
            // and bottom right, so that it can be compared with the client area, which begins at
            // 0, 0.
            MapWindowPoints(nullptr, hDialog, reinterpret_cast<POINT*>(&rect), 2);
            const int nId = GetDlgCtrlID(hChild);
            EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= dialogRect.right &&
                        rect.bottom <= dialogRect.bottom)
                << "control " << nId << " lies outside the dialog";
            const LONG style = GetWindowLongA(hChild, GWL_STYLE);
            const int nWidth = rect.right - rect.left;
            // Room the control needs beside its text: the box, the frame.
            int nMargin = 0;
            if (lstrcmpiA(szClass, "Button") == 0)
            {
                const LONG kind = style & BS_TYPEMASK;
                // For example, a check box whose text is 150 pixels wide must be at least 166
                // wide, while a push button needs 156. Plain labels keep a margin of 0.
                nMargin = kind == BS_GROUPBOX ? 12 : (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX) ? 16 : 6;
            }
            else if (lstrcmpiA(szClass, "ComboBox") == 0)
            {
                const int nCount = static_cast<int>(SendMessageW(hChild, CB_GETCOUNT, 0, 0));
                for (int i = 0; i < nCount; ++i)
                {
                    const std::wstring entry = WideEntry(hChild, i);
                    // Every entry has to fit, not just the selected one; the 22 pixels are for the
                    // arrow button and the frame, so an entry of 100 needs a list of 122.
                    EXPECT_LE(font.Width(entry) + 22, nWidth)
                        << "entry " << i << " of list " << nId << " is cut off";
                }
                continue;
            }
            else if (lstrcmpiA(szClass, "Static") != 0)
            {
                // Controls such as sliders show no text of their own and need no width check.
                continue;
            }
            const std::wstring text = WideText(hChild);
            // The whole text is measured as a single line, so a label meant to wrap over two lines
            // would be reported as cut off.
            EXPECT_LE(font.Width(text) + nMargin, nWidth) << "the text of control " << nId << " is cut off";
        }
        // Saved in the current folder under the language's tag, so that a person can look at the
        // result; nothing is compared with it.
        SaveWindowPicture(hDialog, std::string("SettingsDialog-") + language.pszTag + ".bmp");
        if (language.pszOK != nullptr)
        {
            EXPECT_EQ(WindowText(GetDlgItem(hDialog, IDOK)), language.pszOK);
        }
        PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(settings.WaitForExit(), 0);
    }
}

// Run by SettingsAnalyticsTest.sh against its stand-in collector, which
// records every request in the file named by VELLUMAR_COLLECTOR_RECORD.
TEST(SettingsAnalytics, TheDialogReportsItsScreenViewUnlessDisabled)
{
    char szRecord[MAX_PATH] = {};
    // Returns 0 when the variable is not set, which skips the test in an ordinary run. It does not
    // use the fixture, whose SetUp would switch the reports off.
    if (GetEnvironmentVariableA("VELLUMAR_COLLECTOR_RECORD", szRecord, MAX_PATH) == 0)
        GTEST_SKIP() << "needs the stand-in collector of SettingsAnalyticsTest.sh";
    const std::string record = szRecord;
    const std::string clientId = "7E570000-5E77-4BBB-8CCC-0123456789AB";
    const char kMakerKey[] = "Software\\Corvanta";
    // The enabled case comes first and must count one session on top of these 6, which is the
    // "sct=7" looked for below.
    SetMachineText(kMakerKey, "SessionCount", "6", true);
    const std::string scr = FromBuildPath(VELLUMAR_SETTINGS_SCR);
    // The opt-out in each form an administrator may store it: its presence
    // counts, whatever its type.
    const DWORD one = 1;
    const BYTE bytes[] = {1};
    const struct
    {
        const char* name;
        DWORD dwType; // REG_NONE: no opt-out
        const void* pData;
        // In bytes; for the text "0" this is 2, with the terminating zero.
        DWORD dwSize;
    } cases[] = {
        {"enabled", REG_NONE, nullptr, 0},
        {"disabled by the text 0", REG_SZ, "0", 2},
        {"disabled by DWORD 1", REG_DWORD, &one, sizeof(one)},
        {"disabled by bytes", REG_BINARY, bytes, sizeof(bytes)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool bDisabled = c.dwType != REG_NONE;
        if (bDisabled)
        {
            HKEY hKey = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0, KEY_SET_VALUE,
                                                     nullptr, &hKey, nullptr));
            EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(hKey, "DisableAnalytics", 0, c.dwType,
                                                    static_cast<const BYTE*>(c.pData), c.dwSize));
            RegCloseKey(hKey);
            // With no id stored, an id found after the run can only have been made during it.
            DeleteMachineValue(kMakerKey, "ClientGuid");
        }
        else
        {
            DeleteMachineValue(kMakerKey, "DisableAnalytics");
            // A known id lets the program's own requests be told from others in the record.
            SetMachineText(kMakerKey, "ClientGuid", clientId, true);
        }
        // Removes the requests of the case before, so that a match below belongs to this run.
        DeleteFileA(record.c_str());
        std::string sessionsBefore;
        ReadMachineRaw(kMakerKey, "SessionCount", sessionsBefore);
        Process settings;
        ASSERT_TRUE(settings.Start(scr, "/c"));
        HWND hDialog = settings.WaitForWindow("#32770");
        ASSERT_NE(hDialog, nullptr);
        if (!bDisabled)
        {
            // Cancel must wait until the screen view has arrived, as it is the first thing to be
            // proved; the end of the session is looked for after the exit.
            EXPECT_TRUE(WaitFor(kPatience, [&] {
                const std::string text = ReadWholeFile(record);
                return text.find("cid=" + clientId) != std::string::npos &&
                       text.find("dl=Vellumar") != std::string::npos && text.find("Settings") != std::string::npos;
            })) << ReadWholeFile(record);
        }
        PostMessageA(hDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(settings.WaitForExit(), 0);
        // The program waits for its last hit before it ends.
        const std::string text = ReadWholeFile(record);
        if (bDisabled)
        {
            // Without an id no hit can be sent; other programs on this
            // machine may post to the collector meanwhile.
            std::string stored;
            EXPECT_FALSE(ReadMachineRaw(kMakerKey, "ClientGuid", stored)) << "no client id may be made: " << stored;
            EXPECT_TRUE(ReadMachineRaw(kMakerKey, "SessionCount", stored));
            // Compared with the count read just before the start and not with a fixed number,
            // since the enabled case has already raised it.
            EXPECT_EQ(sessionsBefore, stored) << "no session may be counted";
        }
        else
        {
            EXPECT_NE(text.find("sct=7"), std::string::npos) << text;
            EXPECT_NE(text.find("en=end"), std::string::npos) << "the client ends with the program: " << text;
            EXPECT_NE(text.find("upn.screen_count=1"), std::string::npos) << text;
        }
    }
    // Takes away the last opt-out and puts back the id that the disabled cases removed.
    DeleteMachineValue(kMakerKey, "DisableAnalytics");
    SetMachineText(kMakerKey, "ClientGuid", clientId, true);
}

// Run by SettingsTwoMonitorsTest.sh on a display of two screens.
TEST(SettingsDialogTwoMonitors, ListsBothMonitorsAndStoresTheChoice)
{
    if (GetSystemMetrics(SM_CMONITORS) < 2)
        GTEST_SKIP() << "needs two monitors (SettingsTwoMonitorsTest.sh)";
    // Without the fixture this test has to clear the settings and switch off the reports itself,
    // and undo both at the end.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
    SetMachineText("Software\\Corvanta", "DisableAnalytics", "1", true);
    Process settings;
    ASSERT_TRUE(settings.Start(FromBuildPath(VELLUMAR_SETTINGS_SCR), "/c"));
    HWND hDialog = settings.WaitForWindow("#32770");
    ASSERT_NE(hDialog, nullptr);
    Dialog dialog(hDialog);
    const std::vector<std::string> monitors = dialog.Entries(kMonitors);
    for (size_t i = 0; i < monitors.size(); ++i)
        std::printf("monitor entry %u: %s (data %ld)\n", static_cast<unsigned>(i), monitors[i].c_str(),
                    static_cast<long>(dialog.ItemData(kMonitors, static_cast<int>(i))));
    ASSERT_GE(monitors.size(), 2u);
    EXPECT_TRUE(dialog.Enabled(kMonitors));
    EXPECT_EQ(dialog.ItemData(kMonitors, 0), 0);
    EXPECT_EQ(dialog.ItemData(kMonitors, 1), 1);
    // Four entries mean that the display offers multi-monitor mode: two single monitors, then one
    // group entry for each as master. With two entries there is no such mode, and the checks below
    // follow the other branch.
    const bool bGroup = monitors.size() == 4;
    if (bGroup)
    {
        EXPECT_EQ(monitors[2], "Multi-monitor: " + monitors[0] + " master");
        EXPECT_EQ(monitors[3], "Multi-monitor: " + monitors[1] + " master");
        // The item data, not the position, tells the entries apart: monitor 1 alone is 1, and
        // monitor 1 as master of the group is 1001.
        EXPECT_EQ(dialog.ItemData(kMonitors, 3), 1001);
    }
    // Multi-monitor mode is on by default: its entry for monitor 0 is
    // selected, and blank screens on the others do not apply.
    EXPECT_EQ(dialog.Selection(kMonitors), bGroup ? 2 : 0);
    EXPECT_EQ(dialog.Enabled(kBlackScreens), !bGroup);
    dialog.Choose(kMonitors, 1);
    EXPECT_TRUE(dialog.Enabled(kBlackScreens));
    // Monitor 1's own mode.
    dialog.Click(kUseDesktop);
    // Read after monitor 1 was chosen, because the mode list belongs to the selected monitor.
    const std::vector<std::string> modes = dialog.Entries(kVideoModes);
    ASSERT_GE(modes.size(), 1u);
    dialog.Choose(kVideoModes, static_cast<int>(modes.size()) - 1);
    if (bGroup)
    {
        // The group entry with monitor 1 as master: CurMonitor stays 1 as for the single entry,
        // but the multi-monitor mode is switched on again. The mode chosen before must survive
        // this change.
        dialog.Choose(kMonitors, 3);
        EXPECT_FALSE(dialog.Enabled(kBlackScreens));
    }
    dialog.Press(IDOK);
    EXPECT_EQ(settings.WaitForExit(), 0);
    EXPECT_EQ(Stored("CurMonitor"), "2: 1");
    EXPECT_EQ(Stored("EnableMultiMonitorMode"), bGroup ? "2: 1" : "2: 0");
    // Monitor 1 has its values under names ending in 1, while monitor 0 uses the plain names, so
    // the choice made here must not touch "ModeWidth".
    EXPECT_EQ(Stored("UseDesktopRes1"), "2: 0");
    const std::string mode = modes.back();
    EXPECT_EQ(Stored("ModeWidth1"), "2: " + mode.substr(0, mode.find(' ')));
    EXPECT_EQ(Stored("ModeHeight1"), "2: " + mode.substr(mode.rfind(' ') + 1));
    EXPECT_EQ(Stored("ModeWidth"), "2: 1024") << "monitor 0's mode stays";
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
    DeleteMachineValue("Software\\Corvanta", "DisableAnalytics");
}
