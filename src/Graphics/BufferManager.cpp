/*
 * Hands out vertex and index buffers that carry their own data, and groups compatible ones into
 * pools so that they can share a Direct3D buffer. A new buffer is first described in full, then
 * released buffers are dropped, and only then is it placed in the first pool with room or in a new
 * one. Pools refer to their members weakly, so a buffer lives as long as its users hold it, and
 * its space is reclaimed when a later buffer is added. A lost device costs the pools their device
 * buffers but not their member lists.
 */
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
    // Filled only if GetDeviceCaps succeeds; the order of the tests keeps it from being read
    // before that. With no device the result is false and the buffer gets a pool of its own.
    D3DCAPS9 caps;
    const bool bStreamOffset =
        pDevice && SUCCEEDED(pDevice->GetDeviceCaps(&caps)) && (caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET);

    // Only the description and zeroed data are set up here; m_pBuffer stays null and m_bUploaded
    // false.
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
    // A partial element at the end is not counted: 100 bytes of 32-byte elements give 3. An
    // element size of 0 gives 0 instead of a division by zero.
    pBuffer->m_dwElementCount = pBuffer->m_dwElementSize ? dwSize / pBuffer->m_dwElementSize : 0;
    pBuffer->m_strName = pszName ? pszName : "";
    AddBuffer(pBuffer);
    return pBuffer;
}

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
void CBufferManager<TBuffer, TFormat, MaxElements, Granule>::AddBuffer(const std::shared_ptr<Buffer>& pBuffer)
{
    // Done first, so that space given back by released buffers can be used by this one.
    DropReleasedBuffers(*pBuffer);
    if (!pBuffer->m_bSeparate)
    {
        for (const std::shared_ptr<TBufferInfo>& pPool : m_Pools)
        {
            if (!Joins(*pPool, *pBuffer))
                continue;
            // Added in 64 bits because a 32-bit sum could wrap and pass the test: 0xFFFFFFF0 +
            // 0x20 would become 0x10.
            if (uint64_t(pPool->m_dwTotalElements) + pBuffer->m_dwElementCount > MaxElements)
                continue;
            pPool->m_dwTotalBytes += pBuffer->GetSize();
            pPool->m_dwTotalElements += pBuffer->m_dwElementCount;
            pPool->m_Members.push_back(pBuffer);
            pBuffer->m_pPoolInfo = pPool;
            return;
        }
    }
    // No limit is checked here, so a buffer with more than MaxElements elements still gets a pool.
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

// Looks only at the pool's separate flag; callers test the buffer's own. Format, usage and memory
// pool must agree because all members share one Direct3D buffer.
template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
bool CBufferManager<TBuffer, TFormat, MaxElements, Granule>::Joins(const TBufferInfo& pool, const Buffer& buffer)
{
    return !pool.m_bSeparate && pool.m_Format == buffer.m_Format && pool.m_dwUsage == buffer.m_dwUsage &&
           pool.m_Pool == buffer.m_Pool;
}

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
void CBufferManager<TBuffer, TFormat, MaxElements, Granule>::DropReleasedBuffers(const Buffer& newcomer)
{
    // Buffers are remade whenever a text or a star field is built again: the
    // released ones must give their space back, or the pools grow by every
    // buffer ever made. Only the pools the newcomer could join are searched
    // member by member (a separate pool holds one member, so it is cheap to
    // check); a pool without live members goes with its device buffer.
    for (auto it = m_Pools.begin(); it != m_Pools.end();)
    {
        TBufferInfo& pool = **it;
        // Pools that the newcomer could not join keep this value and stay without a search.
        bool bLive = true;
        if (pool.m_bSeparate)
        {
            bLive = false;
            for (const std::weak_ptr<Buffer>& member : pool.m_Members)
                bLive = bLive || !member.expired();
        }
        else if (!newcomer.m_bSeparate && Joins(pool, newcomer))
            bLive = pool.DropReleasedMembers();
        // erase already returns the next pool, so the iterator advances only when the pool is
        // kept.
        if (bLive)
            ++it;
        else
            it = m_Pools.erase(it);
    }
}

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
void CBufferManager<TBuffer, TFormat, MaxElements, Granule>::OnLostDevice()
{
    for (const std::shared_ptr<TBufferInfo>& pPool : m_Pools)
        pPool->ReleaseDeviceBuffer();
}

// The member bodies are in this source file, so each buffer type used elsewhere needs its
// instantiation here.
template class CBufferManager<IDirect3DVertexBuffer9*>;
template class CBufferManager<IDirect3DIndexBuffer9*>;
