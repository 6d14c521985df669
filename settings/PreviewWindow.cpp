// The picture is a JPEG in the program's resources, loaded through OLE
// picture loading from a memory stream. OLE pictures count their size in
// HIMETRIC with y running upwards, so the source rectangle starts at the
// picture's height and runs up by minus its height to draw it upright.
#include "PreviewWindow.h"

#include <cstring>

#include "atl/WtlAppModule.h"

namespace
{

const char kPictureResourceType[] = "JPEGFILE";
const UINT kParentCheckMilliseconds = 250;

// The one preview of the process, for the thread timer that watches its parent.
CPreviewWnd* s_pWatchingPreview = nullptr;

} // namespace

CPreviewWnd::CPreviewWnd()
    : m_pPicture(nullptr), m_nPictureWidth(0), m_nPictureHeight(0), m_hWatchedParent(nullptr), m_nWatchTimer(0)
{
}

CPreviewWnd::~CPreviewWnd()
{
    if (m_nWatchTimer)
        KillTimer(nullptr, m_nWatchTimer);
    if (s_pWatchingPreview == this)
        s_pWatchingPreview = nullptr;
    if (m_pPicture)
        m_pPicture->Release();
}

BOOL CPreviewWnd::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& lResult, DWORD)
{
    static const MessageMapEntry<CPreviewWnd> kMessageMap[] = {
        OnMessage<CPreviewWnd>(WM_PAINT, &CPreviewWnd::OnPaint),
        OnMessage<CPreviewWnd>(WM_DESTROY, &CPreviewWnd::OnDestroy),
    };
    return DispatchMessageMap(this, kMessageMap, message, wParam, lParam, lResult);
}

bool CPreviewWnd::LoadPicture(HMODULE hModule)
{
    HRSRC hResource = FindResourceA(hModule, MAKEINTRESOURCEA(kPictureResourceId), kPictureResourceType);
    if (!hResource)
        return false;
    const DWORD dwSize = SizeofResource(hModule, hResource);
    HGLOBAL hResourceData = LoadResource(hModule, hResource);
    const void* pResourceData = hResourceData ? LockResource(hResourceData) : nullptr;
    if (!pResourceData || dwSize == 0)
        return false;

    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE, dwSize);
    if (!hBlock)
        return false;
    void* pBlock = GlobalLock(hBlock);
    if (!pBlock)
    {
        GlobalFree(hBlock);
        return false;
    }
    memcpy(pBlock, pResourceData, dwSize);
    GlobalUnlock(hBlock);

    // The stream owns the block from here on.
    IStream* pStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(hBlock, TRUE, &pStream)))
    {
        GlobalFree(hBlock);
        return false;
    }
    IPicture* pPicture = nullptr;
    HRESULT hr = OleLoadPicture(pStream, static_cast<LONG>(dwSize), FALSE, IID_IPicture,
                                reinterpret_cast<void**>(&pPicture));
    pStream->Release();
    if (FAILED(hr) || !pPicture)
        return false;
    if (m_pPicture)
        m_pPicture->Release();
    m_pPicture = pPicture;
    m_pPicture->get_Width(&m_nPictureWidth);
    m_pPicture->get_Height(&m_nPictureHeight);
    return true;
}

void CPreviewWnd::DrawPicture(HDC hDC, const RECT& rect) const
{
    if (!m_pPicture)
        return;
    m_pPicture->Render(hDC, 0, 0, rect.right - rect.left, rect.bottom - rect.top, 0, m_nPictureHeight,
                       m_nPictureWidth, -m_nPictureHeight, nullptr);
}

void CPreviewWnd::WatchParent(HWND hParent)
{
    m_hWatchedParent = hParent;
    s_pWatchingPreview = this;
    if (!m_nWatchTimer)
        m_nWatchTimer = SetTimer(nullptr, 0, kParentCheckMilliseconds, &CPreviewWnd::CheckParent);
}

void CALLBACK CPreviewWnd::CheckParent(HWND, UINT, UINT_PTR, DWORD)
{
    CPreviewWnd* pThis = s_pWatchingPreview;
    if (!pThis || ::IsWindow(pThis->m_hWatchedParent))
        return;
    KillTimer(nullptr, pThis->m_nWatchTimer);
    pThis->m_nWatchTimer = 0;
    // Our window may have gone with its parent, without a WM_DESTROY.
    if (pThis->IsWindow())
        pThis->DestroyWindow();
    else
        PostQuitMessage(0);
}

LRESULT CPreviewWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC hDC = BeginPaint(m_hWnd, &paint);
    RECT rect;
    GetClientRect(&rect);
    DrawPicture(hDC, rect);
    EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CPreviewWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    PostQuitMessage(0);
    return 0;
}

void RunPreview(CAppModule& module, CPreviewWnd& preview, HWND hParent)
{
    CMessageLoop loop;
    module.AddMessageLoop(&loop);
    RECT rect = {};
    GetClientRect(hParent, &rect);
    AdjustWindowRect(&rect, WS_CHILD | WS_VISIBLE, FALSE);
    if (!preview.Create(hParent, rect, "", WS_CHILD | WS_VISIBLE))
    {
        module.RemoveMessageLoop();
        return;
    }
    preview.LoadPicture(GetModuleHandleA(nullptr));
    preview.WatchParent(hParent);
    preview.ShowWindow(SW_SHOW);
    loop.Run();
    module.RemoveMessageLoop();
}
