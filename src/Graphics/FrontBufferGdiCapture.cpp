/*
 * Checks a captured picture for blackness and, as the other way to get one, copies a monitor's
 * pixels from the screen into a surface. The copy goes through a memory bitmap: GDI fills the
 * bitmap, then the processor moves its rows into the locked surface. Both functions lock the
 * surface they are given, so it must be lockable and not already locked.
 */
#include "Graphics/FrontBufferGdiCapture.h"

#include <cstring>

// A missing or unreadable surface counts as black. Pixels are read as 32-bit values and the scan
// stops at the first coloured one.
bool IsSurfaceBlack(IDirect3DSurface9* pSurface)
{
    D3DSURFACE_DESC desc;
    if (!pSurface || FAILED(pSurface->GetDesc(&desc)))
        return true;
    D3DLOCKED_RECT locked;
    if (FAILED(pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return true;
    bool bBlack = true;
    for (UINT y = 0; y < desc.Height && bBlack; ++y)
    {
        const DWORD* pRow = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x)
        {
            // The mask drops alpha: 0xFF000000 is black, 0xFF000001 is not.
            if (pRow[x] & 0x00FFFFFF)
            {
                bBlack = false;
                break;
            }
        }
    }
    pSurface->UnlockRect();
    return bBlack;
}

HRESULT CaptureAdapterScreenWithGdi(IDirect3D9* pD3D, UINT nAdapter, IDirect3DSurface9* pSurface)
{
    D3DSURFACE_DESC desc;
    if (!pSurface || FAILED(pSurface->GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;

    // The monitor's place on the virtual screen; the primary one at 0, 0.
    POINT origin = {0, 0};
    // Without a monitor the origin stays 0, 0. A monitor placed right of a 1920-pixel-wide primary
    // one has left = 1920.
    HMONITOR hMonitor = pD3D ? pD3D->GetAdapterMonitor(nAdapter) : nullptr;
    MONITORINFO monitorInfo = {};
    monitorInfo.cbSize = sizeof(monitorInfo);
    if (hMonitor && GetMonitorInfoA(hMonitor, &monitorInfo))
    {
        origin.x = monitorInfo.rcMonitor.left;
        origin.y = monitorInfo.rcMonitor.top;
    }

    const int width = static_cast<int>(desc.Width);
    const int height = static_cast<int>(desc.Height);
    BITMAPINFO bitmapInfo = {};
    bitmapInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo.bmiHeader.biWidth = width;
    bitmapInfo.bmiHeader.biHeight = -height; // top-down rows, as in the surface
    bitmapInfo.bmiHeader.biPlanes = 1;
    bitmapInfo.bmiHeader.biBitCount = 32;
    bitmapInfo.bmiHeader.biCompression = BI_RGB;

    HDC hScreen = GetDC(nullptr);
    if (!hScreen)
        return E_FAIL;
    HDC hMemory = CreateCompatibleDC(hScreen);
    void* pPixels = nullptr;
    HBITMAP hBitmap = hMemory ? CreateDIBSection(hScreen, &bitmapInfo, DIB_RGB_COLORS, &pPixels, nullptr, 0) : nullptr;
    // Stays the result when the bitmap or the blit fails; after that the lock decides.
    HRESULT hr = E_FAIL;
    if (hBitmap && pPixels)
    {
        HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
        if (BitBlt(hMemory, 0, 0, width, height, hScreen, origin.x, origin.y, SRCCOPY | CAPTUREBLT))
        {
            // GDI may batch its drawing, so the blit must be finished before the pixels are read
            // directly.
            GdiFlush();
            D3DLOCKED_RECT locked;
            hr = pSurface->LockRect(&locked, nullptr, 0);
            if (SUCCEEDED(hr))
            {
                // A 32-bit DIB is B, G, R, unused: the surface's layout but
                // for the alpha byte.
                for (int y = 0; y < height; ++y)
                {
                    // Rows of a 32-bit DIB have no padding, so width steps suffice; the surface's
                    // rows may be padded and need the pitch.
                    const DWORD* pSource = static_cast<const DWORD*>(pPixels) + y * width;
                    DWORD* pTarget = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
                    for (int x = 0; x < width; ++x)
                        pTarget[x] = pSource[x] | 0xFF000000;
                }
                pSurface->UnlockRect();
            }
        }
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(hMemory, hOld);
    }
    if (hBitmap)
        DeleteObject(hBitmap);
    if (hMemory)
        DeleteDC(hMemory);
    ReleaseDC(nullptr, hScreen);
    return hr;
}
