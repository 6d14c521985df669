// Pools of logical vertex or index buffers: buffers of the same format, usage
// and memory pool share one Direct3D buffer that grows in large steps and is
// rebuilt from the system-memory copies after a device loss, at next use.
#pragma once

#include <list>
#include <memory>

#include <d3d9.h>

#include "Graphics/BufferPool.h"
#include "Graphics/BufferTraits.h"
#include "Graphics/DeviceObject.h"
#include "Graphics/ManagedBuffer.h"
#include "Graphics/Singleton.h"

template <class TBuffer, class TFormat = typename BufferTraits<TBuffer>::Format,
          unsigned long MaxElements = BufferTraits<TBuffer>::kMaxElements,
          unsigned long Granule = BufferTraits<TBuffer>::kGranule>
class CBufferManager : public singleton<CBufferManager<TBuffer, TFormat, MaxElements, Granule>>, public CDeviceObject
{
public:
    typedef BufferPool<TBuffer> TBufferInfo;
    typedef CManagedBuffer<TBuffer> Buffer;

    CBufferManager() = default;
    ~CBufferManager() override;

    // A new zero-filled logical buffer of the given byte size. No device call
    // is made here beyond reading the capabilities: the Direct3D buffer comes
    // with the first Update. Without stream offsets every buffer is separate.
    // Index buffers always live in the default pool.
    std::shared_ptr<Buffer> CreateBuffer(DWORD dwSize, TFormat format, DWORD dwUsage, D3DPOOL pool, bool bSeparate,
                                         const char* pszName);
    // Places the buffer in the first matching pool, or a new one.
    void AddBuffer(const std::shared_ptr<Buffer>& pBuffer);

    void OnLostDevice() override;

    const std::list<std::shared_ptr<TBufferInfo>>& GetPools() const { return m_Pools; }

private:
    // Whether a shared pool takes this buffer (its size aside).
    static bool Joins(const TBufferInfo& pool, const Buffer& buffer);
    // Gives back the space of released buffers before a new one is placed.
    void DropReleasedBuffers(const Buffer& newcomer);

    std::list<std::shared_ptr<TBufferInfo>> m_Pools;
};

typedef CBufferManager<IDirect3DVertexBuffer9*> CVertexBufferManager;
typedef CBufferManager<IDirect3DIndexBuffer9*> CIndexBufferManager;

extern template class CBufferManager<IDirect3DVertexBuffer9*>;
extern template class CBufferManager<IDirect3DIndexBuffer9*>;
