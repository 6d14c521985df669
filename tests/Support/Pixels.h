// Pixels read back for checks of what was drawn where, as 32-bit 0xAARRGGBB
// values, top row first: from a render target of a real device (the front
// buffer reads black under Wine, so never from there), from a picture the
// player wrote (a JPEG screenshot) or from the screen itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d9.h>

struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;

    bool Empty() const { return argb.empty(); }
    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
    static int Red(uint32_t c) { return (c >> 16) & 0xFF; }
    static int Green(uint32_t c) { return (c >> 8) & 0xFF; }
    static int Blue(uint32_t c) { return c & 0xFF; }

    // Whether some pixel of the rectangle passes the test.
    template <class Test>
    bool AnyIn(int left, int top, int right, int bottom, Test test) const
    {
        for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(width, right); ++x)
                if (test(At(x, y)))
                    return true;
        return false;
    }
};

// A render target of 32-bit pixels, through GetRenderTargetData; empty when
// any step fails.
Pixels ReadRenderTarget(IDirect3DDevice9* pDevice, IDirect3DSurface9* pTarget);
Pixels ReadBackBuffer(IDirect3DDevice9* pDevice);

// The bitmap's pixels.
Pixels ReadBitmapPixels(HBITMAP hBitmap, int width, int height);

// A JPEG file through the system's picture loader.
Pixels LoadJpegPixels(const std::string& path);

// What the screen shows now.
Pixels CaptureScreen();
