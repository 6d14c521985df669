// One logical vertex or index buffer: a system-memory copy of its own, placed
// by its manager at some byte offset inside a shared Direct3D buffer. Users
// write through Lock, call Update before drawing, then bind GetBuffer() at
// GetOffset() (vertex buffers) or draw from GetStartIndex() (index buffers).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <d3d9.h>

#include "Graphics/BufferTraits.h"

template <class TBuffer>
struct BufferPool;

template <class TBuffer, class TFormat, unsigned long MaxElements, unsigned long Granule>
class CBufferManager;

template <class TBuffer>
class CManagedBuffer
{
public:
    typedef typename BufferTraits<TBuffer>::Format Format;
    typedef CBufferManager<TBuffer, Format, BufferTraits<TBuffer>::kMaxElements, BufferTraits<TBuffer>::kGranule>
        Manager;

    // The system-memory copy (its size is fixed at creation). With bModify the
    // buffer is uploaded again at the next Update.
    BYTE* Lock(bool bModify);
    // Uploads the pool's changed members when this one is not up to date.
    // Afterwards GetBuffer() is the holding buffer, or none when the device
    // could not create it (logged; the next Update tries again).
    void Update();

    TBuffer GetBuffer() const { return m_pBuffer; }
    DWORD GetOffset() const { return m_dwOffset; }
    DWORD GetElementSize() const { return m_dwElementSize; }
    DWORD GetElementCount() const { return m_dwElementCount; }
    // First element inside the Direct3D buffer (an index buffer's start index).
    DWORD GetStartIndex() const { return m_dwElementSize ? m_dwOffset / m_dwElementSize : 0; }
    DWORD GetSize() const { return static_cast<DWORD>(m_Data.size()); }
    const BYTE* GetData() const { return m_Data.data(); }
    const std::string& GetName() const { return m_strName; }
    bool IsUploaded() const { return m_bUploaded; }
    bool IsSeparate() const { return m_bSeparate; }
    Format GetFormat() const { return m_Format; }
    DWORD GetUsage() const { return m_dwUsage; }
    D3DPOOL GetPool() const { return m_Pool; }

    // The fields below belong to the manager and its pools.
    std::vector<BYTE> m_Data;
    Manager* m_pManager;
    std::weak_ptr<BufferPool<TBuffer>> m_pPoolInfo;
    TBuffer m_pBuffer; // not owned: the pool holds it
    DWORD m_dwOffset;
    bool m_bUploaded;
    bool m_bSeparate;
    Format m_Format;
    DWORD m_dwUsage;
    D3DPOOL m_Pool;
    DWORD m_dwElementSize;
    DWORD m_dwElementCount;
    std::string m_strName;
};

typedef CManagedBuffer<IDirect3DVertexBuffer9*> CManagedVertexBuffer;
typedef CManagedBuffer<IDirect3DIndexBuffer9*> CManagedIndexBuffer;

extern template class CManagedBuffer<IDirect3DVertexBuffer9*>;
extern template class CManagedBuffer<IDirect3DIndexBuffer9*>;
