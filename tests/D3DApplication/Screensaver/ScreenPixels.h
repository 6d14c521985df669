// Pixels of a picture the player wrote (a JPEG screenshot) or of the screen
// itself, as 32-bit 0xAARRGGBB values, for checks of what was drawn where.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

// Turns a JPEG file or the screen into an array of colours that a test can look up by position.
// LoadJpegPixels and CaptureScreen each obtain a GDI bitmap and hand it to ReadBitmapPixels, which
// copies it out. A failed open, decode or copy comes back as an empty Pixels, so check Empty()
// before calling At.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    bool Empty() const { return argb.empty(); }
    // No bounds check: x must be in 0..width-1 and y in 0..height-1. With a width of 800, At(5, 2)
    // reads element 1605.
    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
    static int Red(uint32_t c) { return (c >> 16) & 0xFF; }
    static int Green(uint32_t c) { return (c >> 8) & 0xFF; }
    static int Blue(uint32_t c) { return c & 0xFF; }

    // Whether some pixel of the rectangle passes the test.
    template <class Test>
    bool AnyIn(int left, int top, int right, int bottom, Test test) const
    {
        // Right and bottom are exclusive. The rectangle is cut to the picture, so one lying wholly
        // outside it gives false.
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(width, right); ++x)
                if (test(At(x, y)))
                    return true;
        return false;
    }
};

// The bitmap's pixels, top row first.
inline Pixels ReadBitmapPixels(HBITMAP hBitmap, int width, int height)
{
    Pixels pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height asks GDI for rows from the top down; with a positive one row 0 would be
    // the bottom of the picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.argb.resize(static_cast<size_t>(width) * height);
    HDC hDC = GetDC(nullptr);
    const int nLines = GetDIBits(hDC, hBitmap, 0, height, pixels.argb.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, hDC);
    // A partial copy counts as a failure, and the size is filled in only after this check.
    if (nLines != height)
        return Pixels();
    pixels.width = width;
    pixels.height = height;
    return pixels;
}

// A JPEG file through the system's picture loader.
inline Pixels LoadJpegPixels(const std::string& path)
{
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return Pixels();
    const DWORD dwSize = GetFileSize(hFile, nullptr);
    HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, dwSize);
    DWORD dwRead = 0;
    ReadFile(hFile, GlobalLock(hMemory), dwSize, &dwRead, nullptr);
    GlobalUnlock(hMemory);
    CloseHandle(hFile);

    Pixels pixels;
    IStream* pStream = nullptr;
    // TRUE makes the stream own the memory, so its Release frees it; only the failure branch has
    // to free it by hand.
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
            // The bitmap belongs to the picture, so its pixels are copied out before the picture
            // is released.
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

// What the screen shows now.
inline Pixels CaptureScreen()
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HDC hScreen = GetDC(nullptr);
    HDC hMemory = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, width, height);
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    BitBlt(hMemory, 0, 0, width, height, hScreen, 0, 0, SRCCOPY);
    // GetDIBits requires a bitmap that is not selected into a device context, so it is taken out
    // before the read.
    SelectObject(hMemory, hOld);
    Pixels pixels = ReadBitmapPixels(hBitmap, width, height);
    DeleteObject(hBitmap);
    DeleteDC(hMemory);
    ReleaseDC(nullptr, hScreen);
    return pixels;
}
