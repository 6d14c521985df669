// What differs between the vertex-buffer and the index-buffer pools: the
// format type, the pool limits and the device calls.
#pragma once

#include <cstdint>

#include <d3d9.h>

class CDeviceStateCache;

template <class TBuffer>
struct BufferTraits;

template <>
struct BufferTraits<IDirect3DVertexBuffer9*>
{
    typedef unsigned long Format; // flexible-vertex-format code
    static const unsigned long kMaxElements = 4294967295ul; // no limit
    static const unsigned long kGranule = 5000; // vertices
    static const char* const kUpdateName;

    static DWORD ElementSize(Format fvf);
    // Vertex buffers live in the pool the caller asks for.
    static D3DPOOL EffectivePool(D3DPOOL pool) { return pool; }
    static HRESULT Create(IDirect3DDevice9* pDevice, UINT bytes, DWORD usage, Format fvf, D3DPOOL pool,
                          IDirect3DVertexBuffer9** ppBuffer);
    static uint32_t& Counter(CDeviceStateCache* pCache);
};

template <>
struct BufferTraits<IDirect3DIndexBuffer9*>
{
    typedef _D3DFORMAT Format; // D3DFMT_INDEX16 or D3DFMT_INDEX32
    static const unsigned long kMaxElements = 1000000; // indices per pool
    static const unsigned long kGranule = 40000; // indices
    static const char* const kUpdateName;

    static DWORD ElementSize(Format format) { return format == D3DFMT_INDEX16 ? 2 : 4; }
    static D3DPOOL EffectivePool(D3DPOOL) { return D3DPOOL_DEFAULT; }
    static HRESULT Create(IDirect3DDevice9* pDevice, UINT bytes, DWORD usage, Format format, D3DPOOL pool,
                          IDirect3DIndexBuffer9** ppBuffer);
    static uint32_t& Counter(CDeviceStateCache* pCache);
};
