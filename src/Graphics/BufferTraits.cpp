/*
 * Supplies the device calls and memory counters that the pool template needs for each of its two
 * buffer types. The pool calls Create when it must grow and then adds the new size to whatever
 * Counter refers to.
 */
#include "Graphics/BufferTraits.h"

#include <d3dx9mesh.h>

#include "Graphics/DeviceStateCache.h"

// The pools' names in their failure lines.
const char* const BufferTraits<IDirect3DVertexBuffer9*>::kUpdateName =
    "CBufferManager<struct IDirect3DVertexBuffer9 *,unsigned long,4294967295,5000>::TBufferInfo::UpdateManagedBuffers";
const char* const BufferTraits<IDirect3DIndexBuffer9*>::kUpdateName =
    "CBufferManager<struct IDirect3DIndexBuffer9 *,enum _D3DFORMAT,1000000,40000>::TBufferInfo::UpdateManagedBuffers";

// The size follows from the format code: a transformed position, a diffuse colour and one texture
// coordinate pair give 16 + 4 + 8 = 28 bytes.
DWORD BufferTraits<IDirect3DVertexBuffer9*>::ElementSize(Format fvf)
{
    return D3DXGetFVFVertexSize(fvf);
}

HRESULT BufferTraits<IDirect3DVertexBuffer9*>::Create(IDirect3DDevice9* pDevice, UINT bytes, DWORD usage, Format fvf,
                                                      D3DPOOL pool, IDirect3DVertexBuffer9** ppBuffer)
{
    return pDevice->CreateVertexBuffer(bytes, usage, fvf, pool, ppBuffer, nullptr);
}

// Returned by reference, so the pool can add and subtract in place.
uint32_t& BufferTraits<IDirect3DVertexBuffer9*>::Counter(CDeviceStateCache* pCache)
{
    return pCache->m_dwVertexBufferMemory;
}

HRESULT BufferTraits<IDirect3DIndexBuffer9*>::Create(IDirect3DDevice9* pDevice, UINT bytes, DWORD usage,
                                                     Format format, D3DPOOL pool, IDirect3DIndexBuffer9** ppBuffer)
{
    return pDevice->CreateIndexBuffer(bytes, usage, format, pool, ppBuffer, nullptr);
}

uint32_t& BufferTraits<IDirect3DIndexBuffer9*>::Counter(CDeviceStateCache* pCache)
{
    return pCache->m_dwIndexBufferMemory;
}
