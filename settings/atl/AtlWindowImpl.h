// Stands in for ATL's CWindowImpl: a window class of our own whose messages go
// to the object's ProcessWindowMessage, the rest to DefWindowProc. The object
// is found through the window's user data (set at WM_NCCREATE) instead of
// ATL's thunk. T gives GetWndClassName (the registered class name) and the
// class style through GetWndClassStyle.
#pragma once

#include "atl/AtlMessageMap.h"
#include "atl/AtlWindow.h"

template <class T>
class CWindowImpl : public CWindow, public CMessageMap
{
public:
    // Redraw on size changes, double clicks, the window colour, the arrow.
    static UINT GetWndClassStyle() { return CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS; }

    HWND Create(HWND hWndParent, const RECT& rect, const char* pszName, DWORD dwStyle, DWORD dwExStyle = 0,
                UINT_PTR nId = 0)
    {
        HINSTANCE hInstance = GetModuleHandleA(nullptr);
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        if (!GetClassInfoExA(hInstance, T::GetWndClassName(), &windowClass))
        {
            windowClass.cbSize = sizeof(windowClass);
            windowClass.style = T::GetWndClassStyle();
            windowClass.lpfnWndProc = &CWindowImpl::WindowProc;
            windowClass.hInstance = hInstance;
            windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
            windowClass.lpszClassName = T::GetWndClassName();
            if (!RegisterClassExA(&windowClass))
                return nullptr;
        }
        return CreateWindowExA(dwExStyle, T::GetWndClassName(), pszName, dwStyle, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, hWndParent,
                               reinterpret_cast<HMENU>(nId), hInstance, static_cast<T*>(this));
    }

    // Called after the last message (WM_NCDESTROY), the handle already gone.
    virtual void OnFinalMessage(HWND) {}

    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        T* pThis = nullptr;
        if (message == WM_NCCREATE)
        {
            pThis = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            pThis->m_hWnd = hWnd;
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
        }
        else
        {
            pThis = reinterpret_cast<T*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        }
        if (!pThis)
            return DefWindowProcA(hWnd, message, wParam, lParam);

        LRESULT lResult = 0;
        if (!pThis->ProcessWindowMessage(hWnd, message, wParam, lParam, lResult, 0))
            lResult = DefWindowProcA(hWnd, message, wParam, lParam);
        if (message == WM_NCDESTROY)
        {
            SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
            pThis->m_hWnd = nullptr;
            pThis->OnFinalMessage(hWnd);
        }
        return lResult;
    }
};
