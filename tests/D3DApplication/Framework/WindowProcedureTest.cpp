// The base window procedure: what a full-screen window refuses, what the
// wallpaper window behind the icons answers, which input counts as user
// activity, and the power broadcasts.
#include <gtest/gtest.h>

#include "TestApplication.h"

namespace
{
// Calls the application's MsgProc directly, without a message loop, and checks the returned value
// together with the state fields the message changed. Each test gets a new application and hidden
// window from SetUp, sets the mode flags it needs and only then sends messages. Flags, countdowns
// and counters therefore start afresh in each test, while the thread's message queue is shared
// between them.
class WindowProcedureTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test sends messages with a null
    // window.
    void SetUp() override { ASSERT_NE(nullptr, m_App.CreateTestWindow()); }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return m_App.MsgProc(m_App.m_hWnd, message, wParam, lParam);
    }

    TestApplication m_App;
};

// One row of a message table. It has no lParam, so Send passes 0 for it.
struct MessageCase
{
    const char* name;
    UINT message;
    WPARAM wParam;
    LRESULT expected;
};
} // namespace

TEST_F(WindowProcedureTest, FullScreenWindowCannotBeMovedOrSized)
{
    const MessageCase cases[] = {
        {"hit test", WM_NCHITTEST, 0, HTCLIENT},
        {"size", WM_SYSCOMMAND, SC_SIZE, 1},
        {"move", WM_SYSCOMMAND, SC_MOVE, 1},
        {"menu key", WM_SYSCOMMAND, SC_KEYMENU, 1},
    };
    m_App.m_bWindowed = FALSE;
    for (const MessageCase& c : cases)
        EXPECT_EQ(c.expected, Send(c.message, c.wParam)) << c.name;

    // A window in a window run keeps the default behaviour.
    m_App.m_bWindowed = TRUE;
    // Both calls get the same point, so the default procedure's own answer serves as the expected
    // value.
    EXPECT_EQ(DefWindowProcA(m_App.m_hWnd, WM_NCHITTEST, 0, 0), Send(WM_NCHITTEST));
}

TEST_F(WindowProcedureTest, CursorIsHiddenOverAFullScreenRun)
{
    m_App.m_bWindowed = FALSE;
    m_App.m_bActive = TRUE;
    m_App.m_bReady = TRUE;
    // A visible cursor is set first, so the null cursor below must come from the handler.
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    EXPECT_EQ(TRUE, Send(WM_SETCURSOR));
    EXPECT_EQ(nullptr, GetCursor());
}

TEST_F(WindowProcedureTest, WindowBehindTheIconsNeverTakesFocusOrComesToTheFront)
{
    const MessageCase cases[] = {
        {"activate", WM_ACTIVATE, WA_ACTIVE, 0},
        {"focus", WM_SETFOCUS, 0, 0},
        {"non-client activate", WM_NCACTIVATE, TRUE, 0},
        {"paint", WM_PAINT, 0, 0},
        {"erase", WM_ERASEBKGND, 0, 1},
        {"mouse activate", WM_MOUSEACTIVATE, 0, MA_NOACTIVATE},
        {"hit test", WM_NCHITTEST, 0, HTTRANSPARENT},
    };
    m_App.m_bBehindIcons = 1;
    for (const MessageCase& c : cases)
        EXPECT_EQ(c.expected, Send(c.message, c.wParam)) << c.name;

    // The flags start with one bit set, to show that the handler adds its two bits and keeps what
    // was there.
    WINDOWPOS position = {};
    position.flags = SWP_NOSIZE;
    EXPECT_EQ(0, Send(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position)));
    EXPECT_EQ(static_cast<UINT>(SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE), position.flags);
}

TEST_F(WindowProcedureTest, OnlyRealInputIsUserActivity)
{
    // The two timeouts differ, so each countdown must be reloaded from its own: 600 and 1200.
    m_App.m_nMonitorPowerOffTimeout = 600;
    m_App.m_nIdleSuspendTimeout = 1200;
    struct Step
    {
        const char* name;
        UINT message;
        LPARAM lParam;
        bool expectedActivity;
    };
    // The first move only records the position; a move to the same place is none.
    const Step steps[] = {
        {"first move", WM_MOUSEMOVE, MAKELPARAM(10, 10), false},
        {"same place", WM_MOUSEMOVE, MAKELPARAM(10, 10), false},
        {"real move", WM_MOUSEMOVE, MAKELPARAM(11, 10), true},
        {"same again", WM_MOUSEMOVE, MAKELPARAM(11, 10), false},
        {"key", WM_KEYDOWN, 0, true},
        {"left button", WM_LBUTTONDOWN, 0, true},
        {"right button", WM_RBUTTONDOWN, 0, true},
        {"middle button", WM_MBUTTONDOWN, 0, true},
        {"key up", WM_KEYUP, 0, false},
    };
    // The order of the steps matters, because each mouse move is judged against the position left
    // by the one before.
    for (const Step& step : steps)
    {
        // Both countdowns go back to 5 before each step, so activity in one step cannot hide a
        // missing reload in the next.
        m_App.m_fMonitorPowerOffCountdown = 5.0f;
        m_App.m_fSuspendCountdown = 5.0f;
        Send(step.message, 0, step.lParam);
        EXPECT_FLOAT_EQ(step.expectedActivity ? 600.0f : 5.0f, m_App.m_fMonitorPowerOffCountdown) << step.name;
        EXPECT_FLOAT_EQ(step.expectedActivity ? 1200.0f : 5.0f, m_App.m_fSuspendCountdown) << step.name;
    }
}

TEST_F(WindowProcedureTest, InputWhileTheMonitorIsOffSwitchesRenderingOnOnce)
{
    m_App.m_bMonitorOff = TRUE;
    m_App.m_bActive = FALSE;
    LogMark mark;
    Send(WM_KEYDOWN, VK_SPACE);
    Send(WM_KEYDOWN, VK_SPACE);
    EXPECT_TRUE(m_App.m_bActive);
    EXPECT_FALSE(m_App.m_bMonitorOff);
    const std::string log = mark.Since();
    EXPECT_NE(std::string::npos, log.find("PM: monitor power on\n"));
    // The first and last occurrence being the same means the line was logged once. The check above
    // is needed as well, since two failed searches would also compare equal.
    EXPECT_EQ(log.find("PM: monitor power on\n"), log.rfind("PM: monitor power on\n"));
}

TEST_F(WindowProcedureTest, PowerBroadcastsAndMonitorPowerCommand)
{
    EXPECT_EQ(TRUE, Send(WM_POWERBROADCAST, 0 /* query suspend */));
    EXPECT_EQ(TRUE, Send(WM_POWERBROADCAST, 7 /* resume from suspend */));
    // One resume after two broadcasts shows that the suspend query did not call the hook.
    EXPECT_EQ(1, m_App.m_nResumes);

    LogMark mark;
    m_App.m_fMonitorPowerOffCountdown = 100.0f;
    // With SC_MONITORPOWER, an lParam of 2 means the display is being shut off. The countdown must
    // drop from 100 to -1.
    Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    EXPECT_FLOAT_EQ(-1.0f, m_App.m_fMonitorPowerOffCountdown);
    EXPECT_NE(std::string::npos, mark.Since().find("SC_MONITORPOWER received.\n"));
}

TEST_F(WindowProcedureTest, CloseDestroysTheWindowAndQuits)
{
    // The handle is copied first, so the check after the close does not depend on what the
    // application's field holds by then.
    HWND hWnd = m_App.m_hWnd;
    EXPECT_EQ(0, Send(WM_CLOSE));
    EXPECT_FALSE(IsWindow(hWnd));
    MSG msg;
    // Removing WM_QUIT also keeps it from reaching a later test on the same thread.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}
