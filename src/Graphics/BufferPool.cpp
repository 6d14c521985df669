/*
 * Keeps the contents of many logical buffers packed back to back in one device buffer.
 * UpdateManagedBuffers does the main work: it remakes the device buffer when the total outgrew it,
 * finds the byte range that is out of date, locks that range and copies the members into it. The
 * other methods only keep the totals right and mark members, so that the next update copies them.
 * Members are held by weak pointers, so an owner can release one at any time and each walk over
 * the list must expect expired entries.
 */
#include "Graphics/BufferPool.h"

#include <algorithm>
#include <cstring>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/ManagedBuffer.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

template <class TBuffer>
BufferPool<TBuffer>::BufferPool()
    : m_dwTotalBytes(0),
      m_dwAllocatedBytes(0),
      m_dwUsage(0),
      m_Pool(D3DPOOL_DEFAULT),
      m_Format(),
      m_pBuffer(nullptr),
      m_dwElementSize(0),
      m_dwTotalElements(0),
      m_bSeparate(false)
{
}

// Live members can outlast the pool, so the release also takes the device pointer away from them.
template <class TBuffer>
BufferPool<TBuffer>::~BufferPool()
{
    ReleaseDeviceBuffer();
}

template <class TBuffer>
void BufferPool<TBuffer>::ReleaseDeviceBuffer()
{
    // The counters are unsigned, so exactly the size added at creation is taken off. Zeroing the
    // size afterwards makes a second call subtract nothing, and makes the next update see too
    // little space and create the buffer again.
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->m_dwTotalVideoMemory -= m_dwAllocatedBytes;
    BufferTraits<TBuffer>::Counter(pCache) -= m_dwAllocatedBytes;
    m_dwAllocatedBytes = 0;
    if (m_pBuffer)
    {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    // Members carry their own copy of the pointer, which must not outlive the buffer just
    // released.
    ForgetDeviceBuffer();
}

template <class TBuffer>
void BufferPool<TBuffer>::ForgetDeviceBuffer()
{
    for (const std::weak_ptr<CManagedBuffer<TBuffer>>& member : m_Members)
    {
        if (std::shared_ptr<CManagedBuffer<TBuffer>> pMember = member.lock())
        {
            pMember->m_bUploaded = false;
            pMember->m_pBuffer = nullptr;
        }
    }
}

// Works in one pass: once an expired entry has been erased, each live member behind it is marked.
// With sizes 100, 200 and 50 and the first one released, the others move from offsets 100 and 300
// to 0 and 200.
template <class TBuffer>
bool BufferPool<TBuffer>::DropReleasedMembers()
{
    bool bRemoved = false;
    bool bLive = false;
    for (auto it = m_Members.begin(); it != m_Members.end();)
    {
        std::shared_ptr<CManagedBuffer<TBuffer>> pMember = it->lock();
        if (!pMember)
        {
            it = m_Members.erase(it);
            bRemoved = true;
            continue;
        }
        // Its place in the device buffer moves down at the next upload.
        if (bRemoved)
            pMember->m_bUploaded = false;
        bLive = true;
        ++it;
    }
    if (bRemoved)
        RecountMembers();
    return bLive;
}

// Expired entries add nothing, so the totals cover live members only. They decide the size of the
// device buffer and the end of a full upload.
template <class TBuffer>
void BufferPool<TBuffer>::RecountMembers()
{
    m_dwTotalBytes = 0;
    m_dwTotalElements = 0;
    for (const std::weak_ptr<CManagedBuffer<TBuffer>>& member : m_Members)
    {
        if (std::shared_ptr<CManagedBuffer<TBuffer>> pMember = member.lock())
        {
            m_dwTotalBytes += pMember->GetSize();
            m_dwTotalElements += pMember->m_dwElementCount;
        }
    }
}

template <class TBuffer>
void BufferPool<TBuffer>::UpdateManagedBuffers()
{
    typedef std::shared_ptr<CManagedBuffer<TBuffer>> MemberPtr;
    typedef typename std::list<std::weak_ptr<CManagedBuffer<TBuffer>>>::iterator MemberIterator;

    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // A pool without members gives its device memory back at once.
    if (m_Members.empty())
    {
        ReleaseDeviceBuffer();
        m_dwTotalBytes = 0;
        m_dwTotalElements = 0;
        return;
    }

    // Grow in whole granules, always past the current total, so that a few
    // more members fit before the buffer must be made again.
    bool bNewBuffer = false;
    if (m_dwAllocatedBytes < m_dwTotalBytes)
    {
        ReleaseDeviceBuffer();
        // The lower bound of 1 keeps an element size of 0 from causing a division by zero below.
        // With 2-byte indices a granule is 80000 bytes: a total of 100000 gives 160000, and so
        // does a total of exactly 80000.
        const uint32_t granuleBytes = std::max<DWORD>(m_dwElementSize, 1) * BufferTraits<TBuffer>::kGranule;
        const uint32_t newSize = (m_dwTotalBytes / granuleBytes + 1) * granuleBytes;
        IDirect3DDevice9* pDevice = pCache->GetDevice();
        const HRESULT hr = pDevice ? BufferTraits<TBuffer>::Create(pDevice, newSize, m_dwUsage, m_Format, m_Pool,
                                                                   &m_pBuffer)
                                   : D3DERR_INVALIDCALL;
        // A missing device ends here too. The allocated size is still 0 after the release above,
        // so the next update tries again, and the members show a null buffer until then.
        if (FAILED(hr))
        {
            LogPrintf(&g_Log, "FAILED to create buffer: %s (%s)\n", BufferTraits<TBuffer>::kUpdateName,
                      GetErrorName(hr));
            m_pBuffer = nullptr;
            return;
        }
        pCache->m_dwTotalVideoMemory += newSize;
        BufferTraits<TBuffer>::Counter(pCache) += newSize;
        m_dwAllocatedBytes = newSize;
        bNewBuffer = true;
    }
    if (!m_pBuffer)
        return; // only empty members so far: nothing to hold

    // The byte range to upload and the member it starts with.
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    MemberIterator first = m_Members.end();
    // A dynamic buffer is locked with discard, which throws away its whole contents, so all
    // members are copied again even if only one changed.
    if (bNewBuffer || (m_dwUsage & D3DUSAGE_DYNAMIC))
    {
        rangeEnd = m_dwTotalBytes;
        first = m_Members.begin();
    }
    else
    {
        uint32_t running = 0;
        bool bStarted = false;
        for (MemberIterator it = m_Members.begin(); it != m_Members.end(); ++it)
        {
            MemberPtr pMember = it->lock();
            if (!pMember)
            {
                // A released member: the ones behind it move down.
                if (!bStarted)
                {
                    rangeStart = 0;
                    first = m_Members.begin();
                    bStarted = true;
                }
                rangeEnd = m_dwTotalBytes;
                break;
            }
            // This member has no place in the device buffer yet, so it and whatever follows it are
            // copied.
            if (!pMember->m_pBuffer)
            {
                if (!bStarted)
                {
                    rangeStart = running;
                    first = it;
                    bStarted = true;
                }
                rangeEnd = m_dwTotalBytes;
                break;
            }
            // The range runs from the first stale member to the last, with the current ones
            // between them included. With sizes 100, 200 and 50, a stale second member gives 100
            // to 300; a stale first and third give 0 to 350.
            if (!pMember->m_bUploaded)
            {
                if (!bStarted)
                {
                    rangeStart = running;
                    first = it;
                    bStarted = true;
                }
                rangeEnd = running + pMember->GetSize();
            }
            running += pMember->GetSize();
        }
        if (!bStarted)
            return;
    }

    BYTE* pLocked = nullptr;
    // An empty range must not reach Lock, because Direct3D takes offset 0 with size 0 as a request
    // for the whole buffer.
    if (rangeEnd > rangeStart)
    {
        void* pData = nullptr;
        const DWORD lockFlags = (m_dwUsage & D3DUSAGE_DYNAMIC) ? D3DLOCK_DISCARD : 0;
        // Nothing has been marked as uploaded yet, so a failed lock is simply tried again at the
        // next update.
        if (FAILED(m_pBuffer->Lock(rangeStart, rangeEnd - rangeStart, &pData, lockFlags)))
            return;
        pLocked = static_cast<BYTE*>(pData);
    }

    bool bRemoved = false;
    uint32_t copied = 0;
    for (MemberIterator it = first; it != m_Members.end() && rangeStart + copied < rangeEnd;)
    {
        MemberPtr pMember = it->lock();
        // Erasing does not advance the write position, so the next live member closes the gap.
        if (!pMember)
        {
            it = m_Members.erase(it);
            bRemoved = true;
            continue;
        }
        const uint32_t size = pMember->GetSize();
        if (rangeStart + copied + size > rangeEnd)
            break; // never write past the locked range
        pMember->m_dwOffset = rangeStart + copied;
        pMember->m_pBuffer = m_pBuffer;
        if (size)
            std::memcpy(pLocked + copied, pMember->GetData(), size);
        pMember->m_bUploaded = true;
        copied += size;
        ++it;
    }
    if (pLocked)
        m_pBuffer->Unlock();
    if (bRemoved)
        RecountMembers();
}

// The method bodies are visible only in this source file, so both buffer types are instantiated
// here for the rest of the program to link against.
template struct BufferPool<IDirect3DVertexBuffer9*>;
template struct BufferPool<IDirect3DIndexBuffer9*>;
