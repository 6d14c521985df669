/*
 * Brings pictures from a Direct3D surface, a GDI bitmap, a JPEG file or the screen into one form:
 * 32-bit pixels, top row first, with no gaps between rows. The back buffer goes through
 * ReadRenderTarget, while the file and the screen are first turned into a bitmap for
 * ReadBitmapPixels. A failed Direct3D call, file open or bitmap read gives a Pixels as its
 * constructor leaves it, so callers should check the size first.
 */
#include "Support/Pixels.h"

#include <cstring>

#include <ole2.h>
#include <olectl.h>

Pixels ReadRenderTarget(IDirect3DDevice9* pDevice, IDirect3DSurface9* pTarget)
{
    Pixels pixels;
    D3DSURFACE_DESC desc = {};
    IDirect3DSurface9* pCopy = nullptr;
    // The copy is needed because a render target normally cannot be locked. GetRenderTargetData
    // demands a system-memory surface of the same size and format.
    if (pDevice == nullptr || pTarget == nullptr || FAILED(pTarget->GetDesc(&desc)) ||
        FAILED(pDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &pCopy,
                                                    nullptr)))
        return pixels;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(pDevice->GetRenderTargetData(pTarget, pCopy)) &&
        SUCCEEDED(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        // The size is set only once the copy is locked, so a failure before that leaves the result
        // as constructed.
        pixels.width = static_cast<int>(desc.Width);
        pixels.height = static_cast<int>(desc.Height);
        pixels.argb.resize(static_cast<size_t>(desc.Width) * desc.Height);
        // Copies row by row because Pitch may exceed the pixel bytes: a row 100 pixels wide has
        // 400 bytes, but the next may start later. The 4 bytes per pixel presume a 32-bit format.
        for (UINT y = 0; y < desc.Height; ++y)
            memcpy(&pixels.argb[static_cast<size_t>(y) * desc.Width],
                   static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
        pCopy->UnlockRect();
    }
    pCopy->Release();
    return pixels;
}

Pixels ReadBackBuffer(IDirect3DDevice9* pDevice)
{
    IDirect3DSurface9* pBackBuffer = nullptr;
    if (pDevice == nullptr || FAILED(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
        return Pixels();
    Pixels pixels = ReadRenderTarget(pDevice, pBackBuffer);
    // GetBackBuffer added a reference, and one left over would make a later device reset fail.
    pBackBuffer->Release();
    return pixels;
}

Pixels ReadBitmapPixels(HBITMAP hBitmap, int width, int height)
{
    Pixels pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first; a positive one would give the picture upside
    // down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.argb.resize(static_cast<size_t>(width) * height);
    HDC hDC = GetDC(nullptr);
    const int nLines = GetDIBits(hDC, hBitmap, 0, height, pixels.argb.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, hDC);
    // GetDIBits returns the number of rows it copied, so anything but the full height counts as
    // failure.
    if (nLines != height)
        return Pixels();
    pixels.width = width;
    pixels.height = height;
    return pixels;
}

Pixels LoadJpegPixels(const std::string& path)
{
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return Pixels();
    const DWORD dwSize = GetFileSize(hFile, nullptr);
    // CreateStreamOnHGlobal needs movable memory, which is why it is locked for the read and
    // unlocked afterwards.
    HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, dwSize);
    DWORD dwRead = 0;
    ReadFile(hFile, GlobalLock(hMemory), dwSize, &dwRead, nullptr);
    GlobalUnlock(hMemory);
    CloseHandle(hFile);

    Pixels pixels;
    IStream* pStream = nullptr;
    // TRUE hands the memory to the stream, which frees it on its last release. Only when no stream
    // was made is it freed here.
    if (SUCCEEDED(CreateStreamOnHGlobal(hMemory, TRUE, &pStream)))
    {
        IPicture* pPicture = nullptr;
        if (SUCCEEDED(OleLoadPicture(pStream, static_cast<LONG>(dwSize), FALSE, IID_IPicture,
                                     reinterpret_cast<void**>(&pPicture))))
        {
            OLE_HANDLE hHandle = 0;
            pPicture->get_Handle(&hHandle);
            BITMAP bitmap = {};
            HBITMAP hBitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(hHandle));
            GetObjectA(hBitmap, sizeof(bitmap), &bitmap);
            // The bitmap belongs to the picture, so its pixels must be read before the picture is
            // released.
            pixels = ReadBitmapPixels(hBitmap, bitmap.bmWidth, bitmap.bmHeight);
            pPicture->Release();
        }
        pStream->Release();
    }
    else
    {
        GlobalFree(hMemory);
    }
    return pixels;
}

Pixels CaptureScreen()
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HDC hScreen = GetDC(nullptr);
    HDC hMemory = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, width, height);
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    BitBlt(hMemory, 0, 0, width, height, hScreen, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back before the pixels are read.
    SelectObject(hMemory, hOld);
    Pixels pixels = ReadBitmapPixels(hBitmap, width, height);
    DeleteObject(hBitmap);
    DeleteDC(hMemory);
    ReleaseDC(nullptr, hScreen);
    return pixels;
}
