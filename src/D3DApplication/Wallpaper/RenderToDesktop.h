// The desktop side of the overlay wallpaper: the renderer that shows the
// frames and the user's desktop settings that the overlay replaces while it
// runs.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

#include "D3DApplication/Wallpaper/DesktopRenderer.h"
#include "D3DApplication/Wallpaper/DesktopWallpaperBackup.h"

// The desktop colour the overlay is keyed on: red 16, green 0, blue 16, the
// same value read as COLORREF or as an X8R8G8B8 pixel.
const COLORREF kOverlayColorKey = 0x00100010;

// "Background.bmp" in the program's folder: a picture in the colour key.
std::string GetOverlayWallpaperPath();

class RenderToDesktop
{
public:
    RenderToDesktop();
    explicit RenderToDesktop(const std::string& overlayWallpaperPath);

    // Starts the DirectDraw overlay of the given size. On failure the
    // renderer is dropped and the desktop state stays inactive.
    HRESULT StartOverlayRenderer(DWORD dwWidth, DWORD dwHeight);
    // Makes a renderer the one in use and the desktop state active.
    void Activate(std::unique_ptr<DesktopRenderer> pRenderer);

    void SaveDesktopSettings() { m_Backup.Save(); }
    void ApplyOverlayWallpaper() { m_Backup.ApplyOverlayWallpaper(); }
    // Shows the overlay keyed on kOverlayColorKey and paints the desktop
    // background in that colour.
    HRESULT ShowWithColorKey();
    HRESULT RestoreDesktopSettings() { return m_Backup.Restore(); }

    bool IsActive() const { return m_bActive; }
    DesktopRenderer* GetRenderer() const { return m_pRenderer; }
    const DesktopWallpaperBackup& GetBackup() const { return m_Backup; }

private:
    bool m_bActive;
    DesktopRenderer* m_pRenderer;
    std::unique_ptr<DesktopRenderer> m_pOverlayRenderer;
    DesktopWallpaperBackup m_Backup;
};
