// Drawing into a texture instead of the back buffer: a render-target texture
// of the requested size (powers of two where the device needs them), an
// optional depth surface shared with other targets of the same size and
// format, and the swap of render target, depth surface and viewport around
// the drawing. Surfaces are dropped on device loss and made again by the
// next BeginScene.
#pragma once

#include <d3d9.h>

#include "Graphics/DeviceObject.h"

class CRenderToTexture : public CDeviceObject
{
public:
    CRenderToTexture();
    ~CRenderToTexture() override;

    // A size of 0 takes the back buffer's.
    HRESULT Init(IDirect3DDevice9* pDevice, bool bDepth, UINT nWidth = 0, UINT nHeight = 0);
    HRESULT BeginScene(bool bClear);
    HRESULT EndScene();
    // (Re)creates the texture at the current width and height.
    HRESULT CreateTexture();
    HRESULT CreateDepthBuffer(UINT nWidth, UINT nHeight, D3DFORMAT format, IDirect3DSurface9** ppSurface);
    void OnLostDevice() override;
    // Lets the surfaces and the device go for good (at shutdown, before the
    // device is released); a later Init starts again.
    void ReleaseDevice();

    // The drawn picture (none before Init and after device loss until the
    // next BeginScene).
    IDirect3DTexture9* GetTexture() const { return m_pTexture; }
    bool IsReady() const { return m_bReady; }
    UINT GetWidth() const { return m_nWidth; }
    UINT GetHeight() const { return m_nHeight; }
    void SetSize(UINT nWidth, UINT nHeight)
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }
    D3DFORMAT GetFormat() const { return m_Format; }
    const D3DVIEWPORT9& GetViewport() const { return m_RenderViewport; }
    IDirect3DSurface9* GetDepthSurface() const { return m_pDepthSurface; }
    bool HasStencil() const { return m_bDepthHasStencil; }
    bool IsConditionalNonPow2() const { return m_bCreatedNonPow2Conditional; }

    // Settings (Init resets the first two).
    void SetAllowNonPow2Conditional(bool bAllow) { m_bAllowNonPow2Conditional = bAllow; }
    void SetClearColorOnly(bool bColorOnly) { m_bClearColorOnly = bColorOnly; }
    void SetShareCurrentDepth(bool bShare) { m_bShareCurrentDepth = bShare; }
    void SetClearColor(float r, float g, float b, float a)
    {
        m_ClearColor[0] = r;
        m_ClearColor[1] = g;
        m_ClearColor[2] = b;
        m_ClearColor[3] = a;
    }
    // The clear colour as A8R8G8B8, channel by channel.
    D3DCOLOR GetClearColor() const;

    // Sizes rounded to the nearest power of two, halves up.
    static UINT NearestPow2(UINT n);
    static bool IsPow2(UINT n);

    // The process-wide cache of depth surfaces, released on device loss.
    static void ReleaseDepthSurfaceCache();

private:
    HRESULT CreateTextureOfSize(UINT nWidth, UINT nHeight, bool bPlainCreate);
    void ReleaseSurfaces();
    void RestoreSavedTargets();

    bool m_bReady;
    bool m_bDepth;
    bool m_bDepthHasStencil;
    bool m_bCapsRead;
    bool m_bPow2Only;
    bool m_bSquareOnly;
    bool m_bNonPow2Conditional;
    bool m_bCreatedNonPow2Conditional;
    bool m_bAllowNonPow2Conditional;
    UINT m_nWidth;
    UINT m_nHeight;
    D3DFORMAT m_Format;
    D3DSURFACE_DESC m_BackBufferDesc;
    bool m_bClearColorOnly;
    IDirect3DTexture9* m_pTexture;
    IDirect3DSurface9* m_pSavedRenderTarget;
    IDirect3DSurface9* m_pSavedDepthSurface;
    IDirect3DSurface9* m_pDepthSurface;
    IDirect3DDevice9* m_pDevice;
    bool m_bDepthCreated;
    UINT m_nDepthWidth;
    UINT m_nDepthHeight;
    D3DFORMAT m_DepthFormat;
    D3DVIEWPORT9 m_SavedViewport;
    D3DVIEWPORT9 m_RenderViewport;
    bool m_bShareCurrentDepth;
    float m_ClearColor[4];
};
