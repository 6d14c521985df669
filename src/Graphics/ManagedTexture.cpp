/*
 * Creates a render-target texture on demand through the device held by CDeviceStateCache and keeps
 * the HRESULT of the latest attempt. A default-pool texture blocks a device reset, so OnLostDevice
 * has to run before one.
 */
#include "Graphics/ManagedTexture.h"

#include "Graphics/DeviceStateCache.h"

CManagedTexture::CManagedTexture(UINT nWidth, UINT nHeight, D3DFORMAT format)
    : m_pTexture(nullptr),
      m_nWidth(nWidth),
      m_nHeight(nHeight),
      m_nMipLevels(1),
      m_Format(format),
      m_dwUsage(D3DUSAGE_RENDERTARGET),
      m_Pool(D3DPOOL_DEFAULT),
      m_hrLastCreate(S_OK)
{
}

CManagedTexture::~CManagedTexture()
{
    OnLostDevice();
}

IDirect3DTexture9* CManagedTexture::GetTexture()
{
    // Lent without an AddRef: callers must not release it or keep it past OnLostDevice.
    if (m_pTexture)
        return m_pTexture;
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->GetDevice();
    if (!pDevice)
    {
        m_hrLastCreate = D3DERR_INVALIDCALL;
        return nullptr;
    }
    m_hrLastCreate =
        pDevice->CreateTexture(m_nWidth, m_nHeight, m_nMipLevels, m_dwUsage, m_Format, m_Pool, &m_pTexture, nullptr);
    if (FAILED(m_hrLastCreate))
        m_pTexture = nullptr;
    return m_pTexture;
}

void CManagedTexture::OnLostDevice()
{
    if (m_pTexture)
    {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}
