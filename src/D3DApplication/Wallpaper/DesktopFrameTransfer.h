// Moves each rendered frame of the overlay wallpaper to the desktop: the
// scene, drawn into a render texture, goes through the YUV pixel shader when
// there is one, is read back into system memory and handed to the desktop
// renderer; the overlay is shown from the second frame on.
#pragma once

#include <windows.h>
#include <d3d9.h>

class CManagedTexture;
class RenderToDesktop;

// Shows the overlay only from the second converted frame on, so that the
// desktop never shows an overlay that holds no picture yet.
extern bool g_bDelayOverlayShow;

struct DesktopFrameTargets
{
    IDirect3DDevice9* pDevice;
    // The scene is drawn into it (render target 0 between frames).
    CManagedTexture* pRenderTexture;
    // System-memory copy of the frame, one level, the creation size.
    IDirect3DTexture9* pLockableTexture;
    // The frame after the YUV shader; with the shader, none means no YUV pass.
    CManagedTexture* pYuvTexture;
    IDirect3DPixelShader9* pOverlayPixelShader;
    UINT nWidth;
    UINT nHeight;
};

// One frame to the desktop. Errors are logged once a run (the first line
// that starts with "Wallpaper render error:") and returned.
HRESULT TransferFrameToDesktop(const DesktopFrameTargets& targets, RenderToDesktop* pDesktop, bool& bOverlayShown,
                               bool& bRenderErrorLogged);

// Makes level 0 of the render texture render target 0, with the device's
// depth-stencil surface: the scene of the next frame is drawn there.
HRESULT SetDesktopRenderTarget(IDirect3DDevice9* pDevice, CManagedTexture* pRenderTexture);
