/*
 * Plays a Direct3D 9 device in memory, so code under test can run without a graphics card. Most
 * calls first pass their name and arguments to Record, and the HRESULT it returns decides whether
 * a setter stores its value or a create call builds a fake object. Part of the state (transforms,
 * render, stage and sampler states, render target, depth surface, vertex shader) can be read back
 * through the getters; the rest lives only in the log. The constructor and Reset share one path:
 * swap chain surfaces are made from m_PresentParams first, then ResetState binds them, so that
 * order has to stay.
 */
#include "Fakes/FakeDirect3DDevice9.h"

#include <cstring>

#include "Fakes/FakeDirect3D9.h"
#include "Fakes/FakeResources.h"

namespace
{
// Tells Clear whether a stencil clear can work on the bound depth surface. D3DFMT_D24S8 gives
// true; D3DFMT_D16 and D3DFMT_D24X8 give false, as they have no stencil bits.
bool FormatHasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D24FS8;
}

// Packs a stage or sampler number and a state type into one map key, the number in the upper 32
// bits. Unit 1 with type 2 gives 0x100000002, so two different pairs cannot share a key. The cast
// has to come before the shift, because shifting a 32-bit DWORD by 32 is undefined.
uint64_t StageKey(DWORD unit, DWORD type)
{
    return (static_cast<uint64_t>(unit) << 32) | type;
}

} // namespace

// Both arguments may be null: the device then makes its own FakeDirect3D9 and uses built-in
// present parameters. The caps come from DefaultCaps, not from the adapter table of pD3D, so a
// test that changes an adapter's caps has to change m_Caps as well.
FakeDirect3DDevice9::FakeDirect3DDevice9(FakeDirect3D9* pD3D, const D3DPRESENT_PARAMETERS* pParams)
    : m_Caps(FakeDirect3D9::DefaultCaps())
{
    if (pD3D)
    {
        // The device keeps its own reference, so the Direct3D object outlives it even if the test
        // releases its pointer first.
        pD3D->AddRef();
        m_pD3D = pD3D;
    }
    else
    {
        // A new FakeDirect3D9 starts with one reference, which the device takes over. No AddRef is
        // needed here, and the single Release in the destructor balances both branches.
        m_pD3D = new FakeDirect3D9();
    }
    // The desktop mode is fixed here and does not follow pParams or a later Reset; GetDisplayMode
    // reports it until a test changes the member.
    m_DisplayMode = {800, 600, 60, D3DFMT_X8R8G8B8};
    std::memset(&m_PresentParams, 0, sizeof(m_PresentParams));
    if (pParams)
    {
        m_PresentParams = *pParams;
    }
    else
    {
        // The default is an 800 x 600 windowed swap chain with a D24S8 depth surface, so depth and
        // stencil clears work on a device made without parameters.
        m_PresentParams.BackBufferWidth = 800;
        m_PresentParams.BackBufferHeight = 600;
        m_PresentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
        m_PresentParams.BackBufferCount = 1;
        m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        m_PresentParams.Windowed = TRUE;
        m_PresentParams.EnableAutoDepthStencil = TRUE;
        m_PresentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    }
    // An identity ramp: multiplying by 257 spreads 0..255 over the full 16-bit range, so 0 stays
    // 0, 128 becomes 32896 and 255 becomes 65535.
    for (int i = 0; i < 256; ++i)
        m_GammaRamp.red[i] = m_GammaRamp.green[i] = m_GammaRamp.blue[i] = static_cast<WORD>(i * 257);
    // The surfaces must exist before ResetState, which calls AddRef on the back buffer without a
    // null check.
    CreateSwapChainSurfaces();
    ResetState();
}

// Runs from Release when the count reaches zero. It gives back what the device holds references
// to: the vertex shader, the bound and swap chain surfaces, and the Direct3D object last. Bound
// textures are left alone, because SetTexture took no reference on them.
FakeDirect3DDevice9::~FakeDirect3DDevice9()
{
    if (m_pVertexShader)
        m_pVertexShader->Release();
    ReleaseSwapChainSurfaces();
    if (m_pD3D)
        m_pD3D->Release();
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::QueryInterface(REFIID riid, void** ppObject)
{
    // Just these two interfaces are answered. The reference added here belongs to the caller; for
    // another interface the output is set to null and the count does not change.
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9)
    {
        AddRef();
        *ppObject = static_cast<IDirect3DDevice9*>(this);
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FakeDirect3DDevice9::AddRef()
{
    return ++m_nRefs;
}

ULONG STDMETHODCALLTYPE FakeDirect3DDevice9::Release()
{
    // The count is copied to a local because m_nRefs no longer exists once the object has deleted
    // itself.
    const ULONG refs = --m_nRefs;
    if (refs == 0)
        delete this;
    return refs;
}

// Keeps the two counters of live resources. A resource has to pass the same pool here and to
// ResourceDestroyed; otherwise the default-pool count stays wrong and Reset refuses, or accepts,
// when it should not.
void FakeDirect3DDevice9::ResourceCreated(D3DPOOL pool)
{
    ++m_nLiveResources;
    if (pool == D3DPOOL_DEFAULT)
        ++m_nLiveDefaultPool;
}

// The counterpart of ResourceCreated. Once the default-pool count is back at zero, Reset can go
// through.
void FakeDirect3DDevice9::ResourceDestroyed(D3DPOOL pool)
{
    --m_nLiveResources;
    if (pool == D3DPOOL_DEFAULT)
        --m_nLiveDefaultPool;
}

// Builds the back buffer and, if asked for, the depth surface from m_PresentParams. It overwrites
// both pointers, so a caller that already has surfaces must run ReleaseSwapChainSurfaces first, as
// Reset does. One back buffer is made whatever BackBufferCount says, and the size is used as
// given.
void FakeDirect3DDevice9::CreateSwapChainSurfaces()
{
    // The swap chain's own surfaces: neither counted as the application's
    // resources nor holding the device.
    D3DSURFACE_DESC desc = {};
    desc.Format = m_PresentParams.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = m_PresentParams.BackBufferWidth;
    desc.Height = m_PresentParams.BackBufferHeight;
    m_pBackBuffer = new FakeSurface(this, desc, nullptr, true);
    if (m_PresentParams.EnableAutoDepthStencil)
    {
        // The descriptor is reused with only format and usage changed, so the depth surface gets
        // the same width and height as the back buffer.
        desc.Format = m_PresentParams.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        m_pAutoDepthStencil = new FakeSurface(this, desc, nullptr, true);
    }
}

// Drops the device's references in two steps: first the bindings, which may point to surfaces of
// the application, then the swap chain's own surfaces. Setting every pointer to null keeps a
// following ResetState from releasing them again. It also leaves m_pAutoDepthStencil null if the
// new parameters ask for no depth surface.
void FakeDirect3DDevice9::ReleaseSwapChainSurfaces()
{
    // The list holds addresses of the members, so that the loop can clear the members themselves
    // and not just copies of the pointers.
    for (IDirect3DSurface9** ppBound : {&m_pRenderTarget, &m_pDepthStencil})
    {
        if (*ppBound)
            (*ppBound)->Release();
        *ppBound = nullptr;
    }
    for (FakeSurface** ppSurface : {&m_pBackBuffer, &m_pAutoDepthStencil})
    {
        if (*ppSurface)
            (*ppSurface)->Release();
        *ppSurface = nullptr;
    }
}

// Puts bindings and state maps back to their starting point. It expects a back buffer to exist.
// The material, lights, clip planes and gamma ramp are not touched here, so they keep their values
// across a Reset.
void FakeDirect3DDevice9::ResetState()
{
    // An empty map is the reset state: the getters answer 0, or the identity matrix for
    // transforms, when they find no entry.
    m_RenderStates.clear();
    m_TextureStageStates.clear();
    m_SamplerStates.clear();
    m_Transforms.clear();
    // The viewport covers the whole back buffer with depth range 0 to 1. After a Reset to 1024 x
    // 768 it is 0, 0, 1024, 768.
    m_Viewport = {0, 0, m_PresentParams.BackBufferWidth, m_PresentParams.BackBufferHeight, 0.0f, 1.0f};
    if (m_pRenderTarget)
        m_pRenderTarget->Release();
    // The binding holds a second reference besides the one in m_pBackBuffer. That is why releasing
    // the old binding first cannot destroy the back buffer, even when it was the bound target.
    m_pRenderTarget = m_pBackBuffer;
    m_pRenderTarget->AddRef();
    if (m_pDepthStencil)
        m_pDepthStencil->Release();
    // May be null, when the present parameters ask for no automatic depth surface; depth and
    // stencil clears then fail until one is bound.
    m_pDepthStencil = m_pAutoDepthStencil;
    if (m_pDepthStencil)
        m_pDepthStencil->AddRef();
    if (m_pVertexShader)
        m_pVertexShader->Release();
    m_pVertexShader = nullptr;
    // Clearing without Release is right here, since SetTexture stores plain pointers and takes no
    // references.
    std::memset(m_Textures, 0, sizeof(m_Textures));
}

// A failure from Record comes first; otherwise the answer is m_hrCooperativeLevel. A test
// simulates a lost device through that member, and a successful Reset does not change it, so the
// test has to set it back itself.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::TestCooperativeLevel()
{
    const HRESULT hr = Record("TestCooperativeLevel", {});
    return FAILED(hr) ? hr : m_hrCooperativeLevel;
}

UINT STDMETHODCALLTYPE FakeDirect3DDevice9::GetAvailableTextureMem()
{
    // A fixed 536,870,912 bytes; creating textures does not lower it.
    return 512u * 1024 * 1024;
}

// Hands out the Direct3D object with an added reference, which the caller has to release.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetDirect3D(IDirect3D9** ppD3D9)
{
    m_pD3D->AddRef();
    *ppD3D9 = m_pD3D;
    return S_OK;
}

// On failure pCaps is left as the caller had it, unlike the create calls, which set their output
// to null before they check the result.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetDeviceCaps(D3DCAPS9* pCaps)
{
    const HRESULT hr = Record("GetDeviceCaps", {});
    if (SUCCEEDED(hr))
        *pCaps = m_Caps;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetDisplayMode(UINT, D3DDISPLAYMODE* pMode)
{
    *pMode = m_DisplayMode;
    return S_OK;
}

// Apart from the window these are fixed values, not the arguments of a CreateDevice call. The
// focus window is taken from hDeviceWindow of the present parameters, so it is null on a device
// made without parameters and follows a later Reset.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    pParameters->AdapterOrdinal = 0;
    pParameters->DeviceType = D3DDEVTYPE_HAL;
    pParameters->hFocusWindow = m_PresentParams.hDeviceWindow;
    pParameters->BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain)
{
    *pSwapChain = nullptr;
    // The call is logged, but its result is not used: the answer is D3DERR_NOTAVAILABLE whatever
    // Record returns.
    Record("GetSwapChain", {iSwapChain});
    return D3DERR_NOTAVAILABLE;
}

UINT STDMETHODCALLTYPE FakeDirect3DDevice9::GetNumberOfSwapChains()
{
    return 1;
}

// Checks before it changes anything: a failure from Record or a live default-pool resource returns
// with surfaces and state as they were. The call is logged even when it is refused, so a test can
// count attempts.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    HRESULT hr = Record("Reset", {Pointer(pPresentationParameters)});
    if (FAILED(hr))
        return hr;
    // As on a real device: every default-pool resource must be gone first.
    if (m_nLiveDefaultPool > 0)
        return D3DERR_INVALIDCALL;
    // With null parameters the surfaces and m_PresentParams stay, and only the state is reset.
    if (pPresentationParameters)
    {
        // The old surfaces go before the parameters are replaced and new ones are made, as
        // CreateSwapChainSurfaces would otherwise overwrite pointers that still hold references.
        ReleaseSwapChainSurfaces();
        m_PresentParams = *pPresentationParameters;
        CreateSwapChainSurfaces();
    }
    // Must follow the surface creation: the viewport is taken from the new parameters, and the
    // render target and depth bindings from the new surfaces.
    ResetState();
    return D3D_OK;
}

// Every index and type gives the same surface, with a reference the caller must release. A pointer
// kept over a Reset with new parameters refers to the old surface, not to the current back buffer.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9** ppBackBuffer)
{
    m_pBackBuffer->AddRef();
    *ppBackBuffer = m_pBackBuffer;
    return S_OK;
}

// The method has no return value, so the ramp is stored whatever Record returns. There is one ramp
// for all swap chain numbers; flags only appear in the log.
void STDMETHODCALLTYPE FakeDirect3DDevice9::SetGammaRamp(UINT swapchain_idx, DWORD flags, const D3DGAMMARAMP* ramp)
{
    Record("SetGammaRamp", {swapchain_idx, flags});
    m_GammaRamp = *ramp;
}

void STDMETHODCALLTYPE FakeDirect3DDevice9::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp)
{
    Record("GetGammaRamp", {iSwapChain});
    *pRamp = m_GammaRamp;
}

// Logs the requested size before the size hook runs. With a hook that rounds up to powers of two,
// a request for 100 x 60 is logged as 100 x 60 but builds a 128 x 64 texture, so a test can check
// both. The caller owns the returned reference.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                                             D3DFORMAT Format, D3DPOOL Pool,
                                                             IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    const HRESULT hr =
        Record("CreateTexture", {Width, Height, Levels, Usage, static_cast<uint64_t>(Format), static_cast<uint64_t>(Pool)});
    *ppTexture = nullptr;
    if (FAILED(hr))
        return hr;
    // Optional: without a hook the texture gets exactly the size asked for. It runs only after
    // Record has succeeded, so a scripted failure does not reach it.
    if (m_AdjustTextureSize)
        m_AdjustTextureSize(Width, Height);
    *ppTexture = new FakeTexture(this, Width, Height, Levels, Usage, Format, Pool);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                                  IDirect3DVertexBuffer9** ppVertexBuffer,
                                                                  HANDLE* pSharedHandle)
{
    const HRESULT hr = Record("CreateVertexBuffer", {Length, Usage, FVF, static_cast<uint64_t>(Pool)});
    *ppVertexBuffer = nullptr;
    if (FAILED(hr))
        return hr;
    // Filled by position, so the order must match the fields of D3DVERTEXBUFFER_DESC: format,
    // type, usage, pool, size, FVF.
    D3DVERTEXBUFFER_DESC desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage, Pool, Length, FVF};
    *ppVertexBuffer = new FakeVertexBuffer(this, D3DRTYPE_VERTEXBUFFER, desc);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                                 IDirect3DIndexBuffer9** ppIndexBuffer,
                                                                 HANDLE* pSharedHandle)
{
    const HRESULT hr =
        Record("CreateIndexBuffer", {Length, Usage, static_cast<uint64_t>(Format), static_cast<uint64_t>(Pool)});
    *ppIndexBuffer = nullptr;
    if (FAILED(hr))
        return hr;
    // Here the format is the caller's index format, 16 or 32 bits, where a vertex buffer has the
    // fixed D3DFMT_VERTEXDATA.
    D3DINDEXBUFFER_DESC desc = {Format, D3DRTYPE_INDEXBUFFER, Usage, Pool, Length};
    *ppIndexBuffer = new FakeIndexBuffer(this, D3DRTYPE_INDEXBUFFER, desc);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                                  D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                                  WINBOOL Lockable, IDirect3DSurface9** ppSurface,
                                                                  HANDLE* pSharedHandle)
{
    // The log gets only size and format. The multisample type and quality can be read from the
    // surface's descriptor instead, and Lockable is kept in neither.
    const HRESULT hr = Record("CreateRenderTarget", {Width, Height, static_cast<uint64_t>(Format)});
    *ppSurface = nullptr;
    if (FAILED(hr))
        return hr;
    D3DSURFACE_DESC desc = {Format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, MultiSample,
                            MultisampleQuality, Width, Height};
    *ppSurface = new FakeSurface(this, desc);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                         D3DMULTISAMPLE_TYPE MultiSample,
                                                                         DWORD MultisampleQuality, WINBOOL Discard,
                                                                         IDirect3DSurface9** ppSurface,
                                                                         HANDLE* pSharedHandle)
{
    // Logs more than CreateRenderTarget does: the multisample type, quality and the discard flag
    // too. The log is the one place where Discard can be seen, since the descriptor has no field
    // for it.
    const HRESULT hr = Record("CreateDepthStencilSurface", {Width, Height, static_cast<uint64_t>(Format),
                                                           static_cast<uint64_t>(MultiSample), MultisampleQuality,
                                                           static_cast<uint64_t>(Discard)});
    *ppSurface = nullptr;
    if (FAILED(hr))
        return hr;
    D3DSURFACE_DESC desc = {Format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, MultiSample,
                            MultisampleQuality, Width, Height};
    *ppSurface = new FakeSurface(this, desc);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                           D3DPOOL Pool, IDirect3DSurface9** ppSurface,
                                                                           HANDLE* pSharedHandle)
{
    const HRESULT hr =
        Record("CreateOffscreenPlainSurface", {Width, Height, static_cast<uint64_t>(Format), static_cast<uint64_t>(Pool)});
    *ppSurface = nullptr;
    if (FAILED(hr))
        return hr;
    // The pool is the caller's choice, whereas render targets and depth surfaces are made in
    // D3DPOOL_DEFAULT. Usage is 0 and there is no multisampling.
    D3DSURFACE_DESC desc = {Format, D3DRTYPE_SURFACE, 0, Pool, D3DMULTISAMPLE_NONE, 0, Width, Height};
    *ppSurface = new FakeSurface(this, desc);
    return S_OK;
}

// Index 0 is the target the device tracks; other indices are logged and succeed without being
// stored. A null surface for index 0 is refused, so a bound target can be replaced but not
// removed.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    const HRESULT hr = Record("SetRenderTarget", {RenderTargetIndex, Pointer(pRenderTarget)});
    if (FAILED(hr))
        return hr;
    if (RenderTargetIndex == 0)
    {
        if (!pRenderTarget)
            return D3DERR_INVALIDCALL;
        // The new surface is referenced before the old one is released. If both are the same and
        // the device holds the last reference, the other order would destroy the surface that is
        // being bound.
        pRenderTarget->AddRef();
        if (m_pRenderTarget)
            m_pRenderTarget->Release();
        m_pRenderTarget = pRenderTarget;
        // Setting a render target resets the viewport to its size.
        D3DSURFACE_DESC desc;
        pRenderTarget->GetDesc(&desc);
        // A viewport set earlier is lost here, so a caller that wants its own must call
        // SetViewport after SetRenderTarget.
        m_Viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    const HRESULT hr = Record("GetRenderTarget", {RenderTargetIndex});
    *ppRenderTarget = nullptr;
    if (FAILED(hr))
        return hr;
    // Targets above index 0 are not tracked, so asking for them gives D3DERR_NOTFOUND.
    if (RenderTargetIndex != 0 || !m_pRenderTarget)
        return D3DERR_NOTFOUND;
    m_pRenderTarget->AddRef();
    *ppRenderTarget = m_pRenderTarget;
    return S_OK;
}

// Null is allowed and unbinds the depth surface, after which Clear refuses depth and stencil
// flags. The viewport stays as it is.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    const HRESULT hr = Record("SetDepthStencilSurface", {Pointer(pNewZStencil)});
    if (FAILED(hr))
        return hr;
    // Referenced before the old one is released, for the same reason as in SetRenderTarget: the
    // two may be one surface.
    if (pNewZStencil)
        pNewZStencil->AddRef();
    if (m_pDepthStencil)
        m_pDepthStencil->Release();
    m_pDepthStencil = pNewZStencil;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    const HRESULT hr = Record("GetDepthStencilSurface", {});
    *ppZStencilSurface = nullptr;
    if (FAILED(hr))
        return hr;
    if (!m_pDepthStencil)
        return D3DERR_NOTFOUND;
    m_pDepthStencil->AddRef();
    *ppZStencilSurface = m_pDepthStencil;
    return S_OK;
}

// The log holds only the state number; a test reads the matrix itself through GetTransform.
// MultiplyTransform does not change what is stored here.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    const HRESULT hr = Record("SetTransform", {static_cast<uint64_t>(state)});
    if (SUCCEEDED(hr))
        m_Transforms[state] = *matrix;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    auto it = m_Transforms.find(State);
    if (it == m_Transforms.end())
    {
        // A transform not set since the last reset reads as the identity matrix: all zero, then
        // ones on the diagonal.
        std::memset(pMatrix, 0, sizeof(*pMatrix));
        pMatrix->_11 = pMatrix->_22 = pMatrix->_33 = pMatrix->_44 = 1.0f;
    }
    else
    {
        *pMatrix = it->second;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport)
{
    // The fields are read before the result is known, so viewport must not be null. MinZ and MaxZ
    // are stored but not logged.
    const HRESULT hr = Record("SetViewport", {viewport->X, viewport->Y, viewport->Width, viewport->Height});
    if (SUCCEEDED(hr))
        m_Viewport = *viewport;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetViewport(D3DVIEWPORT9* pViewport)
{
    const HRESULT hr = Record("GetViewport", {});
    if (SUCCEEDED(hr))
        *pViewport = m_Viewport;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material)
{
    const HRESULT hr = Record("SetMaterial", {});
    if (SUCCEEDED(hr))
        m_Material = *material;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetMaterial(D3DMATERIAL9* pMaterial)
{
    *pMaterial = m_Material;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
{
    // Eight lights, 0 to 7, are stored. A higher index is logged and returns Record's result
    // without storing anything; GetLight then answers D3DERR_INVALIDCALL for it.
    const HRESULT hr = Record("SetLight", {index});
    if (SUCCEEDED(hr) && index < 8)
        m_Lights[index] = *light;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetLight(DWORD Index, D3DLIGHT9* pLight)
{
    if (Index >= 8)
        return D3DERR_INVALIDCALL;
    *pLight = m_Lights[Index];
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::LightEnable(DWORD Index, WINBOOL Enable)
{
    // Switching a light on is independent of SetLight: the flag has its own array with the same 0
    // to 7 range.
    const HRESULT hr = Record("LightEnable", {Index, static_cast<uint64_t>(Enable)});
    if (SUCCEEDED(hr) && Index < 8)
        m_LightEnabled[Index] = Enable;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetLightEnable(DWORD Index, WINBOOL* pEnable)
{
    if (Index >= 8)
        return D3DERR_INVALIDCALL;
    *pEnable = m_LightEnabled[Index];
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetClipPlane(DWORD index, const float* plane)
{
    // All four floats are read for the log, even if the index is out of range, so plane must point
    // to four values. Bits turns the floats into integers that the log can hold.
    const HRESULT hr = Record("SetClipPlane", {index, Bits(plane[0]), Bits(plane[1]), Bits(plane[2]), Bits(plane[3])});
    // Planes 0 to 5 are kept; the copy size is that of one stored plane.
    if (SUCCEEDED(hr) && index < 6)
        std::memcpy(m_ClipPlanes[index], plane, sizeof(m_ClipPlanes[index]));
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetClipPlane(DWORD Index, float* pPlane)
{
    if (Index >= 6)
        return D3DERR_INVALIDCALL;
    std::memcpy(pPlane, m_ClipPlanes[Index], sizeof(m_ClipPlanes[Index]));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    const HRESULT hr = Record("SetRenderState", {static_cast<uint64_t>(State), Value});
    if (SUCCEEDED(hr))
        m_RenderStates[State] = Value;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    // A state not set since the last reset reads as 0, so a test that depends on another starting
    // value has to set it first.
    auto it = m_RenderStates.find(State);
    *pValue = it == m_RenderStates.end() ? 0 : it->second;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    *ppTexture = Stage < 16 ? m_Textures[Stage] : nullptr;
    // The caller gets its own reference. Since the stage itself holds none, the bound texture must
    // still be alive at this point. A stage of 16 or more gives null and success.
    if (*ppTexture)
        (*ppTexture)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    const HRESULT hr = Record("SetTexture", {Stage, Pointer(pTexture)});
    if (SUCCEEDED(hr) && Stage < 16)
        m_Textures[Stage] = pTexture; // not referenced: tests keep their textures alive
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    auto it = m_TextureStageStates.find(StageKey(Stage, Type));
    *pValue = it == m_TextureStageStates.end() ? 0 : it->second;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    // Stage and sampler states live in separate maps, so the same number and type in
    // SetSamplerState does not overwrite this value.
    const HRESULT hr = Record("SetTextureStageState", {Stage, static_cast<uint64_t>(Type), Value});
    if (SUCCEEDED(hr))
        m_TextureStageStates[StageKey(Stage, Type)] = Value;
    return hr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    auto it = m_SamplerStates.find(StageKey(Sampler, Type));
    *pValue = it == m_SamplerStates.end() ? 0 : it->second;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    const HRESULT hr = Record("SetSamplerState", {Sampler, static_cast<uint64_t>(Type), Value});
    if (SUCCEEDED(hr))
        m_SamplerStates[StageKey(Sampler, Type)] = Value;
    return hr;
}

// Fixed at 0: a format passed to SetFVF is found in the log only.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetFVF(DWORD* pFVF)
{
    *pFVF = 0;
    return S_OK;
}

// The byte code is logged by address and not passed on, so any pointer yields a shader object. The
// caller owns the returned reference.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateVertexShader(const DWORD* byte_code, IDirect3DVertexShader9** shader)
{
    const HRESULT hr = Record("CreateVertexShader", {Pointer(byte_code)});
    *shader = nullptr;
    if (FAILED(hr))
        return hr;
    *shader = new FakeVertexShader(this);
    return S_OK;
}

// Null unbinds the shader. The device holds one reference on the bound shader, given back on the
// next SetVertexShader, on a reset of the state or in the destructor.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    const HRESULT hr = Record("SetVertexShader", {Pointer(pShader)});
    if (FAILED(hr))
        return hr;
    // Taken before the old shader is released, so binding the current shader again cannot destroy
    // it.
    if (pShader)
        pShader->AddRef();
    if (m_pVertexShader)
        m_pVertexShader->Release();
    m_pVertexShader = pShader;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetVertexShader(IDirect3DVertexShader9** ppShader)
{
    // The result of Record is not used here. With no shader bound the output is null and the call
    // still succeeds.
    Record("GetVertexShader", {});
    *ppShader = m_pVertexShader;
    if (m_pVertexShader)
        m_pVertexShader->AddRef();
    return S_OK;
}

// Reports an empty stream for every number, whatever SetStreamSource was given; the bindings can
// be checked in the log.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetStreamSource(UINT, IDirect3DVertexBuffer9** ppStreamData, UINT* OffsetInBytes, UINT* pStride)
{
    *ppStreamData = nullptr;
    *OffsetInBytes = 0;
    *pStride = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** ppIndexData)
{
    *ppIndexData = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreatePixelShader(const DWORD* byte_code, IDirect3DPixelShader9** shader)
{
    const HRESULT hr = Record("CreatePixelShader", {Pointer(byte_code)});
    *shader = nullptr;
    if (FAILED(hr))
        return hr;
    *shader = new FakePixelShader(this);
    return S_OK;
}

// Only logged: unlike SetVertexShader it takes no reference and stores nothing, so the shader's
// count does not change and GetPixelShader answers null.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    return Record("SetPixelShader", {Pointer(pShader)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetPixelShader(IDirect3DPixelShader9** ppShader)
{
    *ppShader = nullptr;
    return S_OK;
}

// Everything else is recorded and succeeds.

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::EvictManagedResources()
{
    return Record("EvictManagedResources", {});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap)
{
    return Record("SetCursorProperties", {static_cast<uint64_t>(XHotSpot), static_cast<uint64_t>(YHotSpot), Pointer(pCursorBitmap)});
}

void STDMETHODCALLTYPE FakeDirect3DDevice9::SetCursorPosition(int X, int Y, DWORD Flags)
{
    // A negative int is sign-extended by the cast: X = -1 is logged as 0xFFFFFFFFFFFFFFFF, and a
    // test must convert its expected value the same way.
    Record("SetCursorPosition", {static_cast<uint64_t>(X), static_cast<uint64_t>(Y), static_cast<uint64_t>(Flags)});
}

WINBOOL STDMETHODCALLTYPE FakeDirect3DDevice9::ShowCursor(WINBOOL bShow)
{
    Record("ShowCursor", {static_cast<uint64_t>(bShow)});
    // The return value stands for the previous visibility, so it says the cursor was hidden,
    // whatever earlier calls passed.
    return 0;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain)
{
    return Record("CreateAdditionalSwapChain", {Pointer(pPresentationParameters), Pointer(pSwapChain)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::Present(const RECT * src_rect, const RECT * dst_rect, HWND dst_window_override, const RGNDATA * dirty_region)
{
    // The pointers are logged as addresses, so null (whole area, default window) can be told from
    // a given rectangle or window, but the contents of a rectangle are not kept.
    return Record("Present", {Pointer(src_rect), Pointer(dst_rect), Pointer(dst_window_override), Pointer(dirty_region)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus)
{
    return Record("GetRasterStatus", {static_cast<uint64_t>(iSwapChain), Pointer(pRasterStatus)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetDialogBoxMode(WINBOOL bEnableDialogs)
{
    return Record("SetDialogBoxMode", {static_cast<uint64_t>(bEnableDialogs)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle)
{
    return Record("CreateVolumeTexture", {static_cast<uint64_t>(Width), static_cast<uint64_t>(Height), static_cast<uint64_t>(Depth), static_cast<uint64_t>(Levels), static_cast<uint64_t>(Usage), static_cast<uint64_t>(Format), static_cast<uint64_t>(Pool), Pointer(ppVolumeTexture), Pointer(pSharedHandle)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle)
{
    const HRESULT hr = Record("CreateCubeTexture", {static_cast<uint64_t>(EdgeLength), static_cast<uint64_t>(Levels), static_cast<uint64_t>(Usage), static_cast<uint64_t>(Format), static_cast<uint64_t>(Pool), Pointer(ppCubeTexture), Pointer(pSharedHandle)});
    // This device makes no cube textures: it says so, rather than hand the
    // caller (D3DX's cube loaders among them) success and no texture.
    if (ppCubeTexture)
        *ppCubeTexture = nullptr;
    // A failure from Record is passed on unchanged, so a test can still script a particular error;
    // success is turned into D3DERR_NOTAVAILABLE.
    return FAILED(hr) ? hr : D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::UpdateSurface(IDirect3DSurface9 * src_surface, const RECT * src_rect, IDirect3DSurface9 * dst_surface, const POINT * dst_point)
{
    return Record("UpdateSurface", {Pointer(src_surface), Pointer(src_rect), Pointer(dst_surface), Pointer(dst_point)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture)
{
    return Record("UpdateTexture", {Pointer(pSourceTexture), Pointer(pDestinationTexture)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface)
{
    return Record("GetRenderTargetData", {Pointer(pRenderTarget), Pointer(pDestSurface)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface)
{
    return Record("GetFrontBufferData", {static_cast<uint64_t>(iSwapChain), Pointer(pDestSurface)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::StretchRect(IDirect3DSurface9 * src_surface, const RECT * src_rect, IDirect3DSurface9 * dst_surface, const RECT * dst_rect, D3DTEXTUREFILTERTYPE filter)
{
    return Record("StretchRect", {Pointer(src_surface), Pointer(src_rect), Pointer(dst_surface), Pointer(dst_rect), static_cast<uint64_t>(filter)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::ColorFill(IDirect3DSurface9 * surface, const RECT * rect, D3DCOLOR color)
{
    return Record("ColorFill", {Pointer(surface), Pointer(rect), static_cast<uint64_t>(color)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::BeginScene()
{
    return Record("BeginScene", {});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::EndScene()
{
    return Record("EndScene", {});
}

// Checks the flags against the bound depth surface and then, for a target whose bytes exist,
// really fills in the colour. Both checks come before the fill, so a refused call leaves the
// target unchanged. The call is in the log either way.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::Clear(DWORD rect_count, const D3DRECT * rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    const HRESULT hr = Record("Clear", {static_cast<uint64_t>(rect_count), Pointer(rects), static_cast<uint64_t>(flags), static_cast<uint64_t>(color), Bits(z), static_cast<uint64_t>(stencil)});
    if (FAILED(hr))
        return hr;
    // As Windows (Wine accepts these): a depth or stencil clear without a
    // depth surface, or a stencil clear of a depth format without stencil,
    // fails the whole call.
    D3DSURFACE_DESC depth = {};
    // Null is tested before GetDesc is called, and without a depth surface the descriptor stays
    // zeroed.
    const bool bDepth = m_pDepthStencil != nullptr && SUCCEEDED(m_pDepthStencil->GetDesc(&depth));
    // One missing surface fails the whole call: D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER without a depth
    // surface clears no colour either.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !bDepth)
        return D3DERR_INVALIDCALL;
    // With a D16 surface bound, a depth clear passes and a depth and stencil clear is refused. The
    // check above has already made sure that the format was filled in.
    if ((flags & D3DCLEAR_STENCIL) && !FormatHasStencil(depth.Format))
        return D3DERR_INVALIDCALL;
    // A 32-bit colour target that a test has locked (so that it has bytes)
    // takes the colour, so the test sees what a clear leaves.
    FakeSurface* pTarget = dynamic_cast<FakeSurface*>(m_pRenderTarget);
    // The dynamic_cast gives null for a surface of another class, which is skipped. Only a clear
    // without rectangles is carried out, and it fills the whole buffer whatever the viewport; with
    // rectangles the call succeeds and the bytes stay.
    if ((flags & D3DCLEAR_TARGET) && rect_count == 0 && pTarget != nullptr && !pTarget->m_Bytes.empty() &&
        (pTarget->m_Desc.Format == D3DFMT_X8R8G8B8 || pTarget->m_Desc.Format == D3DFMT_A8R8G8B8))
    {
        // Writes one 4-byte pixel at a time; the i + 4 bound keeps the last write inside the
        // buffer. On little-endian Windows the colour 0xFF102030 lands as the bytes 30 20 10 FF,
        // which is the blue, green, red, alpha order of these formats.
        for (size_t i = 0; i + 4 <= pTarget->m_Bytes.size(); i += 4)
            std::memcpy(&pTarget->m_Bytes[i], &color, 4);
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix)
{
    return Record("MultiplyTransform", {static_cast<uint64_t>(state), Pointer(matrix)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB)
{
    return Record("CreateStateBlock", {static_cast<uint64_t>(Type), Pointer(ppSB)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::BeginStateBlock()
{
    return Record("BeginStateBlock", {});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::EndStateBlock(IDirect3DStateBlock9** ppSB)
{
    return Record("EndStateBlock", {Pointer(ppSB)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetClipStatus(const D3DCLIPSTATUS9 * clip_status)
{
    return Record("SetClipStatus", {Pointer(clip_status)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetClipStatus(D3DCLIPSTATUS9* pClipStatus)
{
    return Record("GetClipStatus", {Pointer(pClipStatus)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::ValidateDevice(DWORD* pNumPasses)
{
    return Record("ValidateDevice", {Pointer(pNumPasses)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetPaletteEntries(UINT palette_idx, const PALETTEENTRY * entries)
{
    return Record("SetPaletteEntries", {static_cast<uint64_t>(palette_idx), Pointer(entries)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries)
{
    return Record("GetPaletteEntries", {static_cast<uint64_t>(PaletteNumber), Pointer(pEntries)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetCurrentTexturePalette(UINT PaletteNumber)
{
    return Record("SetCurrentTexturePalette", {static_cast<uint64_t>(PaletteNumber)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetCurrentTexturePalette(UINT * PaletteNumber)
{
    return Record("GetCurrentTexturePalette", {Pointer(PaletteNumber)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetScissorRect(const RECT * rect)
{
    // The address is logged, not the rectangle, so a test that needs the values must keep the RECT
    // it passed.
    return Record("SetScissorRect", {Pointer(rect)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetScissorRect(RECT* pRect)
{
    return Record("GetScissorRect", {Pointer(pRect)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetSoftwareVertexProcessing(WINBOOL bSoftware)
{
    return Record("SetSoftwareVertexProcessing", {static_cast<uint64_t>(bSoftware)});
}

WINBOOL STDMETHODCALLTYPE FakeDirect3DDevice9::GetSoftwareVertexProcessing()
{
    Record("GetSoftwareVertexProcessing", {});
    // A constant 0, independent of the last SetSoftwareVertexProcessing call.
    return 0;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetNPatchMode(float nSegments)
{
    return Record("SetNPatchMode", {Bits(nSegments)});
}

float STDMETHODCALLTYPE FakeDirect3DDevice9::GetNPatchMode()
{
    Record("GetNPatchMode", {});
    // In Direct3D 9 a segment count of 0 means that N-patches are off; the value given to
    // SetNPatchMode is in the log as its bits.
    return 0;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    return Record("DrawPrimitive", {static_cast<uint64_t>(PrimitiveType), static_cast<uint64_t>(StartVertex), static_cast<uint64_t>(PrimitiveCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount)
{
    // BaseVertexIndex is signed and is sign-extended like the cursor position: -4 is logged as
    // 0xFFFFFFFFFFFFFFFC. The other counts and indices are unsigned and keep their value.
    return Record("DrawIndexedPrimitive", {static_cast<uint64_t>(PrimitiveType), static_cast<uint64_t>(BaseVertexIndex), static_cast<uint64_t>(MinVertexIndex), static_cast<uint64_t>(NumVertices), static_cast<uint64_t>(startIndex), static_cast<uint64_t>(primCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count, const void * data, UINT stride)
{
    // Vertex data is logged by address and not copied. A test can compare the pointer, but has to
    // look at the vertices while the caller's memory still exists.
    return Record("DrawPrimitiveUP", {static_cast<uint64_t>(primitive_type), static_cast<uint64_t>(primitive_count), Pointer(data), static_cast<uint64_t>(stride)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx, UINT vertex_count, UINT primitive_count, const void * index_data, D3DFORMAT index_format, const void * data, UINT stride)
{
    return Record("DrawIndexedPrimitiveUP", {static_cast<uint64_t>(primitive_type), static_cast<uint64_t>(min_vertex_idx), static_cast<uint64_t>(vertex_count), static_cast<uint64_t>(primitive_count), Pointer(index_data), static_cast<uint64_t>(index_format), Pointer(data), static_cast<uint64_t>(stride)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags)
{
    return Record("ProcessVertices", {static_cast<uint64_t>(SrcStartIndex), static_cast<uint64_t>(DestIndex), static_cast<uint64_t>(VertexCount), Pointer(pDestBuffer), Pointer(pVertexDecl), static_cast<uint64_t>(Flags)});
}

// Unlike the shader calls, this one passes the caller's elements on to the fake object. The output
// is null on failure, and on success the caller owns the reference.
HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9 * elements, IDirect3DVertexDeclaration9 ** declaration)
{
    const HRESULT hr = Record("CreateVertexDeclaration", {Pointer(elements)});
    *declaration = nullptr;
    if (FAILED(hr))
        return hr;
    *declaration = new FakeVertexDeclaration(this, elements);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    // Binding takes no reference, so the declaration's lifetime stays entirely with whoever
    // created it.
    return Record("SetVertexDeclaration", {Pointer(pDecl)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl)
{
    return Record("GetVertexDeclaration", {Pointer(ppDecl)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetFVF(DWORD FVF)
{
    return Record("SetFVF", {static_cast<uint64_t>(FVF)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetVertexShaderConstantF(UINT reg_idx, const float * data, UINT count)
{
    // In Direct3D 9 count is in registers of four floats, so 2 means 8 floats at data. The values
    // are not kept, only their address and the count.
    return Record("SetVertexShaderConstantF", {static_cast<uint64_t>(reg_idx), Pointer(data), static_cast<uint64_t>(count)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount)
{
    return Record("GetVertexShaderConstantF", {static_cast<uint64_t>(StartRegister), Pointer(pConstantData), static_cast<uint64_t>(Vector4fCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetVertexShaderConstantI(UINT reg_idx, const int * data, UINT count)
{
    return Record("SetVertexShaderConstantI", {static_cast<uint64_t>(reg_idx), Pointer(data), static_cast<uint64_t>(count)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount)
{
    return Record("GetVertexShaderConstantI", {static_cast<uint64_t>(StartRegister), Pointer(pConstantData), static_cast<uint64_t>(Vector4iCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetVertexShaderConstantB(UINT reg_idx, const WINBOOL * data, UINT count)
{
    return Record("SetVertexShaderConstantB", {static_cast<uint64_t>(reg_idx), Pointer(data), static_cast<uint64_t>(count)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetVertexShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount)
{
    return Record("GetVertexShaderConstantB", {static_cast<uint64_t>(StartRegister), Pointer(pConstantData), static_cast<uint64_t>(BoolCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride)
{
    // No reference is taken on the buffer, so the log entry may outlive it; it is an address to
    // compare, not one to use.
    return Record("SetStreamSource", {static_cast<uint64_t>(StreamNumber), Pointer(pStreamData), static_cast<uint64_t>(OffsetInBytes), static_cast<uint64_t>(Stride)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetStreamSourceFreq(UINT StreamNumber, UINT Divider)
{
    return Record("SetStreamSourceFreq", {static_cast<uint64_t>(StreamNumber), static_cast<uint64_t>(Divider)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetStreamSourceFreq(UINT StreamNumber, UINT* Divider)
{
    return Record("GetStreamSourceFreq", {static_cast<uint64_t>(StreamNumber), Pointer(Divider)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    // Takes no reference either, and GetIndices answers null whatever was set here.
    return Record("SetIndices", {Pointer(pIndexData)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetPixelShaderConstantF(UINT reg_idx, const float * data, UINT count)
{
    return Record("SetPixelShaderConstantF", {static_cast<uint64_t>(reg_idx), Pointer(data), static_cast<uint64_t>(count)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount)
{
    return Record("GetPixelShaderConstantF", {static_cast<uint64_t>(StartRegister), Pointer(pConstantData), static_cast<uint64_t>(Vector4fCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetPixelShaderConstantI(UINT reg_idx, const int * data, UINT count)
{
    return Record("SetPixelShaderConstantI", {static_cast<uint64_t>(reg_idx), Pointer(data), static_cast<uint64_t>(count)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount)
{
    return Record("GetPixelShaderConstantI", {static_cast<uint64_t>(StartRegister), Pointer(pConstantData), static_cast<uint64_t>(Vector4iCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::SetPixelShaderConstantB(UINT reg_idx, const WINBOOL * data, UINT count)
{
    return Record("SetPixelShaderConstantB", {static_cast<uint64_t>(reg_idx), Pointer(data), static_cast<uint64_t>(count)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::GetPixelShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount)
{
    return Record("GetPixelShaderConstantB", {static_cast<uint64_t>(StartRegister), Pointer(pConstantData), static_cast<uint64_t>(BoolCount)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::DrawRectPatch(UINT handle, const float * segment_count, const D3DRECTPATCH_INFO * patch_info)
{
    return Record("DrawRectPatch", {static_cast<uint64_t>(handle), Pointer(segment_count), Pointer(patch_info)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::DrawTriPatch(UINT handle, const float * segment_count, const D3DTRIPATCH_INFO * patch_info)
{
    return Record("DrawTriPatch", {static_cast<uint64_t>(handle), Pointer(segment_count), Pointer(patch_info)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::DeletePatch(UINT Handle)
{
    return Record("DeletePatch", {static_cast<uint64_t>(Handle)});
}

HRESULT STDMETHODCALLTYPE FakeDirect3DDevice9::CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery)
{
    // In Direct3D 9 a null ppQuery only asks whether the type is supported. The pointer is logged,
    // so a test can tell such a question from a request for a query object.
    return Record("CreateQuery", {static_cast<uint64_t>(Type), Pointer(ppQuery)});
}
