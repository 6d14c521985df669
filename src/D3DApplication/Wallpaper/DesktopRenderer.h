// Where the wallpaper frame goes when the player cannot draw behind the
// desktop icons itself: a surface shown over the desktop wherever the desktop
// background shows through.
#pragma once

#include <windows.h>

class DesktopRenderer
{
public:
    virtual ~DesktopRenderer() = default;

    // One frame of D3DFMT_X8R8G8B8 pixels of the creation size; rows lie
    // pitch bytes apart.
    virtual HRESULT UpdateFrame(const void* pPixels, int pitch) = 0;
    // Shows the surface wherever the desktop has the given colour.
    virtual HRESULT ShowOverlay(COLORREF colorKey) = 0;
    virtual bool IsInitialized() const = 0;
    // Set when the pixels already went through the YUV pixel shader.
    virtual void SetFastConversion(bool bFast) = 0;
};
