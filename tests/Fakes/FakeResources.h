// Small stand-ins for the resources a fake device hands out: surfaces,
// textures, vertex and index buffers, shaders. Each holds a reference on its
// device, as real resources do, and keeps its bytes in memory so tests can
// read what was uploaded.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d9.h>

// Only pointers to the device appear in this header, so the declaration is enough; code that calls
// the device needs its full definition.
class FakeDirect3DDevice9;

// Base of the fakes for interfaces that derive from IDirect3DResource9. The interface is the
// template argument so that one set of IUnknown and resource methods can override those of
// surfaces, textures and buffers alike.
template <class TInterface>
class FakeResource : public TInterface
{
public:
    // An implicit resource (the swap chain's surfaces) neither holds the
    // device nor counts as the application's.
    FakeResource(FakeDirect3DDevice9* pDevice, D3DRESOURCETYPE type, D3DPOOL pool, bool bImplicit = false);
    // Virtual because the interfaces have no virtual destructor of their own, and derived fakes
    // such as FakeTexture have clean-up to run.
    virtual ~FakeResource();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;
    // Private data is not kept: the three calls report E_NOTIMPL, and the out parameters of
    // GetPrivateData are left untouched.
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return E_NOTIMPL; }
    // Priorities are not stored, so the previous priority reported here is 0 whatever was set
    // before.
    DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
    void STDMETHODCALLTYPE PreLoad() override {}
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return m_Type; }

    // Reads the count without an AddRef and Release pair, so that looking at it does not change
    // it.
    ULONG RefCount() const { return m_nRefs; }

protected:
    FakeDirect3DDevice9* m_pFakeDevice;
    // Set once from the constructor's argument and answered by GetType, so a derived class must
    // pass the type that matches its interface.
    D3DRESOURCETYPE m_Type;
    D3DPOOL m_Pool;
    bool m_bImplicit;
    // A surface of a texture counts its references on the texture.
    IUnknown* m_pContainer = nullptr;
    // Has no initializer here, unlike m_pContainer, so the constructor has to give it its starting
    // value.
    ULONG m_nRefs;
};

// A surface that stands alone, belongs to a texture (pContainer given) or is implicit. The last
// two differ in whose reference count they use.
class FakeSurface : public FakeResource<IDirect3DSurface9>
{
public:
    FakeSurface(FakeDirect3DDevice9* pDevice, const D3DSURFACE_DESC& desc, IUnknown* pContainer = nullptr,
                bool bImplicit = false);

    HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) override;
    // Succeeds without looking for a matching lock, so a test cannot learn from it whether locks
    // and unlocks are paired.
    HRESULT STDMETHODCALLTYPE UnlockRect() override { return S_OK; }
    // No GDI access: callers get the error and have to take their path for surfaces without a
    // device context.
    HRESULT STDMETHODCALLTYPE GetDC(HDC*) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return D3DERR_INVALIDCALL; }

    D3DSURFACE_DESC m_Desc;
    std::vector<BYTE> m_Bytes;
};

// A texture is a list of FakeSurface levels; description, locking and surface access all take the
// level's index into that list.
class FakeTexture : public FakeResource<IDirect3DTexture9>
{
public:
    FakeTexture(FakeDirect3DDevice9* pDevice, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool);
    ~FakeTexture() override;

    DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
    // The count comes from the list itself, so the list must hold exactly one surface for each
    // level.
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return static_cast<DWORD>(m_Levels.size()); }
    // Accepts any filter but does not keep it: GetAutoGenFilterType still answers linear
    // afterwards.
    HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return S_OK; }
    D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
    // Fills no level, so the bytes of the smaller levels are only what was written to them
    // directly.
    void STDMETHODCALLTYPE GenerateMipSubLevels() override {}
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurface) override;
    HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                                       DWORD flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT*) override { return S_OK; }

    // Plain pointers that hold no reference: keeping one does not keep the texture alive, and it
    // must not be used after the texture is gone.
    std::vector<FakeSurface*> m_Levels;
};

// One lock as the buffer saw it.
struct FakeLock
{
    // In bytes from the start of the device buffer, not in vertices or indices.
    UINT offset;
    UINT size;
    DWORD flags;
};

// Vertex and index buffers differ only in interface and description type, so both share this code.
// Contents, lock record and lock result are public for tests to read or set.
template <class TInterface, class TDesc>
class FakeBuffer : public FakeResource<TInterface>
{
public:
    FakeBuffer(FakeDirect3DDevice9* pDevice, D3DRESOURCETYPE type, const TDesc& desc);

    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** ppData, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Unlock() override { return S_OK; }
    // Copies the whole description; pDesc must not be null.
    HRESULT STDMETHODCALLTYPE GetDesc(TDesc* pDesc) override
    {
        *pDesc = m_Desc;
        return S_OK;
    }

    TDesc m_Desc;
    std::vector<BYTE> m_Bytes;
    // Grows over the buffer's whole life. A test that counts the locks of one step has to clear it
    // before that step.
    std::vector<FakeLock> m_Locks;
    HRESULT m_hrLock = S_OK; // what Lock answers
};

// The description type must be the one the interface's own GetDesc takes, or the override does not
// compile.
typedef FakeBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC> FakeVertexBuffer;
typedef FakeBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC> FakeIndexBuffer;

// Shaders and vertex declarations: nothing but a reference on the device and
// what they were made from.
template <class TInterface>
class FakeDeviceChild : public TInterface
{
public:
    // One QueryInterface serves several interfaces, so each concrete class passes in the id of its
    // own.
    FakeDeviceChild(FakeDirect3DDevice9* pDevice, REFIID iid);
    virtual ~FakeDeviceChild();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    // A plain increment, not an interlocked one, so the count is right only while one thread uses
    // the object.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;
    ULONG RefCount() const { return m_nRefs; }

private:
    FakeDirect3DDevice9* m_pFakeDevice;
    IID m_Iid;
    ULONG m_nRefs;
};

class FakeVertexShader : public FakeDeviceChild<IDirect3DVertexShader9>
{
public:
    explicit FakeVertexShader(FakeDirect3DDevice9* pDevice)
        : FakeDeviceChild<IDirect3DVertexShader9>(pDevice, IID_IDirect3DVertexShader9)
    {
    }
    // Reports a function of zero bytes and ignores the data pointer, so a caller that asks for the
    // size first has nothing to fetch. pSize must not be null.
    HRESULT STDMETHODCALLTYPE GetFunction(void*, UINT* pSize) override
    {
        *pSize = 0;
        return S_OK;
    }
};

class FakePixelShader : public FakeDeviceChild<IDirect3DPixelShader9>
{
public:
    explicit FakePixelShader(FakeDirect3DDevice9* pDevice)
        : FakeDeviceChild<IDirect3DPixelShader9>(pDevice, IID_IDirect3DPixelShader9)
    {
    }
    // As for vertex shaders: the size is always 0, the data pointer is not written and pSize is
    // required.
    HRESULT STDMETHODCALLTYPE GetFunction(void*, UINT* pSize) override
    {
        *pSize = 0;
        return S_OK;
    }
};

class FakeVertexDeclaration : public FakeDeviceChild<IDirect3DVertexDeclaration9>
{
public:
    // The elements up to and including D3DDECL_END.
    FakeVertexDeclaration(FakeDirect3DDevice9* pDevice, const D3DVERTEXELEMENT9* pElements);
    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* pElements, UINT* pCount) override;

    // The end marker is stored too, so a declaration of two elements has three entries here.
    std::vector<D3DVERTEXELEMENT9> m_Elements;
};
