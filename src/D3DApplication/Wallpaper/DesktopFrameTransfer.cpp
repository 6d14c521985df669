/*
 * Carries each finished wallpaper frame from the graphics card to the desktop renderer.
 * SetDesktopRenderTarget points the device at the render texture in which the scene is drawn.
 * TransferFrameToDesktop then optionally converts that texture to YUV, copies the result into a
 * lockable surface and passes its pixels to the renderer. After a YUV pass it binds the render
 * texture again for the next scene. The caller keeps the two flags, overlay shown and error
 * logged, from frame to frame.
 */
#include "D3DApplication/Wallpaper/DesktopFrameTransfer.h"

#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "Graphics/DXUtil.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/ManagedTexture.h"
#include "Utils/Log.h"

// Holds back the overlay for one transferred frame. It is global, so once cleared it stays cleared
// for later overlays too, unless other code sets it again.
bool g_bDelayOverlayShow = true;

namespace
{
// Accepts null and clears the pointer, so the cleanup can run over interfaces that were never
// obtained.
template <class T> void ReleaseInterface(T*& p)
{
    if (p != nullptr)
    {
        p->Release();
        p = nullptr;
    }
}

// Logs the run's first render error only: a failing overlay would otherwise
// fill the log at the frame rate.
HRESULT Fail(HRESULT hr, const char* pszLine, bool& bRenderErrorLogged)
{
    if (!bRenderErrorLogged)
    {
        LogPrintf(&g_Log, "%s", pszLine);
        bRenderErrorLogged = true;
    }
    return hr;
}

// The scene through the YUV shader into the YUV texture, which is render
// target 0 afterwards.
HRESULT ConvertToYuv(const DesktopFrameTargets& targets, IDirect3DSurface9* pDepthStencil, bool& bRenderErrorLogged)
{
    IDirect3DDevice9* pDevice = targets.pDevice;
    IDirect3DTexture9* pYuv = targets.pYuvTexture->GetTexture();
    IDirect3DSurface9* pYuvSurface = nullptr;
    if (pYuv == nullptr || FAILED(pYuv->GetSurfaceLevel(0, &pYuvSurface)))
        return Fail(E_FAIL, "Wallpaper render error: filed to get overlay render target surface.\n", bRenderErrorLogged);
    HRESULT hr = pDevice->SetRenderTarget(0, pYuvSurface);
    if (SUCCEEDED(hr))
        hr = pDevice->SetDepthStencilSurface(pDepthStencil);
    // The device holds its own reference to a bound target, so the one from GetSurfaceLevel is
    // given back here, whether or not the binding worked.
    pYuvSurface->Release();
    if (FAILED(hr))
        return Fail(hr, "Wallpaper render error: failed to set render target or set depth stencil surface.\n",
                    bRenderErrorLogged);

    // The drawing below changes device states; the push and pop bracket it so that the scene's
    // cached states come back afterwards.
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    if (SUCCEEDED(pDevice->BeginScene()))
    {
        pDevice->SetPixelShader(targets.pOverlayPixelShader);
        DXUtil::DrwaRect(pDevice, targets.nWidth, targets.nHeight, targets.pRenderTexture->GetTexture());
        // The scene's own drawing expects no shader of ours.
        pDevice->SetPixelShader(nullptr);
        pDevice->EndScene();
    }
    pCache->PopStates();
    return S_OK;
}
} // namespace

// Binds the render texture as target 0 and sets the depth stencil surface that was current before.
// Fails without touching the device when there is no texture. Both surfaces fetched here carry a
// reference that must be released.
HRESULT SetDesktopRenderTarget(IDirect3DDevice9* pDevice, CManagedTexture* pRenderTexture)
{
    IDirect3DTexture9* pTexture = pRenderTexture != nullptr ? pRenderTexture->GetTexture() : nullptr;
    IDirect3DSurface9* pSurface = nullptr;
    if (pTexture == nullptr || FAILED(pTexture->GetSurfaceLevel(0, &pSurface)))
        return E_FAIL;
    IDirect3DSurface9* pDepthStencil = nullptr;
    pDevice->GetDepthStencilSurface(&pDepthStencil);
    HRESULT hr = pDevice->SetRenderTarget(0, pSurface);
    if (SUCCEEDED(hr))
        hr = pDevice->SetDepthStencilSurface(pDepthStencil);
    ReleaseInterface(pDepthStencil);
    pSurface->Release();
    return hr;
}

// The render target must hold the finished scene on entry. An error from restoring the target
// replaces the result of the frame itself, because the next scene depends on that target.
HRESULT TransferFrameToDesktop(const DesktopFrameTargets& targets, RenderToDesktop* pDesktop, bool& bOverlayShown,
                               bool& bRenderErrorLogged)
{
    IDirect3DDevice9* pDevice = targets.pDevice;
    // A lost device is caught before any surface is fetched, so these early returns have nothing
    // to release.
    HRESULT hr = pDevice->TestCooperativeLevel();
    if (FAILED(hr))
        return Fail(hr, "Wallpaper render error: failed to test cooperative level.\n", bRenderErrorLogged);
    if (pDesktop == nullptr || !pDesktop->IsActive())
        return Fail(E_FAIL, "Wallpaper render error: render to desktop is not initialized.\n", bRenderErrorLogged);

    IDirect3DSurface9* pLockable = nullptr;
    IDirect3DSurface9* pDepthStencil = nullptr;
    IDirect3DSurface9* pRenderTarget = nullptr;
    hr = targets.pLockableTexture != nullptr ? targets.pLockableTexture->GetSurfaceLevel(0, &pLockable) : E_FAIL;
    if (FAILED(hr))
        return Fail(hr, "Wallpaper render error: failed to lock wallpaper lockable texture.\n", bRenderErrorLogged);

    // The conversion needs both the texture and the shader. If either is missing, the current
    // render target is copied as it stands.
    const bool bYuvPass = targets.pYuvTexture != nullptr && targets.pOverlayPixelShader != nullptr;
    // Runs once; each break skips the remaining steps but still reaches the restoring and the
    // releases below.
    do
    {
        if (bYuvPass)
        {
            hr = pDevice->GetDepthStencilSurface(&pDepthStencil);
            if (FAILED(hr))
            {
                // Null tells the code after the loop that the conversion never began and there is
                // no target to restore.
                pDepthStencil = nullptr;
                hr = Fail(hr, "Wallpaper render error: failed to get depth stencil surface.\n", bRenderErrorLogged);
                break;
            }
            hr = ConvertToYuv(targets, pDepthStencil, bRenderErrorLogged);
            if (FAILED(hr))
                break;
        }

        // After the conversion this is the YUV surface, otherwise the target that the caller left
        // bound.
        hr = pDevice->GetRenderTarget(0, &pRenderTarget);
        if (FAILED(hr))
        {
            pRenderTarget = nullptr;
            hr = Fail(hr, "Wallpaper render error: failed to get render target.\n", bRenderErrorLogged);
            break;
        }
        // GetRenderTargetData requires the lockable surface to be in system memory and to match
        // the target's size and format.
        hr = pDevice->GetRenderTargetData(pRenderTarget, pLockable);
        if (FAILED(hr))
        {
            hr = Fail(hr, "Wallpaper render error: failed to get render target data.\n", bRenderErrorLogged);
            break;
        }

        D3DLOCKED_RECT locked = {};
        hr = pLockable->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        if (FAILED(hr))
        {
            hr = Fail(hr, "Wallpaper render error: failed to lock rect.\n", bRenderErrorLogged);
            break;
        }
        // The pixels are valid only until UnlockRect, so UpdateFrame must finish with them here.
        // The pitch is passed along because a row may take more bytes than its visible pixels. An
        // UpdateFrame error becomes the result but does not stop the steps that follow.
        if (pDesktop->IsActive() && pDesktop->GetRenderer() != nullptr)
            hr = pDesktop->GetRenderer()->UpdateFrame(locked.pBits, locked.Pitch);
        pLockable->UnlockRect();

        // With the delay flag set, the first frame to get this far only clears it and the second
        // shows the overlay. With the flag already clear, the first frame shows it. Frames that
        // broke off earlier do not count.
        if (!bOverlayShown)
        {
            if (g_bDelayOverlayShow)
            {
                g_bDelayOverlayShow = false;
            }
            else
            {
                pDesktop->ShowWithColorKey();
                bOverlayShown = true;
            }
        }
        else
        {
            g_bDelayOverlayShow = false;
        }
    } while (false);

    // A depth stencil surface in hand means the conversion was at least tried. It may have changed
    // the target even if it failed, so the target is restored in that case too.
    if (bYuvPass && pDepthStencil != nullptr)
    {
        // The next frame's scene goes into the render texture again.
        IDirect3DTexture9* pTexture = targets.pRenderTexture->GetTexture();
        IDirect3DSurface9* pSurface = nullptr;
        if (pTexture == nullptr || FAILED(pTexture->GetSurfaceLevel(0, &pSurface)))
        {
            hr = Fail(E_FAIL, "Wallpaper render error: failed to get wallpaper render texture surface.\n",
                      bRenderErrorLogged);
        }
        else
        {
            HRESULT hrSet = pDevice->SetRenderTarget(0, pSurface);
            if (SUCCEEDED(hrSet))
                hrSet = pDevice->SetDepthStencilSurface(pDepthStencil);
            // Only a failed restore overwrites hr; a successful one keeps any earlier error of
            // this frame.
            if (FAILED(hrSet))
                hr = Fail(hrSet, "Wallpaper render error: failed to restore render target or depth stencil surface.\n",
                          bRenderErrorLogged);
            pSurface->Release();
        }
    }
    ReleaseInterface(pRenderTarget);
    ReleaseInterface(pDepthStencil);
    ReleaseInterface(pLockable);
    return hr;
}
