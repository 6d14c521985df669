// The preview: a child window that covers the small rectangle Windows shows
// in its screensaver settings, with our still picture stretched over it.
#pragma once

#include <ole2.h>
#include <olectl.h>

#include "atl/AtlWindowImpl.h"
#include "atl/WtlAppModule.h"

class CPreviewWnd : public CWindowImpl<CPreviewWnd>
{
public:
    // The picture: resource "JPEGFILE" 150 of the program's own file.
    static const int kPictureResourceId = 150;

    CPreviewWnd();
    ~CPreviewWnd() override;

    static const char* GetWndClassName() { return "VellumarPreview"; }

    BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapId = 0) override;

    // Reads the picture from the module's resources; false (no picture, the
    // window shows its background) when any step fails.
    bool LoadPicture(HMODULE hModule);
    bool HasPicture() const { return m_pPicture != nullptr; }
    // The picture stretched over the rectangle, upright; nothing without one.
    void DrawPicture(HDC hDC, const RECT& rect) const;

    // Ends the window (and so the loop) when the parent goes: a host process
    // that exits without destroying its windows sends the child nothing.
    void WatchParent(HWND hParent);

private:
    LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    static void CALLBACK CheckParent(HWND hWnd, UINT message, UINT_PTR nTimerId, DWORD dwTime);

    IPicture* m_pPicture;
    OLE_XSIZE_HIMETRIC m_nPictureWidth;
    OLE_YSIZE_HIMETRIC m_nPictureHeight;
    HWND m_hWatchedParent;
    UINT_PTR m_nWatchTimer;
};

// The preview mode: the window on the parent, the picture, the message loop
// until the window is destroyed. Returns at once when the window cannot be
// made.
void RunPreview(CAppModule& module, CPreviewWnd& preview, HWND hParent);
