/*
 * Keeps Direct3D resources in ordinary memory and gives them COM lifetimes. A counted resource
 * takes a device reference and reports its pool when built, and undoes both when its last Release
 * deletes it, so the device outlives it. A texture owns its level surfaces, which pass AddRef and
 * Release on to it: holding one level keeps the whole texture alive. Shaders and declarations hold
 * the device too but are not reported as resources.
 */
#include "Fakes/FakeResources.h"

#include <algorithm>

#include "Fakes/FakeDirect3DDevice9.h"

namespace
{

// Meant for uncompressed formats only; LockRect asks DxtBlockBytes first, since a compressed
// format would fall into the default here.
UINT BytesPerPixel(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16:
    case D3DFMT_R16F:
        return 2;
    case D3DFMT_A16B16G16R16F:
        return 8;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    // Covers the 32-bit formats, such as A8R8G8B8 and D24S8. A format of another size needs its
    // own case, or LockRect computes a wrong pitch.
    default:
        return 4;
    }
}

// The bytes of one 4 x 4 block; 0 for formats that are not block-compressed.
UINT DxtBlockBytes(D3DFORMAT format)
{
    switch (format)
    {
    // A DXT1 block is two 16-bit colours and sixteen 2-bit indices, 8 bytes together; the other
    // formats add 8 bytes of alpha.
    case D3DFMT_DXT1:
        return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 16;
    default:
        return 0;
    }
}

UINT FullMipChain(UINT width, UINT height)
{
    UINT levels = 1;
    while (width > 1 || height > 1)
    {
        // The shorter side stays at 1 while the longer one goes on halving: 8 x 2 goes to 4 x 1, 2
        // x 1 and 1 x 1, which makes 4 levels.
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

} // namespace

// The new object starts with one reference, which belongs to its creator. An implicit one leaves
// the device's counts alone, because its owner already accounts for it.
template <class TInterface>
FakeResource<TInterface>::FakeResource(FakeDirect3DDevice9* pDevice, D3DRESOURCETYPE type, D3DPOOL pool,
                                       bool bImplicit)
    : m_pFakeDevice(pDevice), m_Type(type), m_Pool(pool), m_bImplicit(bImplicit), m_nRefs(1)
{
    if (!m_bImplicit)
    {
        m_pFakeDevice->AddRef();
        m_pFakeDevice->ResourceCreated(m_Pool);
    }
}

template <class TInterface>
FakeResource<TInterface>::~FakeResource()
{
    if (!m_bImplicit)
    {
        // Reported first, because the Release below may be the last one and destroy the device.
        m_pFakeDevice->ResourceDestroyed(m_Pool);
        m_pFakeDevice->Release();
    }
}

template <class TInterface>
HRESULT STDMETHODCALLTYPE FakeResource<TInterface>::QueryInterface(REFIID riid, void** ppObject)
{
    if (riid == IID_IUnknown || riid == __uuidof(TInterface))
    {
        AddRef();
        *ppObject = static_cast<TInterface*>(this);
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

template <class TInterface>
ULONG STDMETHODCALLTYPE FakeResource<TInterface>::AddRef()
{
    // The surface's own count is left untouched here, so a level can never delete itself.
    if (m_pContainer)
        return m_pContainer->AddRef();
    return ++m_nRefs;
}

template <class TInterface>
ULONG STDMETHODCALLTYPE FakeResource<TInterface>::Release()
{
    if (m_pContainer)
        return m_pContainer->Release();
    // Copied to a local because the member is gone once the object has deleted itself.
    const ULONG refs = --m_nRefs;
    if (refs == 0)
        delete this;
    return refs;
}

template <class TInterface>
HRESULT STDMETHODCALLTYPE FakeResource<TInterface>::GetDevice(IDirect3DDevice9** ppDevice)
{
    m_pFakeDevice->AddRef();
    *ppDevice = m_pFakeDevice;
    return S_OK;
}

FakeSurface::FakeSurface(FakeDirect3DDevice9* pDevice, const D3DSURFACE_DESC& desc, IUnknown* pContainer,
                         bool bImplicit)
    // A texture's level is counted with the texture.
    : FakeResource<IDirect3DSurface9>(pDevice, D3DRTYPE_SURFACE, desc.Pool, bImplicit || pContainer != nullptr),
      m_Desc(desc)
{
    // The pointer is stored without a reference: the texture owns the level, and a reference back
    // would keep both alive for good.
    m_pContainer = pContainer;
}

HRESULT STDMETHODCALLTYPE FakeSurface::GetContainer(REFIID riid, void** ppContainer)
{
    if (m_pContainer)
        return m_pContainer->QueryInterface(riid, ppContainer);
    return m_pFakeDevice->QueryInterface(riid, ppContainer);
}

HRESULT STDMETHODCALLTYPE FakeSurface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    *pDesc = m_Desc;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSurface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT*, DWORD)
{
    // Block-compressed surfaces are rows of 4 x 4 blocks, as on a real
    // device: a level under 4 pixels still holds a whole block.
    const UINT blockBytes = DxtBlockBytes(m_Desc.Format);
    const UINT pitch = blockBytes ? std::max(1u, (m_Desc.Width + 3) / 4) * blockBytes
                                  : m_Desc.Width * BytesPerPixel(m_Desc.Format);
    const UINT rows = blockBytes ? std::max(1u, (m_Desc.Height + 3) / 4) : m_Desc.Height;
    // Allocated on the first lock and kept, so a later lock sees what was written before. A 10 x
    // 10 DXT5 surface has 3 blocks each way: a pitch of 48, 3 rows and 144 bytes.
    if (m_Bytes.empty())
        m_Bytes.assign(static_cast<size_t>(pitch) * rows, 0);
    pLockedRect->Pitch = static_cast<INT>(pitch);
    pLockedRect->pBits = m_Bytes.data();
    return S_OK;
}

FakeTexture::FakeTexture(FakeDirect3DDevice9* pDevice, UINT width, UINT height, UINT levels, DWORD usage,
                         D3DFORMAT format, D3DPOOL pool)
    : FakeResource<IDirect3DTexture9>(pDevice, D3DRTYPE_TEXTURE, pool)
{
    if (levels == 0)
        levels = FullMipChain(width, height);
    // The sizes stop at 1 x 1, so asking for more levels than the chain has repeats that size.
    for (UINT level = 0; level < levels; ++level)
    {
        D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
        m_Levels.push_back(new FakeSurface(pDevice, desc, this));
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
}

FakeTexture::~FakeTexture()
{
    // Deleted directly, since Release on a level would go to this texture, which is already being
    // destroyed.
    for (FakeSurface* pLevel : m_Levels)
        delete pLevel;
}

HRESULT STDMETHODCALLTYPE FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc)
{
    if (level >= m_Levels.size())
        return D3DERR_INVALIDCALL;
    *pDesc = m_Levels[level]->m_Desc;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurface)
{
    *ppSurface = nullptr;
    if (level >= m_Levels.size())
        return D3DERR_INVALIDCALL;
    // Goes through the level to the texture, so the caller's later Release of the surface balances
    // it.
    m_Levels[level]->AddRef();
    *ppSurface = m_Levels[level];
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeTexture::LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                                DWORD flags)
{
    if (level >= m_Levels.size())
        return D3DERR_INVALIDCALL;
    return m_Levels[level]->LockRect(pLockedRect, pRect, flags);
}

template <class TInterface, class TDesc>
FakeBuffer<TInterface, TDesc>::FakeBuffer(FakeDirect3DDevice9* pDevice, D3DRESOURCETYPE type, const TDesc& desc)
    : FakeResource<TInterface>(pDevice, type, desc.Pool), m_Desc(desc), m_Bytes(desc.Size, 0xCD)
{
}

template <class TInterface, class TDesc>
HRESULT STDMETHODCALLTYPE FakeBuffer<TInterface, TDesc>::Lock(UINT offset, UINT size, void** ppData, DWORD flags)
{
    // Noted before the checks, so a test also sees the locks that are refused.
    m_Locks.push_back(FakeLock{offset, size, flags});
    *ppData = nullptr;
    // A test can set m_hrLock to a failure code to make locking fail; the caller then gets a null
    // pointer with it.
    if (FAILED(m_hrLock))
        return m_hrLock;
    if (offset + size > m_Bytes.size())
        return D3DERR_INVALIDCALL;
    *ppData = m_Bytes.data() + offset;
    return S_OK;
}

// Takes a device reference but does not call ResourceCreated, so a living shader or declaration
// does not block Reset.
template <class TInterface>
FakeDeviceChild<TInterface>::FakeDeviceChild(FakeDirect3DDevice9* pDevice, REFIID iid)
    : m_pFakeDevice(pDevice), m_Iid(iid), m_nRefs(1)
{
    m_pFakeDevice->AddRef();
}

template <class TInterface>
FakeDeviceChild<TInterface>::~FakeDeviceChild()
{
    m_pFakeDevice->Release();
}

template <class TInterface>
HRESULT STDMETHODCALLTYPE FakeDeviceChild<TInterface>::QueryInterface(REFIID riid, void** ppObject)
{
    if (riid == IID_IUnknown || riid == m_Iid)
    {
        AddRef();
        *ppObject = this;
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

template <class TInterface>
ULONG STDMETHODCALLTYPE FakeDeviceChild<TInterface>::Release()
{
    const ULONG refs = --m_nRefs;
    if (refs == 0)
        delete this;
    return refs;
}

template <class TInterface>
HRESULT STDMETHODCALLTYPE FakeDeviceChild<TInterface>::GetDevice(IDirect3DDevice9** ppDevice)
{
    m_pFakeDevice->AddRef();
    *ppDevice = m_pFakeDevice;
    return S_OK;
}

FakeVertexDeclaration::FakeVertexDeclaration(FakeDirect3DDevice9* pDevice, const D3DVERTEXELEMENT9* pElements)
    : FakeDeviceChild<IDirect3DVertexDeclaration9>(pDevice, IID_IDirect3DVertexDeclaration9)
{
    for (const D3DVERTEXELEMENT9* p = pElements;; ++p)
    {
        // Stored before the test, so the end marker becomes part of the list and an empty
        // declaration still has one element.
        m_Elements.push_back(*p);
        if (p->Stream == 0xFF)
            break;
    }
}

// Made for two calls: the first with null elements to learn the count, the second with room for
// that many. The count includes the end marker, so two real elements give 3.
HRESULT STDMETHODCALLTYPE FakeVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElements, UINT* pCount)
{
    *pCount = static_cast<UINT>(m_Elements.size());
    if (pElements)
        std::copy(m_Elements.begin(), m_Elements.end(), pElements);
    return S_OK;
}

// The template bodies are in this source file, so every interface used elsewhere must be
// instantiated here; leaving one out shows up as a link error.
template class FakeDeviceChild<IDirect3DVertexShader9>;
template class FakeDeviceChild<IDirect3DPixelShader9>;
template class FakeDeviceChild<IDirect3DVertexDeclaration9>;

template class FakeResource<IDirect3DSurface9>;
template class FakeResource<IDirect3DTexture9>;
template class FakeResource<IDirect3DVertexBuffer9>;
template class FakeResource<IDirect3DIndexBuffer9>;
// The description type must have Pool and Size members, which the FakeBuffer constructor reads.
template class FakeBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class FakeBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;
