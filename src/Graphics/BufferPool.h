// One pool: a shared Direct3D buffer holding the system-memory copies of its
// member buffers back to back, in the order they joined.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include <d3d9.h>

#include "Graphics/BufferTraits.h"

template <class TBuffer>
class CManagedBuffer;

template <class TBuffer>
struct BufferPool
{
    typedef typename BufferTraits<TBuffer>::Format Format;

    BufferPool();
    ~BufferPool();

    // Grows the Direct3D buffer when the members outgrew it and copies the
    // members that are not uploaded (all of them into a new buffer).
    void UpdateManagedBuffers();
    // Device loss: drop the Direct3D buffer and mark every member for upload.
    void ReleaseDeviceBuffer();
    // Forgets the members their owners released and gives their space back:
    // the live ones behind the first released one are marked for upload, so
    // the next Update lays them out again without the gaps. Returns whether
    // any live member is left.
    bool DropReleasedMembers();

    uint32_t m_dwTotalBytes;
    uint32_t m_dwAllocatedBytes;
    DWORD m_dwUsage;
    D3DPOOL m_Pool;
    Format m_Format;
    TBuffer m_pBuffer;
    DWORD m_dwElementSize;
    uint32_t m_dwTotalElements;
    // Holds one buffer that asked for a pool of its own: nothing joins it.
    bool m_bSeparate;
    std::list<std::weak_ptr<CManagedBuffer<TBuffer>>> m_Members;

private:
    void ForgetDeviceBuffer();
    void RecountMembers();
};
