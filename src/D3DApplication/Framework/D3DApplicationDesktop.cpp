// The application's wallpaper on the desktop: the search for the window
// behind the icons, the overlay path's set-up and per-frame hand-over, and
// the user's desktop given back at the end of a run.
#include "D3DApplication/Framework/D3DApplication.h"

#include "D3DApplication/Wallpaper/DesktopComposition.h"
#include "D3DApplication/Wallpaper/DesktopFrameTransfer.h"
#include "D3DApplication/Wallpaper/DesktopWorkerSearch.h"
#include "D3DApplication/Wallpaper/OverlayPixelShader.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "Graphics/ManagedTexture.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

// The leading :: is needed because this member has the same name and would otherwise hide the free
// function. CreateMonitorWindow reads m_hWndDesktopParent and m_bLayeredDesktopChild straight
// after the call, and takes a null parent as a failed search.
void CD3DApplication::FindDesktopWorkerW(bool bUseProgman)
{
    ::FindDesktopWorkerW(bUseProgman, m_hWndDesktopParent, m_bLayeredDesktopChild, m_dwTimerResolution);
}

// A failed step clears m_bDesktopTarget and returns, but changes already made to the desktop stay.
// The caller gives them back through RestoreDesktopAfterOverlay, as Initialize3DEnvironment does
// before its message box.
HRESULT CD3DApplication::InitRenderToDesktop()
{
    m_bDesktopTarget = 1;
    m_pRenderTexture.reset(new CManagedTexture(m_dwCreationWidth, m_dwCreationHeight, D3DFMT_X8R8G8B8));
    HRESULT hr = m_pd3dDevice->CreateTexture(m_dwCreationWidth, m_dwCreationHeight, 1, 0, D3DFMT_X8R8G8B8,
                                             D3DPOOL_SYSTEMMEM, &m_pLockableTexture, nullptr);
    if (FAILED(hr))
    {
        m_pLockableTexture = nullptr;
        m_bDesktopTarget = 0;
        LogPrintf(&g_Log, "Failed to create wallpaper lockable texture: %s\n", GetErrorName(hr));
        return hr;
    }
    m_pYuvTexture.reset(new CManagedTexture(m_dwCreationWidth, m_dwCreationHeight, D3DFMT_X8R8G8B8));
    // From here on RestoreDesktopAfterOverlay has work to do, since it tests this pointer. It is
    // therefore set before composition is touched.
    m_pRenderToDesktop.reset(new ::RenderToDesktop());

    // The overlay is not shown while the window manager composes the desktop.
    if (IsDesktopCompositionEnabled())
        EnableDesktopComposition(false);
    m_pRenderToDesktop->SaveDesktopSettings();

    hr = m_pRenderToDesktop->StartOverlayRenderer(m_dwCreationWidth, m_dwCreationHeight);
    if (FAILED(hr))
    {
        m_bDesktopTarget = 0;
        LogPrintf(&g_Log, "Failed to initialize RenderToDesktop object: %s\n", GetErrorName(hr));
        return hr;
    }

    // Without the shader the frame is converted on the processor: slower, same picture.
    m_pOverlayPixelShader = CreateOverlayPixelShader(m_pd3dDevice, GetModuleHandleA(nullptr));
    // A null shader is not an error: the fast conversion is then simply not switched on, and the
    // method still succeeds.
    if (m_pOverlayPixelShader != nullptr)
        m_pRenderToDesktop->GetRenderer()->SetFastConversion(true);
    return S_OK;
}

HRESULT CD3DApplication::RenderToDesktop()
{
    const DesktopFrameTargets targets = {m_pd3dDevice,         m_pRenderTexture.get(), m_pLockableTexture,
                                         m_pYuvTexture.get(),  m_pOverlayPixelShader,  m_dwCreationWidth,
                                         m_dwCreationHeight};
    // The members hold these flags as integers while the transfer works on bool variables, so they
    // are copied in before the call and written back after it. Without the copy back, the next
    // frame would start from stale flags.
    bool bOverlayShown = m_bOverlayShown != 0;
    bool bRenderErrorLogged = m_bRenderErrorLogged != 0;
    const HRESULT hr = TransferFrameToDesktop(targets, m_pRenderToDesktop.get(), bOverlayShown, bRenderErrorLogged);
    m_bOverlayShown = bOverlayShown ? 1 : 0;
    m_bRenderErrorLogged = bRenderErrorLogged ? 1 : 0;
    return hr;
}

void CD3DApplication::RestoreDesktopAfterOverlay()
{
    // Behind the icons no overlay object is created, so there is nothing to give back and
    // composition is left alone.
    if (m_pRenderToDesktop == nullptr)
        return;
    m_pRenderToDesktop->RestoreDesktopSettings();
    if (!IsDesktopCompositionEnabled())
        EnableDesktopComposition(true);
}

// The desktop is restored first because that needs m_pRenderToDesktop, which the next step
// destroys. Each released pointer is set to null, so a second call finds nothing to release.
void CD3DApplication::ReleaseDesktopRenderer()
{
    RestoreDesktopAfterOverlay();
    m_pRenderToDesktop.reset();
    if (m_pOverlayPixelShader != nullptr)
    {
        m_pOverlayPixelShader->Release();
        m_pOverlayPixelShader = nullptr;
    }
    if (m_pLockableTexture != nullptr)
    {
        m_pLockableTexture->Release();
        m_pLockableTexture = nullptr;
    }
    m_pYuvTexture.reset();
    m_pRenderTexture.reset();
}
