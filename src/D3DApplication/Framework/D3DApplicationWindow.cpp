// The window procedure of every "Direct3D Window": a trampoline to the
// application object, and the base handling of activation, cursor, system
// commands, user activity, power broadcasts and closing.
#include "D3DApplication/Framework/D3DApplication.h"

#include "Graphics/DXUtil.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
// {02731015-4510-4526-99E6-E5A17EBD1AEA}
const GUID kMonitorPowerOnSetting = {0x02731015, 0x4510, 0x4526, {0x99, 0xE6, 0xE5, 0xA1, 0x7E, 0xBD, 0x1A, 0xEA}};

const WPARAM kPowerQuerySuspend = 0x0000;      // PBT_APMQUERYSUSPEND
const WPARAM kPowerResumeSuspend = 0x0007;     // PBT_APMRESUMESUSPEND
const WPARAM kPowerSettingChange = 0x8013;     // PBT_POWERSETTINGCHANGE

// Windows sends mouse moves with unchanged coordinates when windows appear:
// only a real move is user activity. The first move of a run only sets it.
bool g_bMousePositionKnown = false;
LPARAM g_LastMousePosition = 0;

// A null handle means there is no event to signal, so callers need not check first.
void SetIfOpen(HANDLE hEvent)
{
    if (hEvent != nullptr)
        SetEvent(hEvent);
}
} // namespace

LRESULT CALLBACK D3DWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // With no application object set, messages get Windows' default handling.
    if (g_pApplication != nullptr)
        return g_pApplication->MsgProc(hWnd, uMsg, wParam, lParam);
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT CD3DApplication::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A window behind the icons takes a separate path, so none of the cases below apply to it: its
    // input does not count as user activity, and power broadcasts get the default handling.
    if (m_bBehindIcons)
        return BehindIconsMsgProc(hWnd, uMsg, wParam, lParam);

    switch (uMsg)
    {
    case WM_SETCURSOR:
        if (m_bActive && m_bReady && !m_bWindowed)
        {
            if (!m_bWallpaperMode && !m_bShowCursorWhenFullscreen)
                SetCursor(nullptr);
            // TRUE ends the processing here; DefWindowProcA would put the window class's cursor
            // back.
            return TRUE;
        }
        break;

    case WM_NCHITTEST:
        // Fullscreen, every point counts as client area, so no border or caption can be grabbed.
        if (!m_bWindowed)
            return HTCLIENT;
        break;

    case WM_SYSCOMMAND:
        switch (wParam)
        {
        case SC_SIZE:
        case SC_MOVE:
        case SC_KEYMENU:
            // Passed on, these commands would start Windows' own modal move, size or menu loop,
            // which holds up Run's loop and its frames until it ends.
            if (!m_bWindowed)
                return 1;
            break;
        case SC_MONITORPOWER:
            LogPrintf(&g_Log, "SC_MONITORPOWER received.\n");
            // Only the countdown changes here; the command still goes on to DefWindowProcA, which
            // carries it out.
            m_fMonitorPowerOffCountdown = -1.0f;
            break;
        default:
            break;
        }
        break;

    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        UserActivity();
        break;

    case WM_MOUSEMOVE:
        // lParam packs both client coordinates, y in the high word: (100, 50) arrives as
        // 0x00320064. If that is the first move, it is only stored; the same value again is
        // ignored; 0x00320065, one pixel to the right, calls UserActivity.
        if (!g_bMousePositionKnown)
        {
            g_bMousePositionKnown = true;
            g_LastMousePosition = lParam;
        }
        else if (lParam != g_LastMousePosition)
        {
            g_LastMousePosition = lParam;
            UserActivity();
        }
        if (m_bActive && m_bReady && m_pd3dDevice != nullptr)
        {
            POINT cursor;
            GetCursorPos(&cursor);
            ScreenToClient(hWnd, &cursor);
        }
        break;

    case WM_POWERBROADCAST:
        if (wParam == kPowerQuerySuspend)
            return TRUE;
        if (wParam == kPowerResumeSuspend)
        {
            OnResumeFromSuspend();
            return TRUE;
        }
        if (wParam == kPowerSettingChange && lParam != 0)
        {
            const POWERBROADCAST_SETTING* pSetting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
            // The length is checked before the data bytes are read as a DWORD.
            if (IsEqualGUID(pSetting->PowerSetting, kMonitorPowerOnSetting) && pSetting->DataLength >= sizeof(DWORD))
            {
                DWORD dwState = *reinterpret_cast<const DWORD*>(pSetting->Data);
                // Testing m_bMonitorOn as well makes a repeated report do nothing, so the timers
                // are stopped and started once per change. Values other than 0 and 1 change
                // nothing.
                if (dwState == 0 && m_bMonitorOn)
                {
                    LogPrintf(&g_Log, "PBT_POWERSETTINGCHANGE received: Monitor Off\n");
                    m_bMonitorOn = 0;
                    DXUtil::Timer(DXUtil::TIMER_STOP);
                    m_pTimer->Pause();
                    // While this is FALSE, Run draws nothing and sleeps 100 ms a turn, still
                    // handling messages, so the report that the monitor is on again gets through.
                    m_bActive = FALSE;
                    OnMonitorPowerChange(false);
                }
                else if (dwState == 1 && !m_bMonitorOn)
                {
                    LogPrintf(&g_Log, "PBT_POWERSETTINGCHANGE received: Monitor On\n");
                    m_bMonitorOn = 1;
                    DXUtil::Timer(DXUtil::TIMER_START);
                    m_pTimer->Resume();
                    m_bActive = TRUE;
                    OnMonitorPowerChange(true);
                }
            }
        }
        break;

    case WM_CLOSE:
        CloseSequence(hWnd);
        // Not passed on, since DefWindowProcA would answer WM_CLOSE by destroying the window a
        // second time.
        return 0;

    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// The wallpaper window behind the desktop icons must never take focus, paint
// through Windows or come to the front.
LRESULT CD3DApplication::BehindIconsMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_NCACTIVATE:
        return 0;
    case WM_PAINT:
        // An area left invalid would bring WM_PAINT back without end, and Run, which draws only
        // when no message waits, would never reach a frame.
        ValidateRect(hWnd, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_WINDOWPOSCHANGING:
        // The request is edited in place: moves and sizes go through, while the z-order and
        // activation stay as they are.
        if (lParam != 0)
            reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER | SWP_NOACTIVATE;
        return 0;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_CLOSE:
        CloseSequence(hWnd);
        return 0;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

void CD3DApplication::UserActivity()
{
    // Both countdowns start again from their full timeouts, whether or not the monitor is off.
    m_fSuspendCountdown = static_cast<float>(m_nIdleSuspendTimeout);
    m_fMonitorPowerOffCountdown = static_cast<float>(m_nMonitorPowerOffTimeout);
    // This flag is separate from m_bMonitorOn, which follows the power broadcasts. While it is
    // set, Run sleeps an extra 500 ms each turn.
    if (m_bMonitorOff)
    {
        LogPrintf(&g_Log, "PM: monitor power on\n");
        m_bActive = TRUE;
        m_bMonitorOff = FALSE;
        // SendMessageA returns only once the window has handled the message, so that is done
        // before the timers resume.
        SendMessageA(m_hWnd, WM_USER, 0, 0);
        DXUtil::Timer(DXUtil::TIMER_START);
        m_pTimer->Resume();
        SetIfOpen(m_hMonitorPowerTimerStartEvent);
    }
    else
    {
        SetIfOpen(m_hMonitorPowerTimerRestartEvent);
    }
}

void CD3DApplication::CloseSequence(HWND hWnd)
{
    // The 3D environment goes first, while the window it draws to still exists.
    Cleanup3DEnvironment();
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    DestroyWindow(hWnd);
    if (hWnd == m_hWnd)
        m_hWnd = nullptr;
    // Closing any window that gets here ends the program's loop: Run leaves on WM_QUIT and returns
    // this 0, while RunTestMode returns 1 if it meets the message.
    PostQuitMessage(0);
}
