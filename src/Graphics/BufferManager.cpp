#include "Graphics/BufferManager.h"

#include <cstdint>

#include "Graphics/DeviceStateCache.h"

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
CBufferManager<TBuffer, TFormat, MaxElements, Granule>::~CBufferManager()
{
    m_Pools.clear(); // each pool releases its Direct3D buffer
}

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
std::shared_ptr<typename CBufferManager<TBuffer, TFormat, MaxElements, Granule>::Buffer>
CBufferManager<TBuffer, TFormat, MaxElements, Granule>::CreateBuffer(DWORD dwSize, TFormat format, DWORD dwUsage,
                                                                     D3DPOOL pool, bool bSeparate,
                                                                     const char* pszName)
{
    // Without stream offsets a vertex buffer can only be drawn from its
    // start, so sharing is off.
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->GetDevice();
    D3DCAPS9 caps;
    const bool bStreamOffset =
        pDevice && SUCCEEDED(pDevice->GetDeviceCaps(&caps)) && (caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET);

    std::shared_ptr<Buffer> pBuffer = std::make_shared<Buffer>();
    pBuffer->m_Data.assign(dwSize, 0);
    pBuffer->m_pManager = this;
    pBuffer->m_pBuffer = nullptr;
    pBuffer->m_dwOffset = 0;
    pBuffer->m_bUploaded = false;
    pBuffer->m_bSeparate = bSeparate || !bStreamOffset;
    pBuffer->m_Format = format;
    pBuffer->m_dwUsage = dwUsage;
    pBuffer->m_Pool = BufferTraits<TBuffer>::EffectivePool(pool);
    pBuffer->m_dwElementSize = BufferTraits<TBuffer>::ElementSize(format);
    pBuffer->m_dwElementCount = pBuffer->m_dwElementSize ? dwSize / pBuffer->m_dwElementSize : 0;
    pBuffer->m_strName = pszName ? pszName : "";
    AddBuffer(pBuffer);
    return pBuffer;
}

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
void CBufferManager<TBuffer, TFormat, MaxElements, Granule>::AddBuffer(const std::shared_ptr<Buffer>& pBuffer)
{
    if (!pBuffer->m_bSeparate)
    {
        for (const std::shared_ptr<TBufferInfo>& pPool : m_Pools)
        {
            if (pPool->m_bSeparate || pPool->m_Format != pBuffer->m_Format || pPool->m_dwUsage != pBuffer->m_dwUsage ||
                pPool->m_Pool != pBuffer->m_Pool)
                continue;
            if (uint64_t(pPool->m_dwTotalElements) + pBuffer->m_dwElementCount > MaxElements)
                continue;
            pPool->m_dwTotalBytes += pBuffer->GetSize();
            pPool->m_dwTotalElements += pBuffer->m_dwElementCount;
            pPool->m_Members.push_back(pBuffer);
            pBuffer->m_pPoolInfo = pPool;
            return;
        }
    }
    std::shared_ptr<TBufferInfo> pPool = std::make_shared<TBufferInfo>();
    pPool->m_dwTotalBytes = pBuffer->GetSize();
    pPool->m_dwUsage = pBuffer->m_dwUsage;
    pPool->m_Pool = pBuffer->m_Pool;
    pPool->m_Format = pBuffer->m_Format;
    pPool->m_dwElementSize = pBuffer->m_dwElementSize;
    pPool->m_dwTotalElements = pBuffer->m_dwElementCount;
    pPool->m_bSeparate = pBuffer->m_bSeparate;
    pPool->m_Members.push_back(pBuffer);
    pBuffer->m_pPoolInfo = pPool;
    m_Pools.push_back(pPool);
}

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
void CBufferManager<TBuffer, TFormat, MaxElements, Granule>::OnLostDevice()
{
    for (const std::shared_ptr<TBufferInfo>& pPool : m_Pools)
        pPool->ReleaseDeviceBuffer();
}

template class CBufferManager<IDirect3DVertexBuffer9*>;
template class CBufferManager<IDirect3DIndexBuffer9*>;
