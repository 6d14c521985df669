// The wallpaper on systems without desktop composition: each frame goes into a
// DirectDraw overlay in a YUV format, shown over the whole primary surface
// and keyed on a desktop colour, so that it appears only where the desktop
// background would be.
#pragma once

#include <windows.h>
#include <ddraw.h>

#include "D3DApplication/Wallpaper/DesktopRenderer.h"
#include "D3DApplication/Wallpaper/YuvPacking.h"

class OverlayRenderer : public DesktopRenderer
{
public:
    OverlayRenderer();
    ~OverlayRenderer() override;

    HRESULT InitDirectDraw(DWORD dwWidth, DWORD dwHeight);

    HRESULT UpdateFrame(const void* pPixels, int pitch) override;
    HRESULT ShowOverlay(COLORREF colorKey) override;
    bool IsInitialized() const override { return m_bInitialized; }
    void SetFastConversion(bool bFast) override { m_bFastConversion = bFast; }

    // The byte order of the overlay format in use.
    YuvLayout GetLayout() const { return m_Layout; }

    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

private:
    HRESULT CreateOverlaySurface();
    // Restores lost surfaces; true when one was restored.
    HRESULT RestoreLostSurfaces(bool& bRestored);
    void Release();

    bool m_bInitialized;
    bool m_bFastConversion;
    DWORD m_dwWidth;
    DWORD m_dwHeight;
    DDCAPS m_OverlayCaps;
    DDPIXELFORMAT m_PixelFormat;
    YuvLayout m_Layout;
    HMODULE m_hDirectDraw;
    IDirectDraw7* m_pDirectDraw;
    IDirectDrawSurface7* m_pPrimary;
    IDirectDrawSurface7* m_pOverlay;
    IDirectDrawSurface7* m_pOverlayBack;
    COLORREF m_ShownColorKey;
};
