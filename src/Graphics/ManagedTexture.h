// A render-target texture that exists only while it is used: created on the
// first GetTexture, dropped on device loss, created again on the next use.
#pragma once

#include <d3d9.h>

#include "Graphics/DeviceObject.h"
#include "Graphics/RefCounter.h"

class CManagedTexture : public CDeviceObject, public RefCounter
{
public:
    CManagedTexture(UINT nWidth, UINT nHeight, D3DFORMAT format);
    ~CManagedTexture() override;

    // None after a failed creation (not logged; see GetLastResult); the next
    // call tries again.
    IDirect3DTexture9* GetTexture();
    void OnLostDevice() override;

    HRESULT GetLastResult() const { return m_hrLastCreate; }
    UINT GetWidth() const { return m_nWidth; }
    UINT GetHeight() const { return m_nHeight; }
    D3DFORMAT GetFormat() const { return m_Format; }

private:
    IDirect3DTexture9* m_pTexture;
    UINT m_nWidth;
    UINT m_nHeight;
    UINT m_nMipLevels;
    D3DFORMAT m_Format;
    DWORD m_dwUsage;
    D3DPOOL m_Pool;
    HRESULT m_hrLastCreate;
};
