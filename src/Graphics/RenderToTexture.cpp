/*
 * Redirects drawing into a texture with an optional depth surface and puts the previous targets
 * back afterwards. Init settles size and formats and creates the surfaces; BeginScene saves what
 * is bound and binds its own, and EndScene restores it, so the two must be paired. Neither calls
 * the device's own BeginScene or EndScene. OnLostDevice drops the surfaces but leaves m_bReady
 * set, so the next BeginScene creates them again, whereas ReleaseDevice makes a new Init
 * necessary.
 */
#include "Graphics/RenderToTexture.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <d3dx9tex.h>

#include "Graphics/ClearFlags.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/ResourceManager.h"
#include "Graphics/SourceLocationLog.h"
#include "Graphics/TextureMemory.h"
#include "Utils/ColorByte.h"
#include "Utils/ComRelease.h"
#include "Utils/ErrorNames.h"
#include "Utils/FormatNames.h"
#include "Utils/Log.h"

namespace
{

// Depth surfaces shared by all render targets, in creation order; each
// entry holds one reference.
std::vector<IDirect3DSurface9*>& DepthSurfaceCache()
{
    static std::vector<IDirect3DSurface9*> s_cache;
    return s_cache;
}

} // namespace

CRenderToTexture::CRenderToTexture()
    : m_bReady(false),
      m_bDepth(false),
      m_bDepthHasStencil(false),
      m_bCapsRead(false),
      m_bPow2Only(false),
      m_bSquareOnly(false),
      m_bNonPow2Conditional(false),
      m_bCreatedNonPow2Conditional(false),
      m_bAllowNonPow2Conditional(false),
      m_nWidth(0),
      m_nHeight(0),
      m_Format(D3DFMT_UNKNOWN),
      m_BackBufferDesc(),
      m_bClearColorOnly(false),
      m_pTexture(nullptr),
      m_pSavedRenderTarget(nullptr),
      m_pSavedDepthSurface(nullptr),
      m_pDepthSurface(nullptr),
      m_pDevice(nullptr),
      m_bDepthCreated(false),
      m_nDepthWidth(0),
      m_nDepthHeight(0),
      m_DepthFormat(D3DFMT_UNKNOWN),
      m_SavedViewport(),
      m_RenderViewport(),
      m_bShareCurrentDepth(false),
      m_ClearColor{0.0f, 0.0f, 0.0f, 1.0f}
{
}

// Leaves the shared depth cache alone, since other render targets may still find their surfaces
// there.
CRenderToTexture::~CRenderToTexture()
{
    ReleaseSurfaces();
    ReleaseAndClear(m_pDevice);
}

void CRenderToTexture::ReleaseDevice()
{
    OnLostDevice();
    ReleaseAndClear(m_pDevice);
    m_bReady = false;
}

// Rounds the exponent, not the size: 90 has a log2 of about 6.49 and gives 64, while 100 has about
// 6.64 and gives 128. The result can therefore be smaller than n.
UINT CRenderToTexture::NearestPow2(UINT n)
{
    if (n == 0)
        return 1;
    const float exponent = std::floor(std::log2(static_cast<float>(n)) + 0.5f);
    return 1u << static_cast<unsigned>(exponent);
}

// Tests whether log2 is whole, within a small float tolerance: 256 gives 8, 300 about 8.23.
bool CRenderToTexture::IsPow2(UINT n)
{
    if (n == 0)
        return false;
    const float exponent = std::log2(static_cast<float>(n));
    return exponent - std::floor(exponent) < 0.000001f;
}

D3DCOLOR CRenderToTexture::GetClearColor() const
{
    return D3DCOLOR_ARGB(UnitToByte(m_ClearColor[3]), UnitToByte(m_ClearColor[0]), UnitToByte(m_ClearColor[1]),
                         UnitToByte(m_ClearColor[2]));
}

// Drops only the cache's own references. A render target that holds one keeps its surface alive,
// so before a device reset each of them needs its own OnLostDevice.
void CRenderToTexture::ReleaseDepthSurfaceCache()
{
    for (IDirect3DSurface9* pSurface : DepthSurfaceCache())
        pSurface->Release();
    DepthSurfaceCache().clear();
}

void CRenderToTexture::ReleaseSurfaces()
{
    ReleaseAndClear(m_pTexture);
    ReleaseAndClear(m_pDepthSurface);
    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthSurface);
}

void CRenderToTexture::OnLostDevice()
{
    // The saved back buffer references go too: a reset fails while anyone
    // holds a default-pool surface.
    ReleaseSurfaces();
    ReleaseDepthSurfaceCache();
}

// A size of 0 means that of the current render target, for each side separately: 256 and 0 under a
// 1024 x 768 target give 256 x 768. With bDepth a depth surface must be bound, because its format
// is copied. m_bReady is set only at the very end, so after any failure BeginScene refuses to run.
HRESULT CRenderToTexture::Init(IDirect3DDevice9* pDevice, bool bDepth, UINT nWidth, UINT nHeight)
{
    m_bReady = false;
    m_bCapsRead = m_bPow2Only = m_bSquareOnly = m_bNonPow2Conditional = false;
    m_bCreatedNonPow2Conditional = m_bAllowNonPow2Conditional = false;
    m_bClearColorOnly = false;
    if (!pDevice)
        return E_POINTER;

    D3DCAPS9 caps;
    if (SUCCEEDED(pDevice->GetDeviceCaps(&caps)))
    {
        m_bCapsRead = true;
        m_bPow2Only = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
        m_bSquareOnly = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
        m_bNonPow2Conditional = (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
    }

    m_bDepth = bDepth;
    m_bDepthHasStencil = false;
    ReleaseSurfaces(); // a second Init starts afresh instead of leaking
    // The new reference is taken before the old one is dropped: both may be the same device, which
    // could otherwise be destroyed in between.
    pDevice->AddRef();
    ReleaseAndClear(m_pDevice);
    m_pDevice = pDevice;

    HRESULT hr = m_pDevice->GetViewport(&m_SavedViewport);
    if (FAILED(hr))
        return hr;
    IDirect3DSurface9* pBackBuffer = nullptr;
    hr = m_pDevice->GetRenderTarget(0, &pBackBuffer);
    if (FAILED(hr))
        return hr;
    hr = pBackBuffer->GetDesc(&m_BackBufferDesc);
    // Released before hr is checked, so that a failed GetDesc does not leak the surface.
    pBackBuffer->Release();
    if (FAILED(hr))
        return hr;
    m_Format = m_BackBufferDesc.Format;

    // The current depth surface gives the depth format; without depth the
    // target does not need one.
    IDirect3DSurface9* pCurrentDepth = nullptr;
    D3DSURFACE_DESC depthDesc = {};
    if (m_bDepth)
    {
        hr = m_pDevice->GetDepthStencilSurface(&pCurrentDepth);
        if (SUCCEEDED(hr))
            hr = pCurrentDepth->GetDesc(&depthDesc);
        if (FAILED(hr))
        {
            ReleaseAndClear(pCurrentDepth);
            return hr;
        }
    }

    m_nWidth = nWidth ? nWidth : m_BackBufferDesc.Width;
    m_nHeight = nHeight ? nHeight : m_BackBufferDesc.Height;

    hr = CreateTexture();
    if (FAILED(hr))
    {
        ReleaseAndClear(pCurrentDepth);
        return hr;
    }

    if (m_bDepth)
    {
        // Runs after CreateTexture because that may change m_nWidth and m_nHeight, and the depth
        // surface must not be smaller than the texture. The fallback D16 has no stencil, so the
        // stencil flag is taken from the format that finally worked.
        D3DFORMAT depthFormat = depthDesc.Format;
        hr = CreateDepthBuffer(m_nWidth, m_nHeight, depthFormat, &m_pDepthSurface);
        if (FAILED(hr))
        {
            depthFormat = D3DFMT_D16;
            hr = CreateDepthBuffer(m_nWidth, m_nHeight, depthFormat, &m_pDepthSurface);
        }
        if (FAILED(hr))
        {
            m_bReady = false;
            LOG_ERROR_AT_THIS_LINE();
            ReleaseAndClear(m_pTexture);
            ReleaseAndClear(pCurrentDepth);
            return hr;
        }
        m_bDepthHasStencil = DepthFormatHasStencil(depthFormat);
    }

    ReleaseAndClear(pCurrentDepth);
    m_RenderViewport.X = 0;
    m_RenderViewport.Y = 0;
    m_RenderViewport.Width = m_nWidth;
    m_RenderViewport.Height = m_nHeight;
    m_RenderViewport.MinZ = 0.0f;
    m_RenderViewport.MaxZ = 1.0f;
    m_bReady = true;
    return S_OK;
}

// The device's own CreateTexture fails on a size it cannot make, whereas D3DXCreateTexture may
// adjust it, so callers have to read the real size back from the texture.
HRESULT CRenderToTexture::CreateTextureOfSize(UINT nWidth, UINT nHeight, bool bPlainCreate)
{
    const HRESULT hr = bPlainCreate ? m_pDevice->CreateTexture(nWidth, nHeight, 1, D3DUSAGE_RENDERTARGET, m_Format,
                                                               D3DPOOL_DEFAULT, &m_pTexture, nullptr)
                                    : D3DXCreateTexture(m_pDevice, nWidth, nHeight, 1, D3DUSAGE_RENDERTARGET,
                                                        m_Format, D3DPOOL_DEFAULT, &m_pTexture);
    if (FAILED(hr))
    {
        m_pTexture = nullptr;
        return hr;
    }
    CDeviceStateCache::Instance()->AddCreatedTextureMemory(GetTextureMemorySize(m_pTexture));
    return hr;
}

// Creates m_pTexture and writes its real size back to m_nWidth and m_nHeight. BeginScene calls it
// too after a device loss, when the members already hold the settled size.
HRESULT CRenderToTexture::CreateTexture()
{
    if (!m_pDevice)
        return E_POINTER;
    ReleaseAndClear(m_pTexture);
    const UINT nPow2Width = NearestPow2(m_nWidth);
    const UINT nPow2Height = NearestPow2(m_nHeight);
    const bool bNonPow2Size = !IsPow2(m_nWidth) || !IsPow2(m_nHeight);
    bool bCreated = false;

    // Tries the exact size and falls through to the general path if that fails. Init clears the
    // allowing flag, so its own call skips this step.
    if (m_bAllowNonPow2Conditional && m_bCapsRead && !m_bPow2Only && bNonPow2Size)
    {
        if (SUCCEEDED(CreateTextureOfSize(m_nWidth, m_nHeight, true)))
        {
            m_bCreatedNonPow2Conditional = true;
            LogPrintf(&g_Log, " RenderToTexture: Creating render target (NONPOW2CONDITIONAL) %u x %u x %s... ",
                      m_nWidth, m_nHeight, GetFormatName(m_Format));
            bCreated = true;
        }
    }

    if (!bCreated)
    {
        // Rounds before asking when the device takes only powers of two: 100 x 300 becomes 128 x
        // 256.
        if (m_bCapsRead && m_bPow2Only && bNonPow2Size)
        {
            m_nWidth = nPow2Width;
            m_nHeight = nPow2Height;
        }
        LogPrintf(&g_Log, " RenderToTexture: Creating render target %u x %u x %s... ", m_nWidth, m_nHeight,
                  GetFormatName(m_Format));
        const HRESULT hr = CreateTextureOfSize(m_nWidth, m_nHeight, false);
        if (FAILED(hr))
        {
            m_bReady = false;
            LogPrintf(&g_Log, "error %x - %s\n", static_cast<unsigned>(hr), GetErrorName(hr));
            LOG_ERROR_AT_THIS_LINE();
            return hr;
        }
    }

    D3DSURFACE_DESC desc;
    m_pTexture->GetLevelDesc(0, &desc);
    LogPrintf(&g_Log, "real params %u x %u\n", desc.Width, desc.Height);
    const UINT nRequestedPow2Width = NearestPow2(m_nWidth);
    const UINT nRequestedPow2Height = NearestPow2(m_nHeight);
    // Each side may be the size asked for or its nearest power of two. A request for 100 that
    // comes back as 128 stands; a request for 90 that comes back as 128 does not, as its nearest
    // power is 64, and the texture is made again. One bad side is enough to round both.
    if ((desc.Width != m_nWidth && desc.Width != nRequestedPow2Width) ||
        (desc.Height != m_nHeight && desc.Height != nRequestedPow2Height))
    {
        // The device picked a size of its own: settle on powers of two.
        ReleaseAndClear(m_pTexture);
        m_nWidth = nRequestedPow2Width;
        m_nHeight = nRequestedPow2Height;
        LogPrintf(&g_Log, " RenderToTexture:  adjusting params to %u x %u x %s... ", m_nWidth, m_nHeight,
                  GetFormatName(m_Format));
        const HRESULT hr = CreateTextureOfSize(m_nWidth, m_nHeight, false);
        if (FAILED(hr))
        {
            m_bReady = false;
            LogPrintf(&g_Log, "error %x\n", static_cast<unsigned>(hr));
            LOG_ERROR_AT_THIS_LINE();
            return hr;
        }
        LogPrintf(&g_Log, "real params %u x %u\n", m_nWidth, m_nHeight);
        m_pTexture->GetLevelDesc(0, &desc);
    }

    m_nWidth = desc.Width;
    m_nHeight = desc.Height;
    char szName[64];
    std::snprintf(szName, sizeof(szName), "Render texture %ux%u", m_nWidth, m_nHeight);
    CResourceManager::Instance()->AddTexture(szName, m_pTexture);
    return S_OK;
}

// Returns a surface with one reference for the caller, from the cache if size and format match
// exactly. The request is stored before the attempt so that BeginScene can repeat it after a
// device loss; when Init falls back to D16, the second call overwrites the first, and D16 is what
// gets repeated.
HRESULT CRenderToTexture::CreateDepthBuffer(UINT nWidth, UINT nHeight, D3DFORMAT format,
                                            IDirect3DSurface9** ppSurface)
{
    LogPrintf(&g_Log, " RenderToTexture:  creating depth buffer %u x %u x %s... ", nWidth, nHeight,
              GetFormatName(format));
    m_bDepthCreated = true;
    m_nDepthWidth = nWidth;
    m_nDepthHeight = nHeight;
    m_DepthFormat = format;

    for (IDirect3DSurface9* pCached : DepthSurfaceCache())
    {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(pCached->GetDesc(&desc)) && desc.Width == nWidth && desc.Height == nHeight &&
            desc.Format == format)
        {
            LogPrintf(&g_Log, "found in cache\n");
            pCached->AddRef();
            *ppSurface = pCached;
            return S_OK;
        }
    }

    IDirect3DSurface9* pSurface = nullptr;
    // TRUE allows the depth contents to be discarded once another depth surface is bound, so they
    // must not be relied on across scenes.
    const HRESULT hr = m_pDevice->CreateDepthStencilSurface(nWidth, nHeight, format, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                            &pSurface, nullptr);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "error %x\n", static_cast<unsigned>(hr));
        return hr;
    }
    CDeviceStateCache::Instance()->AddCreatedTextureMemory(nWidth * nHeight * GetFormatBytesPerPixel(format));
    D3DSURFACE_DESC desc;
    pSurface->GetDesc(&desc);
    LogPrintf(&g_Log, "real params %u x %u\n", desc.Width, desc.Height);
    DepthSurfaceCache().push_back(pSurface);
    // The creation reference now belongs to the cache and this second one to the caller, so each
    // side can release its own.
    pSurface->AddRef();
    *ppSurface = pSurface;
    return S_OK;
}

// Undoes a BeginScene that fails after binding its targets. The viewport is set last because
// SetRenderTarget resets it.
void CRenderToTexture::RestoreSavedTargets()
{
    m_pDevice->SetRenderTarget(0, m_pSavedRenderTarget);
    m_pDevice->SetDepthStencilSurface(m_pSavedDepthSurface);
    m_pDevice->SetViewport(&m_SavedViewport);
    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthSurface);
}

// Saves the bound targets, creates again what a device loss dropped, then binds and optionally
// clears. A failure gives back the saved references and leaves nothing redirected, so EndScene
// belongs only after a success.
HRESULT CRenderToTexture::BeginScene(bool bClear)
{
    if (!m_bReady)
    {
        LOG_ERROR_AT_THIS_LINE();
        return E_FAIL;
    }
    if (!m_pTexture)
    {
        // Re-created after device loss; without it there is nothing to
        // render into.
        const HRESULT hr = CreateTexture();
        if (FAILED(hr))
            return hr;
    }

    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthSurface);
    HRESULT hr = m_pDevice->GetViewport(&m_SavedViewport);
    if (SUCCEEDED(hr))
        hr = m_pDevice->GetRenderTarget(0, &m_pSavedRenderTarget);
    if (SUCCEEDED(hr))
    {
        // No depth surface bound (another target without depth) is a state
        // to restore like any other.
        hr = m_pDevice->GetDepthStencilSurface(&m_pSavedDepthSurface);
        if (hr == D3DERR_NOTFOUND)
        {
            m_pSavedDepthSurface = nullptr;
            hr = S_OK;
        }
    }
    if (FAILED(hr))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bReady = false;
        ReleaseAndClear(m_pSavedRenderTarget);
        ReleaseAndClear(m_pSavedDepthSurface);
        return hr;
    }

    if (m_bDepth && !m_pDepthSurface)
    {
        if (m_bShareCurrentDepth)
        {
            // Takes a reference of its own, because EndScene releases m_pSavedDepthSurface while
            // m_pDepthSurface is kept for later scenes.
            m_pDepthSurface = m_pSavedDepthSurface;
            if (m_pDepthSurface)
                m_pDepthSurface->AddRef();
        }
        else
        {
            hr = CreateDepthBuffer(m_nDepthWidth, m_nDepthHeight, m_DepthFormat, &m_pDepthSurface);
            if (FAILED(hr))
            {
                m_pDepthSurface = nullptr;
                LOG_ERROR_AT_THIS_LINE();
                ReleaseAndClear(m_pSavedRenderTarget);
                ReleaseAndClear(m_pSavedDepthSurface);
                return hr;
            }
        }
    }

    IDirect3DSurface9* pLevel0 = nullptr;
    hr = m_pTexture->GetSurfaceLevel(0, &pLevel0);
    if (FAILED(hr))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bReady = false;
        ReleaseAndClear(m_pSavedRenderTarget);
        ReleaseAndClear(m_pSavedDepthSurface);
        return hr;
    }
    m_pDevice->SetRenderTarget(0, pLevel0);
    m_pDevice->SetDepthStencilSurface(m_bDepth ? m_pDepthSurface : nullptr);
    pLevel0->Release();

    hr = m_pDevice->SetViewport(&m_RenderViewport);
    if (FAILED(hr))
    {
        RestoreSavedTargets();
        LOG_ERROR_AT_THIS_LINE();
        m_bReady = false;
        return hr;
    }

    if (bClear)
    {
        // Depth and stencil are requested only when the target has them: Clear fails as a whole,
        // colour included, if the bound surface lacks a requested part.
        DWORD flags = D3DCLEAR_TARGET;
        if (m_bDepth && !m_bClearColorOnly)
            flags |= D3DCLEAR_ZBUFFER;
        if (m_bDepthHasStencil)
            flags |= D3DCLEAR_STENCIL;
        m_pDevice->Clear(0, nullptr, flags, GetClearColor(), 1.0f, 0);
    }
    return hr;
}

// Tries every restore step even after a failure and reports the first error, which also blocks
// BeginScene until a new Init. Without a successful BeginScene before it the saved target is null,
// which Direct3D 9 rejects for target 0.
HRESULT CRenderToTexture::EndScene()
{
    if (!m_bReady)
        return E_FAIL;
    HRESULT hr = m_pDevice->SetRenderTarget(0, m_pSavedRenderTarget);
    const HRESULT hrDepth = m_pDevice->SetDepthStencilSurface(m_pSavedDepthSurface);
    if (SUCCEEDED(hr))
        hr = hrDepth;
    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthSurface);
    const HRESULT hrViewport = m_pDevice->SetViewport(&m_SavedViewport);
    if (SUCCEEDED(hr))
        hr = hrViewport;
    if (FAILED(hr))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bReady = false;
        return hr;
    }
    return S_OK;
}
