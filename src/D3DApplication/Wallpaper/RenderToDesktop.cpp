/*
 * Ties the overlay's renderer to the desktop settings it replaces. StartOverlayRenderer creates
 * the renderer and passes it to Activate, which sets the active flag that ShowWithColorKey
 * requires. The backup object gets the overlay picture's path at construction, before anything is
 * shown.
 */
#include "D3DApplication/Wallpaper/RenderToDesktop.h"

#include "D3DApplication/Wallpaper/OverlayRenderer.h"

namespace
{
const char kOverlayWallpaperFile[] = "Background.bmp";
}

std::string GetOverlayWallpaperPath()
{
    char modulePath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    std::string folder = modulePath;
    // The backslash stays with the folder: "C:\Apps\Player.exe" gives "C:\Apps\Background.bmp".
    // Without one the bare file name is returned.
    const size_t slash = folder.find_last_of('\\');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    return folder + kOverlayWallpaperFile;
}

RenderToDesktop::RenderToDesktop() : RenderToDesktop(GetOverlayWallpaperPath()) {}

RenderToDesktop::RenderToDesktop(const std::string& overlayWallpaperPath)
    : m_bActive(false), m_pRenderer(nullptr), m_Backup(overlayWallpaperPath)
{
}

HRESULT RenderToDesktop::StartOverlayRenderer(DWORD dwWidth, DWORD dwHeight)
{
    // Cleared first, so that after a failed start ShowWithColorKey refuses to run.
    m_bActive = false;
    std::unique_ptr<OverlayRenderer> pOverlay(new OverlayRenderer());
    HRESULT hr = pOverlay->InitDirectDraw(dwWidth, dwHeight);
    // Tried once, the background colour is ours to put back whatever happened.
    m_Backup.SetManageBackgroundColor(true);
    if (FAILED(hr))
        return hr;
    Activate(std::move(pOverlay));
    return hr;
}

void RenderToDesktop::Activate(std::unique_ptr<DesktopRenderer> pRenderer)
{
    m_pOverlayRenderer = std::move(pRenderer);
    // Borrowed from m_pOverlayRenderer, which owns the object; the two have to change together.
    m_pRenderer = m_pOverlayRenderer.get();
    m_bActive = m_pRenderer != nullptr;
    m_Backup.SetManageBackgroundColor(true);
}

HRESULT RenderToDesktop::ShowWithColorKey()
{
    if (m_pRenderer == nullptr || !m_bActive)
        return E_FAIL;
    HRESULT hr = m_pRenderer->ShowOverlay(kOverlayColorKey);
    // The background is painted only once the overlay shows.
    if (SUCCEEDED(hr) && m_Backup.ManagesBackgroundColor())
        hr = m_Backup.SetBackgroundColorKey(kOverlayColorKey);
    return hr;
}
