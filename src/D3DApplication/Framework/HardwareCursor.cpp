/*
 * Turns a Windows cursor into the Direct3D device's cursor image. SetHardwareCursor takes the
 * cursor's bitmaps apart, reads mask and colour as 32-bit rows, lets ConvertCursorPixels merge
 * them into ARGB pixels, and hands these to the device on a temporary surface. The rows arrive
 * bottom-up while the surface is top-down, so the conversion also flips the image.
 */
#include "D3DApplication/Framework/HardwareCursor.h"

#include <vector>

namespace
{
// Reads a bitmap as bottom-up 32-bit rows.
bool ReadBitmapRows(HDC hdc, HBITMAP hBitmap, UINT width, UINT height, std::vector<DWORD>& rows)
{
    // A positive height asks GDI for bottom-up rows. At 32 bits a pixel the rows need no padding,
    // so width x height DWORDs hold the whole bitmap.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    rows.assign(static_cast<size_t>(width) * height, 0);
    return GetDIBits(hdc, hBitmap, 0, height, rows.data(), &info, DIB_RGB_COLORS) != 0;
}
} // namespace

// A mask pixel that is not black becomes fully transparent; a black one takes the colour with
// alpha forced to 255. Both inputs need width x height pixels.
void ConvertCursorPixels(const DWORD* pMaskRows, const DWORD* pColorRows, UINT width, UINT height,
                         DWORD* pSurfaceTopDown)
{
    for (UINT y = 0; y < height; ++y)
    {
        // With a height of 32, surface row 0 comes from source row 31.
        const UINT sourceRow = height - 1 - y;
        for (UINT x = 0; x < width; ++x)
        {
            const size_t source = static_cast<size_t>(sourceRow) * width + x;
            const bool bMasked = (pMaskRows[source] & 0x00FFFFFF) != 0;
            pSurfaceTopDown[static_cast<size_t>(y) * width + x] =
                bMasked ? 0 : (0xFF000000 | (pColorRows[source] & 0x00FFFFFF));
        }
    }
}

HRESULT SetHardwareCursor(IDirect3DDevice9* pDevice, HCURSOR hCursor)
{
    ICONINFO iconInfo = {};
    // GetIconInfo creates bitmaps that the caller must delete, so once it has succeeded the
    // function runs through to the cleanup at its end.
    if (pDevice == nullptr || hCursor == nullptr || !GetIconInfo(hCursor, &iconInfo))
        return E_FAIL;

    BITMAP maskBitmap = {};
    GetObjectA(iconInfo.hbmMask, sizeof(maskBitmap), &maskBitmap);
    const UINT width = static_cast<UINT>(maskBitmap.bmWidth);
    // A cursor without colour bitmap is monochrome: its mask holds the mask
    // above the image, each half the height.
    const bool bMonochrome = iconInfo.hbmColor == nullptr;
    // A monochrome 32 x 32 cursor has a 32 x 64 mask bitmap, halved here to 32.
    const UINT height = static_cast<UINT>(bMonochrome ? maskBitmap.bmHeight / 2 : maskBitmap.bmHeight);

    HRESULT hr = E_FAIL;
    IDirect3DSurface9* pSurface = nullptr;
    HDC hdc = GetDC(nullptr);
    std::vector<DWORD> maskRows;
    std::vector<DWORD> colorRows;
    bool bRead = false;
    if (bMonochrome)
    {
        std::vector<DWORD> bothRows;
        bRead = ReadBitmapRows(hdc, iconInfo.hbmMask, width, height * 2, bothRows);
        // Bottom-up: the image (second half) comes first in memory.
        colorRows.assign(bothRows.begin(), bothRows.begin() + static_cast<size_t>(width) * height);
        // The buffer has both halves' size even when the read failed, so the split stays in range,
        // and bRead then stops the rest.
        maskRows.assign(bothRows.begin() + static_cast<size_t>(width) * height, bothRows.end());
    }
    else
    {
        bRead = ReadBitmapRows(hdc, iconInfo.hbmMask, width, height, maskRows) &&
                ReadBitmapRows(hdc, iconInfo.hbmColor, width, height, colorRows);
    }

    if (bRead && width > 0 && height > 0)
    {
        hr = pDevice->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &pSurface, nullptr);
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(hr))
            hr = pSurface->LockRect(&locked, nullptr, 0);
        if (SUCCEEDED(hr))
        {
            std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
            ConvertCursorPixels(maskRows.data(), colorRows.data(), width, height, pixels.data());
            // Copied row by row because the surface's pitch may be larger than width x 4 bytes.
            for (UINT y = 0; y < height; ++y)
                memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                       &pixels[static_cast<size_t>(y) * width], width * sizeof(DWORD));
            pSurface->UnlockRect();
            hr = pDevice->SetCursorProperties(iconInfo.xHotspot, iconInfo.yHotspot, pSurface);
        }
    }

    if (pSurface != nullptr)
        pSurface->Release();
    // From here on the cleanup runs for success and failure alike, and hr keeps the result of the
    // last device step.
    ReleaseDC(nullptr, hdc);
    if (iconInfo.hbmMask != nullptr)
        DeleteObject(iconInfo.hbmMask);
    if (iconInfo.hbmColor != nullptr)
        DeleteObject(iconInfo.hbmColor);
    return hr;
}
