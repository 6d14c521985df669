/*
 * Shows frames through a DirectDraw flipping overlay. InitDirectDraw loads the library, creates
 * the primary surface and then an overlay with one back buffer in the first YUV format the card
 * accepts. After that, UpdateFrame converts each frame into the back buffer and flips it to the
 * front, while ShowOverlay makes the overlay visible and remembers the colour key. Surfaces can be
 * lost at any time, so UpdateFrame restores them first and shows the overlay again with that key.
 * InitDirectDraw must succeed before frames are accepted.
 */
#include "D3DApplication/Wallpaper/OverlayRenderer.h"

#include <cstring>

#include "Utils/Log.h"

namespace
{
// DirectDrawCreateEx is looked up at run time, so its signature and calling convention must match
// the DLL's export exactly.
typedef HRESULT(WINAPI* DirectDrawCreateExFn)(GUID*, LPVOID*, REFIID, IUnknown*);

// Formats tried for the overlay, best first.
const YuvLayout kOverlayLayouts[] = {YuvLayout::Uyvy, YuvLayout::Yuy2};

template <class T> void ReleaseInterface(T*& p)
{
    if (p != nullptr)
    {
        p->Release();
        p = nullptr;
    }
}

const char* TrueFalse(bool b) { return b ? "true" : "false"; }
} // namespace

OverlayRenderer::OverlayRenderer()
    : m_bInitialized(false), m_bFastConversion(false), m_dwWidth(0), m_dwHeight(0), m_OverlayCaps(), m_PixelFormat(),
      m_Layout(YuvLayout::Uyvy), m_hDirectDraw(nullptr), m_pDirectDraw(nullptr), m_pPrimary(nullptr),
      m_pOverlay(nullptr), m_pOverlayBack(nullptr), m_ShownColorKey(0)
{
}

OverlayRenderer::~OverlayRenderer() { Release(); }

void OverlayRenderer::Release()
{
    // Hidden first, while both the overlay and the primary surface it lies on still exist.
    if (m_pOverlay != nullptr)
        m_pOverlay->UpdateOverlay(nullptr, m_pPrimary, nullptr, DDOVER_HIDE, nullptr);
    // The back buffer belongs to the overlay's flipping chain.
    ReleaseInterface(m_pOverlayBack);
    // GetAttachedSurface added a reference of its own to the back buffer, which is why both
    // pointers are released. The surfaces go before the DirectDraw object that created them.
    ReleaseInterface(m_pOverlay);
    ReleaseInterface(m_pPrimary);
    ReleaseInterface(m_pDirectDraw);
    if (m_hDirectDraw != nullptr)
    {
        // Comes last because the Release methods called above are code inside this DLL.
        FreeLibrary(m_hDirectDraw);
        m_hDirectDraw = nullptr;
    }
    m_bInitialized = false;
}

// A failure at any step returns at once and leaves what was already created in the members, where
// Release finds it; IsInitialized stays false.
HRESULT OverlayRenderer::InitDirectDraw(DWORD dwWidth, DWORD dwHeight)
{
    LogPrintf(&g_Log, "Initializing overlay desktop renderer.\n");
    m_dwWidth = dwWidth;
    m_dwHeight = dwHeight;
    m_bInitialized = false;

    m_hDirectDraw = LoadLibraryA("DDRAW.DLL");
    if (m_hDirectDraw == nullptr)
    {
        LogPrintf(&g_Log, "Error at COverlay::InitDirectDraw failed to load DDRAW.DLL\n");
        return E_FAIL;
    }
    auto pfnCreate = reinterpret_cast<DirectDrawCreateExFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hDirectDraw, "DirectDrawCreateEx")));
    if (pfnCreate == nullptr)
    {
        LogPrintf(&g_Log, "Error failed to load function DirectDrawCreateEx from dll.\n");
        return E_FAIL;
    }
    HRESULT hr = pfnCreate(nullptr, reinterpret_cast<LPVOID*>(&m_pDirectDraw), IID_IDirectDraw7, nullptr);
    if (FAILED(hr))
    {
        m_pDirectDraw = nullptr;
        LogPrintf(&g_Log, "Error failed to creat IID_IDirectDraw7.\n");
        return hr;
    }
    // Normal mode takes no exclusive control of the screen, so the desktop and other windows go on
    // working.
    hr = m_pDirectDraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "Error failed to set cooperative level to DDSCL_NORMAL.\n");
        return hr;
    }

    DDSURFACEDESC2 primaryDesc = {};
    primaryDesc.dwSize = sizeof(primaryDesc);
    primaryDesc.dwFlags = DDSD_CAPS;
    primaryDesc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    hr = m_pDirectDraw->CreateSurface(&primaryDesc, &m_pPrimary, nullptr);
    if (FAILED(hr))
    {
        m_pPrimary = nullptr;
        LogPrintf(&g_Log, "Failed to creat surface.\n");
        return hr;
    }
    // Holds the primary surface's format for now; CreateOverlaySurface replaces it with the
    // overlay's format.
    m_PixelFormat = {};
    m_PixelFormat.dwSize = sizeof(m_PixelFormat);
    hr = m_pPrimary->GetPixelFormat(&m_PixelFormat);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "Failed to get pixel format from surface.\n");
        return hr;
    }

    LogPrintf(&g_Log, "Direct draw initialized correctly.\n");
    hr = CreateOverlaySurface();
    if (FAILED(hr))
        return hr;
    LogPrintf(&g_Log, "Overlay initialized correctly.\n");
    m_bInitialized = true;
    return hr;
}

HRESULT OverlayRenderer::CreateOverlaySurface()
{
    m_OverlayCaps = {};
    m_OverlayCaps.dwSize = sizeof(m_OverlayCaps);
    HRESULT hr = m_pDirectDraw->GetCaps(&m_OverlayCaps, nullptr);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "Failed to get overlay caps.\n");
        return hr;
    }
    // All three are required: the overlay itself, stretching because the frame is scaled to the
    // whole primary surface (1280x720 on a 1920x1080 desktop means a factor of 1.5), and
    // destination keying because the picture may appear only on the key colour.
    const bool bEnabled = (m_OverlayCaps.dwCaps & DDCAPS_OVERLAY) != 0;
    const bool bStretch = (m_OverlayCaps.dwCaps & DDCAPS_OVERLAYSTRETCH) != 0;
    const bool bDestKey = (m_OverlayCaps.dwCKeyCaps & DDCKEYCAPS_DESTOVERLAY) != 0;
    if (!bEnabled || !bStretch || !bDestKey)
    {
        LogPrintf(&g_Log, "Bad overlay caps.\n");
        LogPrintf(&g_Log, "Overlay.Enabled (%s).\n", TrueFalse(bEnabled));
        LogPrintf(&g_Log, "Overlay.Stretch(%s).\n", TrueFalse(bStretch));
        LogPrintf(&g_Log, "Overlay.DestCKey(%s).\n", TrueFalse(bDestKey));
        return E_FAIL;
    }

    for (YuvLayout layout : kOverlayLayouts)
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_BACKBUFFERCOUNT | DDSD_PIXELFORMAT;
        desc.dwWidth = m_dwWidth;
        desc.dwHeight = m_dwHeight;
        // One back buffer makes a chain of two surfaces: one is shown while the other is filled.
        desc.dwBackBufferCount = 1;
        desc.ddpfPixelFormat.dwSize = sizeof(desc.ddpfPixelFormat);
        desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        desc.ddpfPixelFormat.dwFourCC = YuvLayoutFourCC(layout);
        desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
        IDirectDrawSurface7* pOverlay = nullptr;
        hr = m_pDirectDraw->CreateSurface(&desc, &pOverlay, nullptr);
        if (SUCCEEDED(hr) && pOverlay != nullptr)
        {
            // Black until the first frame arrives.
            DDBLTFX fill = {};
            fill.dwSize = sizeof(fill);
            fill.dwFillColor = 0;
            pOverlay->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill);
        }
        if (hr != DD_OK)
        {
            ReleaseInterface(pOverlay);
            // The card refused this format, so the next one is tried; the error is reported only
            // when none is left.
            continue;
        }
        m_pOverlay = pOverlay;
        // Kept together with the layout, which tells PackYuvRows the byte order to write.
        m_PixelFormat = desc.ddpfPixelFormat;
        m_Layout = layout;
        DDSCAPS2 backCaps = {};
        backCaps.dwCaps = DDSCAPS_BACKBUFFER;
        hr = m_pOverlay->GetAttachedSurface(&backCaps, &m_pOverlayBack);
        if (FAILED(hr))
            m_pOverlayBack = nullptr;
        // Without a back buffer the error is returned and no other format is tried; UpdateFrame
        // then rejects frames because the back pointer is null.
        return hr;
    }
    LogPrintf(&g_Log, "Error while creating overlay no overlay formats support.\n");
    LogPrintf(&g_Log, "Failed to create overaly.\n");
    return E_FAIL;
}

// The return value says whether the lost surfaces could be restored, bRestored whether there were
// any. Restoring brings back the memory but not the picture, which the next frame supplies.
HRESULT OverlayRenderer::RestoreLostSurfaces(bool& bRestored)
{
    bRestored = false;
    // The overlay stands before its back buffer on purpose: restoring the front of a chain also
    // restores the attached surface, which cannot be restored by itself.
    IDirectDrawSurface7* surfaces[] = {m_pPrimary, m_pOverlay, m_pOverlayBack};
    for (IDirectDrawSurface7* pSurface : surfaces)
    {
        if (pSurface == nullptr || pSurface->IsLost() != DDERR_SURFACELOST)
            continue;
        if (FAILED(pSurface->Restore()))
            return E_FAIL;
        bRestored = true;
    }
    return S_OK;
}

HRESULT OverlayRenderer::UpdateFrame(const void* pPixels, int pitch)
{
    if (m_pOverlay == nullptr || m_pOverlayBack == nullptr || pPixels == nullptr)
        return E_FAIL;
    bool bRestored = false;
    if (FAILED(RestoreLostSurfaces(bRestored)))
        return E_FAIL;
    // A restored overlay is hidden again by the system.
    if (bRestored)
        ShowOverlay(m_ShownColorKey);

    DDSURFACEDESC2 locked = {};
    locked.dwSize = sizeof(locked);
    // Write-only access means the old contents must not be read; the whole frame is written anew.
    if (FAILED(m_pOverlayBack->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)) ||
        locked.lpSurface == nullptr)
        return E_FAIL;
    // The two pitches are independent: the source rows follow the caller's pitch, the target rows
    // the one the driver reports, which can be larger than the row's pixels need.
    PackYuvRows(static_cast<const uint8_t*>(pPixels), pitch, static_cast<uint8_t*>(locked.lpSurface),
                static_cast<int>(locked.lPitch), m_dwWidth, m_dwHeight, m_Layout, m_bFastConversion);
    // The surface has to be unlocked before the flip, which fails on a locked one. Afterwards
    // m_pOverlayBack refers to the memory that was on screen before, so the next frame can use the
    // same pointer.
    m_pOverlayBack->Unlock(nullptr);
    return m_pOverlay->Flip(nullptr, DDFLIP_WAIT);
}

HRESULT OverlayRenderer::ShowOverlay(COLORREF colorKey)
{
    if (m_pOverlay == nullptr || m_pPrimary == nullptr)
        return E_FAIL;
    RECT source = {0, 0, static_cast<LONG>(m_dwWidth), static_cast<LONG>(m_dwHeight)};
    DDOVERLAYFX fx = {};
    fx.dwSize = sizeof(fx);
    // Low and high are equal, so the key is a single colour and not a range.
    fx.dckDestColorkey.dwColorSpaceLowValue = colorKey;
    fx.dckDestColorkey.dwColorSpaceHighValue = colorKey;
    m_ShownColorKey = colorKey;
    // The null target rectangle stands for the whole primary surface, over which the source
    // rectangle is stretched. The key comes from fx and not from the primary surface.
    return m_pOverlay->UpdateOverlay(&source, m_pPrimary, nullptr, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx);
}
