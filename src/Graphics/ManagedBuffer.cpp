/*
 * A modifying Lock marks the buffer stale, and Update then has its pool upload.
 */
#include "Graphics/ManagedBuffer.h"

#include "Graphics/BufferPool.h"

template <class TBuffer>
BYTE* CManagedBuffer<TBuffer>::Lock(bool bModify)
{
    if (bModify)
        m_bUploaded = false;
    return m_Data.data();
}

template <class TBuffer>
void CManagedBuffer<TBuffer>::Update()
{
    if (m_bUploaded)
        return;
    // The pool is held weakly; once it is gone, nothing is uploaded.
    if (std::shared_ptr<BufferPool<TBuffer>> pPool = m_pPoolInfo.lock())
        pPool->UpdateManagedBuffers();
}

template class CManagedBuffer<IDirect3DVertexBuffer9*>;
template class CManagedBuffer<IDirect3DIndexBuffer9*>;
