// Stands in for ATL's CWindow: a window handle with the few calls our dialogs
// and the preview make on it. Plain Win32, 8-bit texts.
#pragma once

#include <string>

#include <windows.h>

// Borrows a handle and never owns it: there is no destructor, so copies can share one window and
// it stays open when they go.
class CWindow
{
public:
    explicit CWindow(HWND hWnd = nullptr) : m_hWnd(hWnd) {}

    operator HWND() const { return m_hWnd; }
    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Detach()
    {
        HWND hWnd = m_hWnd;
        m_hWnd = nullptr;
        return hWnd;
    }

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    // m_hWnd is not reset here; for windows run by CDialogImpl or CWindowImpl, their procedures
    // clear it at WM_NCDESTROY.
    BOOL DestroyWindow()
    {
        return ::DestroyWindow(m_hWnd);
    }
    BOOL ShowWindow(int nCmdShow) const { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL EnableWindow(BOOL bEnable = TRUE) const { return ::EnableWindow(m_hWnd, bEnable); }
    HWND GetDlgItem(int nId) const { return ::GetDlgItem(m_hWnd, nId); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    BOOL GetClientRect(RECT* pRect) const { return ::GetClientRect(m_hWnd, pRect); }
    BOOL GetWindowRect(RECT* pRect) const { return ::GetWindowRect(m_hWnd, pRect); }
    BOOL Invalidate(BOOL bErase = TRUE) const { return ::InvalidateRect(m_hWnd, nullptr, bErase); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    // Returns before the message is handled, so anything lParam points to must outlive the call.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL SetWindowText(const char* pszText) const { return ::SetWindowTextA(m_hWnd, pszText); }
    std::string GetWindowText() const
    {
        int nLength = ::GetWindowTextLengthA(m_hWnd);
        // The extra character holds the terminating zero: a text of 5 gets a buffer of 6, and the
        // resize cuts it back to the 5 copied. An empty text or a failed call copies 0 and gives
        // an empty string.
        std::string text(static_cast<size_t>(nLength) + 1, '\0');
        text.resize(static_cast<size_t>(::GetWindowTextA(m_hWnd, &text[0], nLength + 1)));
        return text;
    }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon = TRUE) const
    {
        // WM_SETICON answers with the icon set before, which is handed back to the caller and not
        // destroyed here.
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                   reinterpret_cast<LPARAM>(hIcon)));
    }

    HWND m_hWnd;
};
