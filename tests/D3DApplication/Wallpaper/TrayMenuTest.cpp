// The tray menu: its items with their states, and the menu thread that shows
// it at the cursor and hands the chosen command to the application window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "D3DApplication/Wallpaper/TrayMenu.h"

namespace
{
// Puts a mark on each text that passes through the callback, so an item that skipped translation
// would read "Start" instead of "T:Start" and fail the comparison.
std::string Translated(const std::string& text) { return "T:" + text; }

// One menu item as read back from the menu handle, in a form that lets a whole menu be compared in
// a single expectation.
struct ItemView
{
    UINT id; // 0: separator
    std::string text;
    bool bGrey;
    bool bChecked;

    bool operator==(const ItemView& other) const
    {
        return id == other.id && text == other.text && bGrey == other.bGrey && bChecked == other.bChecked;
    }
};

// Lets GoogleTest print a failed comparison as readable items. It has to stay in the namespace of
// ItemView to be found.
std::ostream& operator<<(std::ostream& out, const ItemView& item)
{
    return out << item.id << " '" << item.text << "'" << (item.bGrey ? " grey" : "") << (item.bChecked ? " checked" : "");
}

// Goes through the menu by position, not by command id, because separators have no id of their own
// to ask for.
std::vector<ItemView> ReadMenu(HMENU hMenu)
{
    std::vector<ItemView> items;
    const int count = GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i)
    {
        // The state word answers three questions below: separator, grey (only when MF_GRAYED and
        // MF_DISABLED are both set) and checked.
        const UINT state = GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION);
        // Zeroed for each item, so a separator, which has no text, reads as the empty string that
        // the expected list holds.
        char text[128] = {};
        GetMenuStringA(hMenu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        const bool bSeparator = (state & MF_SEPARATOR) != 0;
        // Separators read as grey on some systems; only their place counts.
        items.push_back({bSeparator ? 0u : GetMenuItemID(hMenu, i), text,
                         !bSeparator && (state & (MF_GRAYED | MF_DISABLED)) == (MF_GRAYED | MF_DISABLED),
                         (state & MF_CHECKED) != 0});
    }
    return items;
}

TEST(TrayMenu, ItemsInOrderWithTheStateOfTheMoment)
{
    // The four flags of the state are running, sounds, music and autorun, in that order: {true,
    // false, true, false} greys Start and checks music alone.
    struct Case
    {
        const char* name;
        TrayMenuState state;
        bool bStartGrey, bStopGrey, bSoundsChecked, bMusicChecked, bAutorunChecked;
    };
    const Case cases[] = {
        {"running, everything on", {true, true, true, true}, true, false, true, true, true},
        {"stopped, everything off", {false, false, false, false}, false, true, false, false, false},
        {"running with music only", {true, false, true, false}, true, false, false, true, false},
        {"stopped with autorun", {false, false, false, true}, false, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HMENU hMenu = BuildTrayMenu(c.state, Translated);
        ASSERT_NE(hMenu, nullptr);
        const ItemView separator = {0, "", false, false};
        // The ids are written as plain numbers, so a renumbered command fails here as surely as a
        // moved or missing item.
        const std::vector<ItemView> expected = {
            {1002, "T:Start", c.bStartGrey, false},
            {1003, "T:Stop", c.bStopGrey, false},
            separator,
            {1007, "T:Restart", false, false},
            separator,
            {1008, "T:Enable sounds", false, c.bSoundsChecked},
            {1009, "T:Enable music", false, c.bMusicChecked},
            separator,
            {1004, "T:Settings...", false, false},
            separator,
            {1006, "T:Run at Windows startup", false, c.bAutorunChecked},
            separator,
            {1001, "T:Exit", false, false},
        };
        EXPECT_EQ(ReadMenu(hMenu), expected);
        // No window owns this menu, so it is not freed along with one and has to be destroyed
        // here.
        DestroyMenu(hMenu);
    }
}

// A window of this thread that receives the menu's command.
class CommandWindow
{
public:
    // Made anew for each case. From the second on, RegisterClassA fails because the class is still
    // registered, and the window is created from the existing class.
    CommandWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TrayMenuTestWindow";
        RegisterClassA(&windowClass);
        m_hWnd = CreateWindowA("TrayMenuTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        // The list is static and outlives the window, so a command left from the case before would
        // be taken for this one's.
        s_Commands.clear();
    }
    ~CommandWindow() { DestroyWindow(m_hWnd); }

    HWND Get() const { return m_hWnd; }

    // Pumps messages until a command came or the time is up.
    bool WaitForCommand(DWORD dwMilliseconds, WPARAM& wParam)
    {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32.
        const DWORD dwStart = GetTickCount();
        while (GetTickCount() - dwStart < dwMilliseconds)
        {
            MSG msg;
            // The posted command reaches Proc only through this dispatch, on the thread that
            // created the window.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (!s_Commands.empty())
            {
                wParam = s_Commands.front();
                return true;
            }
            Sleep(10);
        }
        return false;
    }

private:
    // A window procedure has no object to work on, which is why the commands are kept in a static
    // list.
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        if (uMsg == WM_COMMAND)
            s_Commands.push_back(wParam);
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }

    HWND m_hWnd;
    static std::vector<WPARAM> s_Commands;
};
std::vector<WPARAM> CommandWindow::s_Commands;

// Waits up to about three seconds (300 times 10 ms). The search by class finds any popup menu on
// the desktop, so an earlier one must be gone first.
HWND WaitForPopupMenu()
{
    for (int i = 0; i < 300; ++i)
    {
        HWND hMenu = FindWindowA("#32768", nullptr);
        if (hMenu != nullptr && IsWindowVisible(hMenu))
            return hMenu;
        Sleep(10);
    }
    return nullptr;
}

// Posts to the menu's own window, so the keys arrive at the thread that runs the menu. The two top
// bits in the key-up say that the key was down and is now released.
void PressKey(HWND hWnd, WPARAM key)
{
    PostMessageA(hWnd, WM_KEYDOWN, key, 0);
    PostMessageA(hWnd, WM_KEYUP, key, 0xC0000000);
}

TEST(TrayMenuThread, PostsTheChosenCommandOrZeroWhenDismissed)
{
    struct Case
    {
        const char* name;
        std::vector<WPARAM> keys;
        WORD expected;
    };
    // With nothing selected yet, Down lands on the first item and Up wraps to the last, hence 1002
    // and 1001. Escape still posts a command, with id 0.
    const Case cases[] = {
        // Stopped: the first item, "Start", can be chosen.
        {"first item", {VK_DOWN, VK_RETURN}, 1002},
        {"last item", {VK_UP, VK_RETURN}, 1001},
        {"dismissed", {VK_ESCAPE}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CommandWindow window;
        // The texts are translated here, on this thread, once each: the
        // menu's thread works on the copy alone.
        std::vector<DWORD> translatingThreads;
        std::unique_ptr<TrayMenuRequest> pRequest =
            MakeTrayMenuRequest(window.Get(), TrayMenuState{false, false, false, false},
                                [&translatingThreads](const std::string& text) {
                                    translatingThreads.push_back(GetCurrentThreadId());
                                    return text;
                                });
        // Without this check, a request that translated nothing would pass the next comparison, as
        // two empty lists are equal.
        ASSERT_FALSE(translatingThreads.empty());
        EXPECT_EQ(translatingThreads, std::vector<DWORD>(translatingThreads.size(), GetCurrentThreadId()));
        ASSERT_TRUE(StartTrayMenuThread(std::move(pRequest)));

        HWND hPopup = WaitForPopupMenu();
        ASSERT_NE(hPopup, nullptr);
        for (WPARAM key : c.keys)
        {
            PressKey(hPopup, key);
            // Gives the menu time to act on the selection before Return arrives.
            Sleep(50);
        }
        // Starts at a value that no case expects, least of all the 0 of a dismissed menu.
        WPARAM wParam = 0xFFFF;
        ASSERT_TRUE(window.WaitForCommand(3000, wParam));
        EXPECT_EQ(LOWORD(wParam), c.expected);
        EXPECT_EQ(HIWORD(wParam), 0);
        // Waits up to about a second for the popup to go; otherwise the next case could find this
        // menu and send its keys there.
        for (int i = 0; i < 100 && FindWindowA("#32768", nullptr) != nullptr && IsWindowVisible(FindWindowA("#32768", nullptr)); ++i)
            Sleep(10);
    }
}
} // namespace
