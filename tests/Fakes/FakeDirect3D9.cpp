/*
 * Answers IDirect3D9 queries from a list of adapter descriptions and hands out fake devices, so no
 * graphics card is needed. The constructor lists one default adapter, and the queries that depend
 * on an adapter look it up by ordinal, so a change to its description shows in later answers and
 * in devices created afterwards. Calls that go through Record are logged and can be refused by
 * name. CreateDevice combines all of this: it logs the call, applies refusals and queued results,
 * checks the parameters against the adapter, and only then builds the device.
 */
#include "Fakes/FakeDirect3D9.h"

#include <algorithm>
#include <cstring>

#include "Fakes/FakeDirect3DDevice9.h"

D3DDISPLAYMODE FakeMode(UINT width, UINT height, D3DFORMAT format, UINT refreshRate)
{
    D3DDISPLAYMODE mode = {};
    mode.Width = width;
    mode.Height = height;
    mode.RefreshRate = refreshRate;
    mode.Format = format;
    return mode;
}

D3DCAPS9 FakeDirect3D9::DefaultCaps()
{
    // A shader model 3 card without texture size restrictions.
    D3DCAPS9 caps = {};
    // The structure starts zeroed, so a capability not set here reads as missing.
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWRASTERIZATION;
    // Desktop cards draw from an offset inside a vertex buffer.
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    // The power-of-two and square-only flags describe restrictions; leaving them out is what
    // allows textures of any size up to the maximum below.
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxStreams = 16;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.MaxVertexShaderConst = 256;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DeclTypes = 0x3FF;
    caps.NumSimultaneousRTs = 1;
    // A group of one makes CreateDevice read a single parameter block even when an adapter group
    // device is asked for.
    caps.NumberOfAdaptersInGroup = 1;
    caps.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    return caps;
}

// Describes an adapter that refuses nothing: the sets of refused multisample types and depth
// matches are left empty for tests to fill.
FakeAdapter FakeDirect3D9::DefaultAdapter()
{
    FakeAdapter adapter = {};
    std::strcpy(adapter.identifier.Description, "Fake Direct3D Adapter");
    std::strcpy(adapter.identifier.Driver, "fake.dll");
    std::strcpy(adapter.identifier.DeviceName, "\\\\.\\DISPLAY1");
    adapter.identifier.VendorId = 0x10DE;
    adapter.identifier.DeviceId = 0x06CD;
    // This format also stands in for D3DFMT_UNKNOWN back buffers in CreateDevice.
    adapter.desktopMode = FakeMode(800, 600, D3DFMT_X8R8G8B8);
    // Three modes per format, grouped by format. A caller sees them numbered from 0 within each
    // format, so mode 1 is 800x600 for both.
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
    {
        adapter.modes.push_back(FakeMode(640, 480, format));
        adapter.modes.push_back(FakeMode(800, 600, format));
        adapter.modes.push_back(FakeMode(1024, 768, format));
    }
    adapter.caps = DefaultCaps();
    adapter.displayFormats = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
    adapter.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    adapter.nonMaskableQualityLevels = 4;
    return adapter;
}

FakeDirect3D9::FakeDirect3D9()
{
    m_Adapters.push_back(DefaultAdapter());
}

// Gives null for an ordinal past the list, which callers must check. The pointer goes into
// m_Adapters, so it must not be kept across a change to that list. Methods whose parameter is also
// called Adapter have to reach this one through this->.
const FakeAdapter* FakeDirect3D9::Adapter(UINT ordinal) const
{
    return ordinal < m_Adapters.size() ? &m_Adapters[ordinal] : nullptr;
}

// Follows the COM rules: a successful query adds a reference that the caller has to release, and a
// failed one sets the output to null.
HRESULT STDMETHODCALLTYPE FakeDirect3D9::QueryInterface(REFIID riid, void** ppObject)
{
    if (riid == IID_IUnknown || riid == IID_IDirect3D9)
    {
        AddRef();
        *ppObject = static_cast<IDirect3D9*>(this);
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FakeDirect3D9::AddRef()
{
    return ++m_nRefs;
}

ULONG STDMETHODCALLTYPE FakeDirect3D9::Release()
{
    // Logged before the count drops, because the log is part of this object and is gone after the
    // delete. The result is ignored, so refusing "Release" changes nothing.
    Record("Release", {});
    // Kept in a local, since m_nRefs cannot be read once the object has deleted itself.
    ULONG nRefs = --m_nRefs;
    if (nRefs == 0)
        delete this;
    return nRefs;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::RegisterSoftwareDevice(void*)
{
    return D3DERR_INVALIDCALL;
}

UINT STDMETHODCALLTYPE FakeDirect3D9::GetAdapterCount()
{
    return static_cast<UINT>(m_Adapters.size());
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER9* pIdentifier)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (pAdapter == nullptr)
        return D3DERR_INVALIDCALL;
    *pIdentifier = pAdapter->identifier;
    return D3D_OK;
}

// Counts the modes of the requested format only, giving the upper bound for the Mode argument of
// EnumAdapterModes. An unknown ordinal or an unlisted format gives 0.
UINT STDMETHODCALLTYPE FakeDirect3D9::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (pAdapter == nullptr)
        return 0;
    return static_cast<UINT>(std::count_if(pAdapter->modes.begin(), pAdapter->modes.end(),
                                           [Format](const D3DDISPLAYMODE& mode) { return mode.Format == Format; }));
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode,
                                                          D3DDISPLAYMODE* pMode)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (pAdapter == nullptr)
        return D3DERR_INVALIDCALL;
    UINT index = 0;
    for (const D3DDISPLAYMODE& mode : pAdapter->modes)
    {
        if (mode.Format != Format)
            continue;
        // The index advances for modes of the right format only. With the default adapter,
        // X8R8G8B8 and Mode 1 skip the three R5G6B5 entries, pass 640x480 at index 0 and return
        // 800x600.
        if (index++ == Mode)
        {
            *pMode = mode;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (pAdapter == nullptr)
        return D3DERR_INVALIDCALL;
    *pMode = pAdapter->desktopMode;
    return D3D_OK;
}

// Accepts only a back buffer format equal to the display format, and that format must be listed
// for the adapter. Device type and windowed mode make no difference.
HRESULT STDMETHODCALLTYPE FakeDirect3D9::CheckDeviceType(UINT iAdapter, D3DDEVTYPE, D3DFORMAT DisplayFormat,
                                                         D3DFORMAT BackBufferFormat, WINBOOL)
{
    const FakeAdapter* pAdapter = this->Adapter(iAdapter);
    if (pAdapter == nullptr)
        return D3DERR_INVALIDCALL;
    if (DisplayFormat != BackBufferFormat || pAdapter->displayFormats.count(DisplayFormat) == 0)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE, D3DFORMAT, DWORD Usage,
                                                           D3DRESOURCETYPE, D3DFORMAT CheckFormat)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (pAdapter == nullptr)
        return D3DERR_INVALIDCALL;
    // Only depth-stencil formats are checked against the adapter; a query for another usage
    // succeeds for whatever format is asked.
    if (Usage & D3DUSAGE_DEPTHSTENCIL)
        return pAdapter->depthFormats.count(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// A pair with D3DFMT_UNKNOWN refuses its sample type for every format, so a test need not list
// them one by one. D3DMULTISAMPLE_NONE is never refused, even if a set contains it.
bool FakeDirect3D9::RefusesMultiSample(const FakeAdapter& adapter, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples)
{
    return samples != D3DMULTISAMPLE_NONE && (adapter.refusedMultiSamples.count({format, samples}) ||
                                              adapter.refusedMultiSamples.count({D3DFMT_UNKNOWN, samples}));
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE, D3DFORMAT SurfaceFormat,
                                                                    WINBOOL, D3DMULTISAMPLE_TYPE MultiSampleType,
                                                                    DWORD* pQualityLevels)
{
    // Recorded ahead of the checks, so calls with a bad ordinal appear in the log as well. A
    // refusal set by the test wins over the error for the ordinal.
    const HRESULT hr = Record("CheckDeviceMultiSampleType", {Adapter, static_cast<uint64_t>(SurfaceFormat),
                                                             static_cast<uint64_t>(MultiSampleType)});
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (FAILED(hr) || pAdapter == nullptr)
        return FAILED(hr) ? hr : D3DERR_INVALIDCALL;
    if (RefusesMultiSample(*pAdapter, SurfaceFormat, MultiSampleType))
    {
        // The quality level output is optional, so null is accepted; a refused type reports 0
        // levels.
        if (pQualityLevels != nullptr)
            *pQualityLevels = 0;
        return D3DERR_NOTAVAILABLE;
    }
    // Only the nonmaskable type has several quality levels, 4 on the default adapter; the others
    // report 1.
    if (pQualityLevels != nullptr)
        *pQualityLevels = MultiSampleType == D3DMULTISAMPLE_NONMASKABLE ? pAdapter->nonMaskableQualityLevels : 1;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE, D3DFORMAT AdapterFormat,
                                                                D3DFORMAT, D3DFORMAT DepthStencilFormat)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (pAdapter == nullptr)
        return D3DERR_INVALIDCALL;
    // Looks up the pair of adapter format and depth format; the render target format is not
    // considered.
    return pAdapter->refusedDepthMatches.count({AdapterFormat, DepthStencilFormat}) ? D3DERR_NOTAVAILABLE : D3D_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT)
{
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    if (pAdapter == nullptr)
        return D3DERR_INVALIDCALL;
    *pCaps = pAdapter->caps;
    // Device type and ordinal come from the request, whatever the stored caps say, so one
    // description can serve any ordinal.
    pCaps->DeviceType = DeviceType;
    pCaps->AdapterOrdinal = Adapter;
    return D3D_OK;
}

HMONITOR STDMETHODCALLTYPE FakeDirect3D9::GetAdapterMonitor(UINT Adapter)
{
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    return pAdapter != nullptr ? pAdapter->hMonitor : nullptr;
}

// Every call ends up in m_CreateDeviceCalls with its result, failed ones too. A failure leaves
// null in the output and creates nothing.
HRESULT STDMETHODCALLTYPE FakeDirect3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                                      DWORD BehaviorFlags,
                                                      D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                      IDirect3DDevice9** ppReturnedDeviceInterface)
{
    FakeCreateDeviceCall call = {};
    call.adapter = Adapter;
    call.deviceType = DeviceType;
    call.hFocusWindow = hFocusWindow;
    call.behaviorFlags = BehaviorFlags;
    const FakeAdapter* pAdapter = this->Adapter(Adapter);
    // For an adapter group device the parameters are an array with one block per adapter of the
    // group; otherwise just one block is read. The lower bound of 1 covers caps that give a group
    // size of 0.
    UINT nParams = 1;
    if ((BehaviorFlags & D3DCREATE_ADAPTERGROUP_DEVICE) && pAdapter != nullptr)
        nParams = std::max<UINT>(1, pAdapter->caps.NumberOfAdaptersInGroup);
    if (pPresentationParameters != nullptr)
        call.params.assign(pPresentationParameters, pPresentationParameters + nParams);

    HRESULT hr = Record("CreateDevice", {Adapter, static_cast<uint64_t>(DeviceType), BehaviorFlags});
    // Queued results are used up one per call, and a call already refused through Record leaves
    // the queue alone. A queued success does not skip the checks below.
    if (SUCCEEDED(hr) && !m_CreateDeviceResults.empty())
    {
        hr = m_CreateDeviceResults.front();
        m_CreateDeviceResults.pop_front();
    }
    // Must come before the loop, which dereferences both pointers; the failed hr keeps it from
    // running.
    if (SUCCEEDED(hr) && (pAdapter == nullptr || pPresentationParameters == nullptr))
        hr = D3DERR_INVALIDCALL;
    for (UINT i = 0; SUCCEEDED(hr) && i < nParams; ++i)
    {
        const D3DPRESENT_PARAMETERS& params = pPresentationParameters[i];
        const D3DFORMAT backBufferFormat =
            params.BackBufferFormat == D3DFMT_UNKNOWN ? pAdapter->desktopMode.Format : params.BackBufferFormat;
        // The sample type has to suit the back buffer and, if an automatic depth buffer is
        // requested, its format too. One refused block fails the whole call and ends the loop.
        if (RefusesMultiSample(*pAdapter, backBufferFormat, params.MultiSampleType) ||
            (params.EnableAutoDepthStencil &&
             RefusesMultiSample(*pAdapter, params.AutoDepthStencilFormat, params.MultiSampleType)))
            hr = D3DERR_NOTAVAILABLE;
    }
    call.result = hr;
    m_CreateDeviceCalls.push_back(call);

    *ppReturnedDeviceInterface = nullptr;
    if (FAILED(hr))
        return hr;

    // A windowed device without a size takes its window's client area, as
    // the real one does.
    D3DPRESENT_PARAMETERS params = *pPresentationParameters;
    // One missing dimension is enough to replace both. A request for 800x0 takes width and height
    // from the window.
    if (params.Windowed && (params.BackBufferWidth == 0 || params.BackBufferHeight == 0))
    {
        // The device window is preferred to the focus window, and 640x480 is used if there is
        // neither.
        RECT rc = {0, 0, 640, 480};
        HWND hWindow = params.hDeviceWindow ? params.hDeviceWindow : hFocusWindow;
        if (hWindow != nullptr)
            GetClientRect(hWindow, &rc);
        params.BackBufferWidth = static_cast<UINT>(rc.right - rc.left);
        params.BackBufferHeight = static_cast<UINT>(rc.bottom - rc.top);
    }
    if (params.BackBufferFormat == D3DFMT_UNKNOWN)
        params.BackBufferFormat = pAdapter->desktopMode.Format;

    FakeDirect3DDevice9* pDevice = new FakeDirect3DDevice9(this, &params);
    // The device reports the same caps that GetDeviceCaps gives for this ordinal and type. They
    // are copied, so later changes to the adapter do not reach a device that already exists.
    pDevice->m_Caps = pAdapter->caps;
    pDevice->m_Caps.DeviceType = DeviceType;
    pDevice->m_Caps.AdapterOrdinal = Adapter;
    pDevice->m_DisplayMode = pAdapter->desktopMode;
    // Set on success only, so a failed call leaves the previous device here.
    m_pLastDevice = pDevice;
    *ppReturnedDeviceInterface = pDevice;
    return D3D_OK;
}
