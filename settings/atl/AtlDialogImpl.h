// Stands in for ATL's CDialogImpl: a modal dialog on the template T::IDD of
// the program's own resources, its messages going to ProcessWindowMessage.
// The object is found through DWLP_USER (set at WM_INITDIALOG) instead of
// ATL's thunk.
#pragma once

#include "atl/AtlMessageMap.h"
#include "atl/AtlWindow.h"

template <class T>
class CDialogImpl : public CWindow, public CMessageMap
{
public:
    // The dialog's result (EndDialog), or -1 when it could not be created.
    INT_PTR DoModal(HWND hWndOwner = ::GetActiveWindow(), LPARAM dwInitParam = 0)
    {
        m_dwInitParam = dwInitParam;
        return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(T::IDD), hWndOwner,
                               &CDialogImpl::DialogProc, reinterpret_cast<LPARAM>(static_cast<T*>(this)));
    }

    BOOL EndDialog(int nRetCode) { return ::EndDialog(m_hWnd, nRetCode); }

    virtual void OnFinalMessage(HWND) {}

protected:
    LPARAM m_dwInitParam = 0;

private:
    // Messages whose result is the dialog procedure's own return value rather
    // than DWLP_MSGRESULT.
    static bool ReturnsDirectly(UINT message)
    {
        switch (message)
        {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return true;
        default:
            return false;
        }
    }

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        T* pThis = nullptr;
        if (message == WM_INITDIALOG)
        {
            pThis = reinterpret_cast<T*>(lParam);
            pThis->m_hWnd = hWnd;
            SetWindowLongPtrA(hWnd, DWLP_USER, lParam);
            lParam = pThis->m_dwInitParam;
        }
        else
        {
            pThis = reinterpret_cast<T*>(GetWindowLongPtrA(hWnd, DWLP_USER));
        }
        if (!pThis)
            return FALSE;

        LRESULT lResult = 0;
        BOOL bHandled = pThis->ProcessWindowMessage(hWnd, message, wParam, lParam, lResult, 0);
        if (message == WM_NCDESTROY)
        {
            SetWindowLongPtrA(hWnd, DWLP_USER, 0);
            pThis->m_hWnd = nullptr;
            pThis->OnFinalMessage(hWnd);
        }
        if (!bHandled)
            return FALSE;
        if (ReturnsDirectly(message))
            return static_cast<INT_PTR>(lResult);
        SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lResult);
        return TRUE;
    }
};
