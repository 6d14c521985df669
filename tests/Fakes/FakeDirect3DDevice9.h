// A stand-in for a Direct3D 9 device in tests: records every call it gets,
// keeps the state it was given, hands out in-memory resources, and can be
// told to refuse a call or to report other capabilities. Like a real device
// it refuses Reset while default-pool resources are alive, and, as Windows
// does, a Clear that names a depth or stencil buffer it does not have.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include <d3d9.h>

#include "Fakes/FakeCallLog.h"

class FakeDirect3D9;
class FakeSurface;

class FakeDirect3DDevice9 : public IDirect3DDevice9, public FakeCallLog
{
public:
    // Without a Direct3D object the device makes its own. The presentation
    // parameters give the back buffer (800 x 600 X8R8G8B8 with a D24S8 depth
    // surface when none are given).
    explicit FakeDirect3DDevice9(FakeDirect3D9* pD3D = nullptr, const D3DPRESENT_PARAMETERS* pParams = nullptr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    // Each counted fake resource and each device child takes a reference here when it is built and
    // returns it through Release when it is destroyed, so the device stays alive as long as one of
    // them does.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // May destroy the device. A fake resource therefore makes this the last call in its destructor
    // and does not touch the device afterwards.
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
    HRESULT STDMETHODCALLTYPE EvictManagedResources() override;
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS * pParameters) override;
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
    void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) override;
    WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL bShow) override;
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) override;
    HRESULT STDMETHODCALLTYPE GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
    UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override;
    // Success depends on LiveDefaultPoolResources: one forgotten default-pool buffer is enough to
    // have the call refused. Managed and system-memory resources do not stand in the way, and
    // neither do surfaces built as implicit or the levels of a texture, which are not counted on
    // their own.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT * src_rect, const RECT * dst_rect, HWND dst_window_override, const RGNDATA * dirty_region) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT STDMETHODCALLTYPE SetDialogBoxMode(WINBOOL bEnableDialogs) override;
    void STDMETHODCALLTYPE SetGammaRamp(UINT swapchain_idx, DWORD flags, const D3DGAMMARAMP * ramp) override;
    void STDMETHODCALLTYPE GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
    // Levels of 0 asks for the whole mip chain, which FakeTexture expands itself: 256 x 64 becomes
    // 9 levels, ending at 1 x 1. A texture counts as one live resource however many levels it has.
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    // FakeBuffer fills new memory with 0xCD, so a test can tell bytes the code wrote from bytes it
    // left alone.
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, WINBOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, WINBOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9 * src_surface, const RECT * src_rect, IDirect3DSurface9 * dst_surface, const POINT * dst_point) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9 * src_surface, const RECT * src_rect, IDirect3DSurface9 * dst_surface, const RECT * dst_rect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9 * surface, const RECT * rect, D3DCOLOR color) override;
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    // Whether the depth and stencil flags are acceptable depends on the surface bound at the time
    // and on its format: D3DFMT_D24S8 has stencil bits, D3DFMT_D16 has none. A rect_count of 0
    // goes with null rects and means the whole viewport.
    HRESULT STDMETHODCALLTYPE Clear(DWORD rect_count, const D3DRECT * rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9 * viewport) override;
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9 * material) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9 * light) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT9* pUnnamed) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, WINBOOL Enable) override;
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, WINBOOL* pEnable) override;
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float * plane) override;
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
    HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** ppSB) override;
    HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS9 * clip_status) override;
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override;
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette_idx, const PALETTEENTRY * entries) override;
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT * PaletteNumber) override;
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT * rect) override;
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) override;
    HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(WINBOOL bSoftware) override;
    WINBOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;
    HRESULT STDMETHODCALLTYPE SetNPatchMode(float nSegments) override;
    float STDMETHODCALLTYPE GetNPatchMode() override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    // BaseVertexIndex is signed and is added to each index read, while startIndex counts indices,
    // not bytes. A triangle list with primCount 2 reads 6 indices from startIndex on.
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) override;
    // The vertices come straight from the caller's memory, so no vertex buffer is needed. A
    // triangle list of 2 primitives with a stride of 20 covers 6 vertices, or 120 bytes.
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count, const void * data, UINT stride) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx, UINT vertex_count, UINT primitive_count, const void * index_data, D3DFORMAT index_format, const void * data, UINT stride) override;
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override;
    // The element array must end with D3DDECL_END. FakeVertexDeclaration gets no length and reads
    // on until it meets an element with stream 0xFF.
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9 * elements, IDirect3DVertexDeclaration9 ** declaration) override;
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override;
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD* pFVF) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD * byte_code, IDirect3DVertexShader9 ** shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    // The count is in registers of four floats, not in floats: a count of 3 covers 12 floats, such
    // as a 4 x 3 matrix. The integer constants work the same way with four ints each, but the
    // boolean ones take a single value per register.
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT reg_idx, const float * data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT reg_idx, const int * data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT reg_idx, const WINBOOL * data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override;
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* OffsetInBytes, UINT* pStride) override;
    HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT StreamNumber, UINT Divider) override;
    HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT StreamNumber, UINT* Divider) override;
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD * byte_code, IDirect3DPixelShader9 ** shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT reg_idx, const float * data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT reg_idx, const int * data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT reg_idx, const WINBOOL * data, UINT count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT StartRegister, WINBOOL* pConstantData, UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float * segment_count, const D3DRECTPATCH_INFO * patch_info) override;
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float * segment_count, const D3DTRIPATCH_INFO * patch_info) override;
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override;
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

    // What the device reports and does; tests change these freely.
    D3DCAPS9 m_Caps;
    // Public, like the capabilities above, so that a test can set it directly without going
    // through a recorded call.
    D3DDISPLAYMODE m_DisplayMode;
    D3DPRESENT_PARAMETERS m_PresentParams;
    // A real device reports D3DERR_DEVICELOST while it is lost and D3DERR_DEVICENOTRESET once it
    // can be reset; a test can put either here to take the code under test through its recovery
    // path.
    HRESULT m_hrCooperativeLevel = D3D_OK;
    // Lets a test make the device pick texture sizes of its own.
    std::function<void(UINT& width, UINT& height)> m_AdjustTextureSize;

    // The state the device was given.
    std::map<DWORD, DWORD> m_RenderStates;
    // The stage has to be widened to 64 bits before the shift, since shifting a DWORD by 32 is
    // undefined. Stage 1 with D3DTSS_COLOROP (1) has the key 0x100000001, so the same type on two
    // stages never collides. Look entries up with find or count: the index operator would add a
    // missing one as 0 and make it look as if it had been set.
    std::map<uint64_t, DWORD> m_TextureStageStates; // stage << 32 | type
    // Built like the stage keys: sampler 2 with D3DSAMP_MAGFILTER (5) is 0x200000005. The two maps
    // stay apart because their type numbers overlap; D3DSAMP_ADDRESSU and D3DTSS_COLOROP are both
    // 1.
    std::map<uint64_t, DWORD> m_SamplerStates;      // sampler << 32 | type
    // A map suits the sparse numbering of transforms: the view is 2 and the projection 3, but the
    // world matrices start at 256.
    std::map<DWORD, D3DMATRIX> m_Transforms;
    D3DVIEWPORT9 m_Viewport;
    // Six planes of four coefficients, so a plane index must be below 6. A point is kept when Ax +
    // By + Cz + Dw is not negative: with w at 1, the plane (0, 1, 0, -2) keeps everything with y
    // of 2 or more.
    float m_ClipPlanes[6][4] = {};
    D3DGAMMARAMP m_GammaRamp;
    // While a surface is bound here it stays alive even after its creator released it, and if it
    // came from the default pool it still counts against Reset. A counted surface also holds a
    // reference on the device, so the two keep each other alive until it is unbound. Code that
    // replaces the pointer has to move the reference along with it.
    IDirect3DSurface9* m_pRenderTarget = nullptr; // target 0, referenced
    // Null means that no depth buffer is bound, which is a valid state and the one that matters to
    // Clear.
    IDirect3DSurface9* m_pDepthStencil = nullptr; // referenced
    // A shader holds a reference on the device but is a device child, not a counted resource, so a
    // bound shader shows in RefCount and not in LiveResources.
    IDirect3DVertexShader9* m_pVertexShader = nullptr; // referenced
    // One slot for each of the stages 0 to 15. A stage must be checked against 16 before it is
    // used as an index, because the array itself does not guard it.
    IDirect3DBaseTexture9* m_Textures[16] = {};
    // Shares its index with m_LightEnabled: a light's values and its switch are kept separately,
    // so a light can be described while it is off. Only the indices 0 to 7 have room.
    D3DLIGHT9 m_Lights[8] = {};
    BOOL m_LightEnabled[8] = {};
    D3DMATERIAL9 m_Material = {};

    // Gives a borrowed pointer without taking a reference, so the caller must not release it,
    // unlike a surface obtained through GetBackBuffer. The fake type is returned so that tests can
    // reach more than the Direct3D interface offers.
    FakeSurface* BackBuffer() const { return m_pBackBuffer; }
    // Resources alive now, and those of them in the default pool.
    int LiveResources() const { return m_nLiveResources; }
    // A subset of LiveResources: one managed texture and one default-pool vertex buffer give 2
    // there and 1 here.
    int LiveDefaultPoolResources() const { return m_nLiveDefaultPool; }
    // Counts more than the holders in the code under test: every live counted resource and every
    // live shader or declaration adds one. Two textures and a shader add three to the references
    // held directly on the device, so compare it before and after when looking for leaks.
    ULONG RefCount() const { return m_nRefs; }

    // Bookkeeping of the fake resources.
    void ResourceCreated(D3DPOOL pool);
    // Must get the same pool as the matching ResourceCreated, or the default-pool count drifts and
    // Reset is judged wrongly. It has to come before the resource gives up its device reference.
    void ResourceDestroyed(D3DPOOL pool);

private:
    // Private, so the device can be neither placed on the stack nor deleted from outside; it has
    // to be made with new and given up through Release.
    virtual ~FakeDirect3DDevice9();
    void CreateSwapChainSurfaces();
    void ReleaseSwapChainSurfaces();
    void ResetState();

    // Starts at 1 for whoever created the device, who owes one Release for it without having
    // called AddRef.
    ULONG m_nRefs = 1;
    FakeDirect3D9* m_pD3D = nullptr;
    // Surfaces the device owns should be built as implicit. A counted one would hold a reference
    // on the device, which then could not fall to zero by itself, and a default-pool one would
    // also block Reset.
    FakeSurface* m_pBackBuffer = nullptr;
    // Kept apart from m_pDepthStencil because the two can differ: the code under test may bind a
    // depth surface of its own, or none, while this one still belongs to the device.
    FakeSurface* m_pAutoDepthStencil = nullptr;
    // Signed, so one ResourceDestroyed too many shows up as a negative number and not as a huge
    // one.
    int m_nLiveResources = 0;
    int m_nLiveDefaultPool = 0;
};
