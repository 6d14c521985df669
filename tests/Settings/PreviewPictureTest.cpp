// The preview picture: loaded from the program's "JPEGFILE" 150 resource,
// stretched over any rectangle and drawn upright (the night sky above, the
// black ground below, the moon on the right). Drawn into a memory bitmap:
// in the real preview rectangle nothing drawn shows under Wine.
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "PreviewWindow.h"

namespace
{
struct Pixel
{
    int r, g, b;
    int Brightness() const { return r + g + b; }
};

// Draws the picture into a 32-bit bitmap of the size and returns its pixels,
// top row first.
std::vector<Pixel> DrawAt(const CPreviewWnd& preview, int nWidth, int nHeight)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = -nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC hDC = CreateCompatibleDC(nullptr);
    HBITMAP hBitmap = CreateDIBSection(hDC, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    RECT fill = {0, 0, nWidth, nHeight};
    FillRect(hDC, &fill, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    preview.DrawPicture(hDC, fill);
    GdiFlush();
    std::vector<Pixel> pixels;
    const BYTE* p = static_cast<const BYTE*>(pBits);
    for (int i = 0; i < nWidth * nHeight; ++i)
        pixels.push_back({p[i * 4 + 2], p[i * 4 + 1], p[i * 4]});
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
    return pixels;
}

Pixel Average(const std::vector<Pixel>& pixels, int nWidth, int nLeft, int nTop, int nRight, int nBottom)
{
    Pixel sum = {0, 0, 0};
    int nCount = 0;
    for (int y = nTop; y < nBottom; ++y)
    {
        for (int x = nLeft; x < nRight; ++x)
        {
            const Pixel& p = pixels[y * nWidth + x];
            sum.r += p.r;
            sum.g += p.g;
            sum.b += p.b;
            ++nCount;
        }
    }
    return {sum.r / nCount, sum.g / nCount, sum.b / nCount};
}
} // namespace

TEST(PreviewPicture, CoversAnyRectangleUpright)
{
    static bool s_bComStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    (void)s_bComStarted;
    CPreviewWnd preview;
    ASSERT_TRUE(preview.LoadPicture(GetModuleHandleA(nullptr)));

    // The Windows preview rectangle, and a wide and a tall one.
    const SIZE sizes[] = {{152, 112}, {400, 100}, {60, 200}};
    for (const SIZE& size : sizes)
    {
        const int w = size.cx;
        const int h = size.cy;
        std::vector<Pixel> pixels = DrawAt(preview, w, h);
        // Nothing of the white background is left in the corners.
        for (const Pixel& corner : {pixels[0], pixels[w - 1], pixels[(h - 1) * w], pixels[h * w - 1]})
            EXPECT_LT(corner.Brightness(), 600) << w << " x " << h;
        // Upright: a blue night sky at the top, the black ground at the bottom.
        const Pixel top = Average(pixels, w, 0, 0, w, h / 8);
        const Pixel bottom = Average(pixels, w, 0, h - h / 16 - 1, w, h);
        EXPECT_GT(top.b, top.r) << w << " x " << h;
        EXPECT_GT(top.Brightness(), bottom.Brightness() + 30) << w << " x " << h;
        // The moon is the brightest thing, in the right half.
        int nBrightest = 0;
        for (int i = 1; i < w * h; ++i)
        {
            if (pixels[i].Brightness() > pixels[nBrightest].Brightness())
                nBrightest = i;
        }
        EXPECT_GT(nBrightest % w, w / 2) << w << " x " << h;
        EXPECT_GT(pixels[nBrightest].Brightness(), 600) << w << " x " << h;
    }
}

TEST(PreviewPicture, WithoutTheResourceThereIsNoPicture)
{
    CPreviewWnd preview;
    // A module that has no "JPEGFILE" resource.
    EXPECT_FALSE(preview.LoadPicture(GetModuleHandleA("kernel32.dll")));
    EXPECT_FALSE(preview.HasPicture());
    std::vector<Pixel> pixels = DrawAt(preview, 8, 8);
    EXPECT_EQ(pixels[0].Brightness(), 3 * 255); // the background stays
}
