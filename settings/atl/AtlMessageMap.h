// Stands in for ATL's message maps: a class lists, as a table, which member
// handles which message, which command (control id and notification code)
// and which WM_NOTIFY, and ProcessWindowMessage walks the table. Handlers
// have ATL's shapes and set bHandled to FALSE to pass a message on.
#pragma once

#include <cstddef>

#include <windows.h>

class CMessageMap
{
public:
    virtual ~CMessageMap() {}
    // True when the map handled the message; lResult is then its result.
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapId = 0) = 0;
};

// Matches every control id or notification code.
const UINT kAnyId = 0xFFFFFFFFu;

template <class T>
struct MessageMapEntry
{
    typedef LRESULT (T::*MessageHandler)(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    typedef LRESULT (T::*CommandHandler)(WORD wNotifyCode, WORD wId, HWND hWndCtl, BOOL& bHandled);
    typedef LRESULT (T::*NotifyHandler)(int nIdCtrl, LPNMHDR pnmh, BOOL& bHandled);

    UINT message;      // WM_COMMAND and WM_NOTIFY for the two other kinds
    UINT nId;          // control id, or kAnyId
    UINT nCode;        // notification code, or kAnyId
    MessageHandler pfnMessage;
    CommandHandler pfnCommand;
    NotifyHandler pfnNotify;
};

template <class T>
MessageMapEntry<T> OnMessage(UINT message, typename MessageMapEntry<T>::MessageHandler pfn)
{
    return {message, kAnyId, kAnyId, pfn, nullptr, nullptr};
}

// A command from one control (any code, e.g. a button's BN_CLICKED) or, with
// a code, that notification only.
template <class T>
MessageMapEntry<T> OnCommand(UINT nId, UINT nCode, typename MessageMapEntry<T>::CommandHandler pfn)
{
    return {WM_COMMAND, nId, nCode, nullptr, pfn, nullptr};
}

template <class T>
MessageMapEntry<T> OnNotify(UINT nId, UINT nCode, typename MessageMapEntry<T>::NotifyHandler pfn)
{
    return {WM_NOTIFY, nId, nCode, nullptr, nullptr, pfn};
}

// Calls the first handler that matches and does not pass the message on.
template <class T, size_t N>
BOOL DispatchMessageMap(T* pThis, const MessageMapEntry<T> (&entries)[N], UINT message, WPARAM wParam,
                        LPARAM lParam, LRESULT& lResult)
{
    for (const MessageMapEntry<T>& entry : entries)
    {
        if (entry.message != message)
            continue;
        BOOL bHandled = TRUE;
        if (entry.pfnMessage)
        {
            lResult = (pThis->*entry.pfnMessage)(message, wParam, lParam, bHandled);
        }
        else if (entry.pfnCommand)
        {
            const UINT nId = LOWORD(wParam);
            const UINT nCode = HIWORD(wParam);
            if ((entry.nId != kAnyId && entry.nId != nId) || (entry.nCode != kAnyId && entry.nCode != nCode))
                continue;
            lResult = (pThis->*entry.pfnCommand)(static_cast<WORD>(nCode), static_cast<WORD>(nId),
                                                 reinterpret_cast<HWND>(lParam), bHandled);
        }
        else if (entry.pfnNotify)
        {
            const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
            if (!pHeader || (entry.nId != kAnyId && entry.nId != pHeader->idFrom) ||
                (entry.nCode != kAnyId && entry.nCode != pHeader->code))
                continue;
            lResult = (pThis->*entry.pfnNotify)(static_cast<int>(pHeader->idFrom), reinterpret_cast<LPNMHDR>(lParam),
                                                bHandled);
        }
        if (bHandled)
            return TRUE;
    }
    return FALSE;
}
