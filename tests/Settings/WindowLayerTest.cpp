// Our stand-in for the ATL/WTL window classes: message-map tables route
// messages, commands and notifications by id and code, pass on what a handler
// declines, and a modal dialog on a template gets its init value, its
// controls and its result.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "atl/AtlDialogImpl.h"
#include "atl/WtlControls.h"

namespace
{
// The template with this id has to hold controls numbered 301 to 304, because OnInitDialog looks
// them up by these ids.
const int kTestDialogId = 300;
const int kCheckId = 301;
const int kComboId = 302;
const int kTrackId = 303;
const int kListId = 304;

// Each handler logs its call, and those that accept a message return a number of their own from 11
// to 15. A test can so tell which handlers ran, in what order, and whose result reached the
// caller.
class Recorder
{
public:
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        m_Calls.push_back("size " + std::to_string(wParam));
        return 11;
    }
    LRESULT OnDeclinedTimer(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_Calls.push_back("declined timer");
        // Tells the dispatcher to go on to the next entry. The other handlers leave bHandled
        // alone, so they count on it being TRUE when they are called, even after an earlier
        // handler has declined.
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_Calls.push_back("timer");
        return 12;
    }
    LRESULT OnButton(WORD wCode, WORD wId, HWND, BOOL&)
    {
        // Logs the id before the code, the reverse of the parameter order: IDOK with BN_CLICKED
        // gives "button 1 0".
        m_Calls.push_back("button " + std::to_string(wId) + " " + std::to_string(wCode));
        return 13;
    }
    LRESULT OnComboChange(WORD, WORD wId, HWND, BOOL&)
    {
        m_Calls.push_back("combo change " + std::to_string(wId));
        return 14;
    }
    LRESULT OnListChanged(int nId, LPNMHDR, BOOL&)
    {
        m_Calls.push_back("list changed " + std::to_string(nId));
        return 15;
    }

    // Returns what the dispatcher reports, TRUE when an entry took the message, with that
    // handler's return value in lResult.
    BOOL Process(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
    {
        // The order of the two WM_TIMER entries matters: the declining one must come first, or it
        // would never be called. kAnyId in the code's place lets IDOK through with any code, while
        // the combo box entry takes only CBN_SELCHANGE.
        static const MessageMapEntry<Recorder> kMap[] = {
            OnMessage<Recorder>(WM_SIZE, &Recorder::OnSize),
            OnMessage<Recorder>(WM_TIMER, &Recorder::OnDeclinedTimer),
            OnMessage<Recorder>(WM_TIMER, &Recorder::OnTimer),
            OnCommand<Recorder>(IDOK, kAnyId, &Recorder::OnButton),
            OnCommand<Recorder>(kComboId, CBN_SELCHANGE, &Recorder::OnComboChange),
            OnNotify<Recorder>(kListId, LVN_ITEMCHANGED, &Recorder::OnListChanged),
        };
        return DispatchMessageMap(this, kMap, message, wParam, lParam, lResult);
    }

    std::vector<std::string> m_Calls;
};

// Does all its work in OnInitDialog, storing what the controls report, and then closes itself
// through a posted command. The results stay in the members, so the test can check them after
// DoModal has returned.
class TestDialog : public CDialogImpl<TestDialog>
{
public:
    // A compile-time constant under the name by which the ATL dialog base finds the template.
    enum
    {
        IDD = kTestDialogId
    };

    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD = 0) override
    {
        static const MessageMapEntry<TestDialog> kMap[] = {
            OnMessage<TestDialog>(WM_INITDIALOG, &TestDialog::OnInitDialog),
            OnCommand<TestDialog>(IDCANCEL, kAnyId, &TestDialog::OnCancel),
        };
        return DispatchMessageMap(this, kMap, message, wParam, lParam, lResult);
    }

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        m_InitParam = lParam;
        CButton check(GetDlgItem(kCheckId));
        check.SetCheck(BST_CHECKED);
        m_nCheck = check.GetCheck();
        CComboBox combo(GetDlgItem(kComboId));
        combo.AddString("first");
        int nSecond = combo.AddString("second");
        // Uses the index AddString returned, not a fixed 1, so it stays right if the combo box
        // sorts its entries. The 77 is then read back through the current selection, which tests
        // both calls.
        combo.SetItemData(nSecond, 77);
        combo.SetCurSel(nSecond);
        m_nComboData = static_cast<int>(combo.GetItemData(combo.GetCurSel()));
        CTrackBarCtrl track(GetDlgItem(kTrackId));
        // The range has to come before the position: a track bar starts with 0 to 100 and would
        // cut 150 down to 100.
        track.SetRange(0, 200);
        track.SetPos(150);
        m_nTrackPos = track.GetPos();
        CListViewCtrl list(GetDlgItem(kListId));
        list.InsertColumn(0, "File", 100);
        list.InsertItem(0, "b.ogg");
        // Inserted at row 0 as well, so it pushes "b.ogg" down to row 1, the row read next.
        list.InsertItem(0, "a.ogg");
        m_strListRow = list.GetItemText(1);
        m_nListCount = list.GetItemCount();
        // Posted, not sent, so that the command is handled only after this handler has returned.
        // It closes the dialog without a user.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
        return TRUE;
    }
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        // 42 becomes the result of DoModal and cannot be mistaken for IDCANCEL, which is 2.
        EndDialog(42);
        return 0;
    }

    LPARAM m_InitParam = 0;
    // The results start at -1, a value the test does not expect, so a step that did not run shows
    // up as a failure.
    int m_nCheck = -1;
    int m_nComboData = -1;
    int m_nTrackPos = -1;
    int m_nListCount = -1;
    std::string m_strListRow;
};
} // namespace

TEST(WindowLayer, MessageMapRoutesByMessageIdAndCode)
{
    Recorder recorder;
    LRESULT lResult = 0;
    EXPECT_TRUE(recorder.Process(WM_SIZE, 3, 0, lResult));
    EXPECT_EQ(lResult, 11);
    // A declining handler passes the message on to the next entry.
    EXPECT_TRUE(recorder.Process(WM_TIMER, 0, 0, lResult));
    // The result must be the second handler's 12, not the 0 of the handler that declined.
    EXPECT_EQ(lResult, 12);
    EXPECT_TRUE(recorder.Process(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, lResult));
    EXPECT_TRUE(recorder.Process(WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELCHANGE), 0, lResult));
    EXPECT_EQ(lResult, 14);
    // Another code of the combo box, another control, another notification: not handled.
    EXPECT_FALSE(recorder.Process(WM_COMMAND, MAKEWPARAM(kComboId, CBN_DROPDOWN), 0, lResult));
    EXPECT_FALSE(recorder.Process(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, lResult));
    NMHDR header = {nullptr, static_cast<UINT_PTR>(kListId), LVN_ITEMCHANGED};
    EXPECT_TRUE(recorder.Process(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&header), lResult));
    EXPECT_EQ(lResult, 15);
    // Only the code changes and the id stays, so the refusal shows that a notification must match
    // in both.
    header.code = LVN_ITEMCHANGING;
    EXPECT_FALSE(recorder.Process(WM_NOTIFY, kListId, reinterpret_cast<LPARAM>(&header), lResult));
    EXPECT_FALSE(recorder.Process(WM_PAINT, 0, 0, lResult));

    // The refused messages have no line here, so the comparison also proves that no handler ran
    // for them.
    const std::vector<std::string> expected = {"size 3", "declined timer", "timer", "button 1 0",
                                               "combo change 302", "list changed 304"};
    EXPECT_EQ(recorder.m_Calls, expected);
}

TEST(WindowLayer, ModalDialogRunsOnItsTemplate)
{
    // Registers the track bar and list view classes; without them the dialog's template could not
    // create these controls.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    TestDialog dialog;
    // 1234 reaches OnInitDialog as the lParam of WM_INITDIALOG, and 42 comes back from EndDialog.
    EXPECT_EQ(dialog.DoModal(nullptr, 1234), 42);
    EXPECT_EQ(dialog.m_InitParam, 1234);
    EXPECT_EQ(dialog.m_nCheck, BST_CHECKED);
    EXPECT_EQ(dialog.m_nComboData, 77);
    EXPECT_EQ(dialog.m_nTrackPos, 150);
    EXPECT_EQ(dialog.m_nListCount, 2);
    EXPECT_EQ(dialog.m_strListRow, "b.ogg");
    // The handle must be cleared once the window is gone, so the object does not keep a dead one.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}
