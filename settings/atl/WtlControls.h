// Stands in for WTL's control wrappers: check boxes, combo boxes, track bars
// and list views as window handles with their messages as calls.
#pragma once

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "atl/AtlWindow.h"

// Like the other wrappers below, it adds no data to CWindow, so one can be made from a control's
// handle wherever it is needed.
class CButton : public CWindow
{
public:
    explicit CButton(HWND hWnd = nullptr) : CWindow(hWnd) {}
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    // BM_SETCHECK sends no BN_CLICKED, so setting the box from code does not run its click
    // handler.
    void SetCheck(int nCheck) const { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
};

class CComboBox : public CWindow
{
public:
    explicit CComboBox(HWND hWnd = nullptr) : CWindow(hWnd) {}
    // Returns the new item's index, or a negative value on failure. A box that sorts may not put
    // the item last, so use this index for SetItemData.
    int AddString(const char* pszText) const
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText)));
    }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // CB_ERR (-1) when nothing is selected; check for it before passing the index to GetItemData.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int nIndex) const { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nIndex))); }
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
    }
    int SetItemData(int nIndex, DWORD_PTR dwData) const
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwData)));
    }
    void ResetContent() const { SendMessage(CB_RESETCONTENT); }
};

class CTrackBarCtrl : public CWindow
{
public:
    explicit CTrackBarCtrl(HWND hWnd = nullptr) : CWindow(hWnd) {}
    void SetRange(int nMin, int nMax, BOOL bRedraw = TRUE) const
    {
        // Two messages carry each limit as a full int, where TBM_SETRANGE would pack both into 16
        // bits each. The first does not redraw, so the bar is painted at most once, with both
        // limits in place.
        SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
        SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
    }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    // The control clamps a position outside its range, so call SetRange first: with a range of 0
    // to 10, 25 becomes 10.
    void SetPos(int nPos) const { SendMessage(TBM_SETPOS, TRUE, nPos); }
};

class CListViewCtrl : public CWindow
{
public:
    explicit CListViewCtrl(HWND hWnd = nullptr) : CWindow(hWnd) {}
    int InsertColumn(int nCol, const char* pszHeading, int nWidth) const
    {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // The structure also serves for reading, hence the non-const pointer; inserting only reads
        // the text.
        column.pszText = const_cast<char*>(pszHeading);
        column.cx = nWidth;
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol),
                                            reinterpret_cast<LPARAM>(&column)));
    }
    int InsertItem(int nItem, const char* pszText) const
    {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = nItem;
        item.pszText = const_cast<char*>(pszText);
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    std::string GetItemText(int nItem, int nSubItem = 0) const
    {
        // Holds 1040 bytes, so longer texts are cut to 1039 characters. The zero fill makes the
        // result an empty string when the message writes nothing.
        char szText[MAX_PATH * 4] = {};
        LVITEMA item = {};
        item.iSubItem = nSubItem;
        item.pszText = szText;
        item.cchTextMax = sizeof(szText);
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
        return szText;
    }
    // Later items move up by one: after deleting item 1, the old item 2 is item 1. Delete several
    // from the highest index down, or search again after each.
    BOOL DeleteItem(int nItem) const { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem))); }
    BOOL DeleteAllItems() const { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // The next item after nStart (-1: from the top) with the state flags.
    int GetNextItem(int nStart, UINT nFlags) const
    {
        // The search starts after nStart, so passing each result back in walks all matches until
        // -1 ends it.
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nStart), MAKELPARAM(nFlags, 0)));
    }
    // With several items selected this is the topmost one; -1 means none.
    int GetSelectedIndex() const { return GetNextItem(-1, LVNI_SELECTED); }
    DWORD SetExtendedListViewStyle(DWORD dwStyle) const
    {
        // A mask of 0 applies dwStyle as the whole set, so extended styles missing from it are
        // switched off. The result is the previous set.
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwStyle)));
    }
};
