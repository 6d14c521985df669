// A stand-in for the Direct3D 9 object in tests: a table of adapters with
// their modes, caps and accepted formats that a test fills freely, and a
// CreateDevice that records its arguments, answers with scripted results and
// hands out FakeDirect3DDevice9 objects.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <d3d9.h>

#include "Fakes/FakeCallLog.h"

class FakeDirect3DDevice9;

struct FakeAdapter
{
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE desktopMode;
    // Every display mode, whatever its format; the mode queries filter by format.
    std::vector<D3DDISPLAYMODE> modes;
    D3DCAPS9 caps;
    // Formats that CheckDeviceType accepts as display and back-buffer format.
    std::set<D3DFORMAT> displayFormats;
    // Depth/stencil formats that CheckDeviceFormat accepts.
    std::set<D3DFORMAT> depthFormats;
    // (adapter format, depth format) pairs that CheckDepthStencilMatch refuses.
    std::set<std::pair<D3DFORMAT, D3DFORMAT>> refusedDepthMatches;
    // Quality levels of the non-maskable multisample type.
    DWORD nonMaskableQualityLevels;
    // (surface format, multisample type) pairs the adapter does not support
    // (D3DFMT_UNKNOWN: for any format): CheckDeviceMultiSampleType refuses
    // them, and CreateDevice refuses a back buffer or depth surface that asks
    // for one, as Windows does.
    std::set<std::pair<D3DFORMAT, D3DMULTISAMPLE_TYPE>> refusedMultiSamples;
    HMONITOR hMonitor;
};

// One CreateDevice call as the application made it.
struct FakeCreateDeviceCall
{
    UINT adapter;
    D3DDEVTYPE deviceType;
    HWND hFocusWindow;
    DWORD behaviorFlags;
    // One entry, or one per adapter of the group for an adapter-group device.
    std::vector<D3DPRESENT_PARAMETERS> params;
    HRESULT result;
};

class FakeDirect3D9 : public IDirect3D9, public FakeCallLog
{
public:
    // One adapter like a desktop card: 800 x 600 X8R8G8B8 at 60 Hz, modes of
    // 640 x 480 to 1024 x 768 in R5G6B5 and X8R8G8B8, hardware T&L with
    // shader model 3, depth formats D16, D24X8 and D24S8.
    FakeDirect3D9();

    static FakeAdapter DefaultAdapter();
    static D3DCAPS9 DefaultCaps();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* pInitializeFunction) override;
    UINT STDMETHODCALLTYPE GetAdapterCount() override;
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT iAdapter, D3DDEVTYPE DevType, D3DFORMAT DisplayFormat,
                                              D3DFORMAT BackBufferFormat, WINBOOL bWindowed) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                                D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                                         WINBOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                                         DWORD* pQualityLevels) override;
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                                     D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                                          D3DFORMAT TargetFormat) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT Adapter) override;
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                           D3DPRESENT_PARAMETERS* pPresentationParameters,
                                           IDirect3DDevice9** ppReturnedDeviceInterface) override;

    std::vector<FakeAdapter> m_Adapters;
    // Results of the next CreateDevice calls, first first; S_OK once used up.
    std::deque<HRESULT> m_CreateDeviceResults;
    std::vector<FakeCreateDeviceCall> m_CreateDeviceCalls;
    // The device the last successful CreateDevice handed out (not referenced).
    FakeDirect3DDevice9* m_pLastDevice = nullptr;

    ULONG RefCount() const { return m_nRefs; }

private:
    virtual ~FakeDirect3D9() = default;
    const FakeAdapter* Adapter(UINT ordinal) const;
    static bool RefusesMultiSample(const FakeAdapter& adapter, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples);

    ULONG m_nRefs = 1;
};

// A display mode record.
D3DDISPLAYMODE FakeMode(UINT width, UINT height, D3DFORMAT format, UINT refreshRate = 60);
