// The one way the player reaches its Direct3D 9 device for render,
// texture-stage and sampler states and transforms. A shadow copy of every
// state set through here lets equal values skip the device call, and nesting
// levels record the old value of each state changed inside them so that a
// drawing step can restore exactly what it touched. The cache also owns the
// device-object list used on device loss, the transform copies, user clip
// plane 0, the device light table and the video-memory counters.
#pragma once

#include <cstdint>
#include <list>

#include <d3d9.h>
#include <d3dx9math.h>

class CDeviceObject;
class LightSet;

// One device light slot as last given to the device.
struct DeviceLightSlot
{
    int32_t bEnabled; // 0 or 1
    D3DLIGHT9 light;
};

class CDeviceStateCache
{
public:
    enum
    {
        kTextureStages = 8,
        kTextureStageTypes = 33, // D3DTSS_CONSTANT + 1
        kSamplers = 8,
        kSamplerTypes = 14, // D3DSAMP_DMAPOFFSET + 1
        kRenderStates = 210, // D3DRS_BLENDOPALPHA + 1
        kLevels = 11, // the base level and ten pushed ones
        kLightSlots = 8,
        kTransforms = 15,
    };

    // Created empty (no device) on the first call; lives until process exit.
    static CDeviceStateCache* Instance();

    // The device in use; kept as the first member so that callers that reach
    // the device straight through the cache find it first.
    IDirect3DDevice9* m_pDevice;

    IDirect3DDevice9* GetDevice() const { return m_pDevice; }

    // Stores the device and sets every shadow state to Direct3D 9's default,
    // without calling the device. Levels, transforms and counters are kept.
    void SetDevice(IDirect3DDevice9* pDevice);

    // Device loss: every device object releases its resources, then the
    // device is reset. False (logged) when the reset failed.
    bool ResetDevice(D3DPRESENT_PARAMETERS* pPresentParams);

    // Float-valued states are passed as the float's bits. Numbers outside the
    // shadowed ranges go to the device unshadowed and unrecorded.
    void SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);

    // Shadow values, read without a device call (0 for unshadowed numbers
    // and for a state still at the driver's own start value).
    DWORD GetRenderState(D3DRENDERSTATETYPE state) const;
    // False while a render state holds a start value of the driver's own,
    // which the cache does not know; such a state is always passed on.
    bool IsRenderStateKnown(D3DRENDERSTATETYPE state) const;
    DWORD GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
    DWORD GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const;

    // Open and close a nesting level around a drawing step. Pop restores, on
    // the device, every state the level changed whose old value differs.
    void PushStates();
    void PopStates();
    int GetLevel() const { return m_nLevel; }

    // Between Begin and End, a pop only puts the old values back into the
    // shadow and leaves the device alone; FlushRestores hands them to the
    // device. A loop of drawing steps that each push, set much the same
    // states and pop then costs the device only the states that really
    // differ from one draw to the next. Every draw inside the span must call
    // FlushRestores just before it, so only code that does so may run inside;
    // End flushes. Spans nest.
    void BeginDeferredRestores();
    void EndDeferredRestores();
    void FlushRestores();
    bool AreRestoresDeferred() const { return m_nDeferredDepth > 0; }

    // The cached matrix of VIEW, PROJECTION, WORLD, WORLD1-3 or TEXTURE0-7,
    // writable in place; every other type shares one scratch matrix.
    D3DXMATRIX& GetTransform(D3DTRANSFORMSTATETYPE type);
    // Copies into the cache and always sets it on the device.
    void SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* pMatrix);

    // User clip plane 0, given in world space. Shader drawing needs it in
    // clip space, which UpdateClipPlaneTransform derives from VIEW x PROJECTION.
    void SetClipPlane(const float worldPlane[4]);
    const float* GetWorldClipPlane() const { return m_WorldClipPlane; }
    const float* GetClipSpaceClipPlane() const { return m_ClipSpaceClipPlane; }
    bool UpdateClipPlaneTransform();
    // True exactly when the plane just switched from its world-space to its
    // clip-space form (a vertex shader is bound).
    bool ApplyClipPlane();

    // The clip-space plane must be computed again (VIEW or PROJECTION changed;
    // the camera sets it on activation).
    bool m_bClipPlaneStale;
    // The plane last given to the device was the world-space one.
    bool m_bClipPlaneInWorldSpace;

    // "logo.jpg" from the current folder into g_pLogoTexture.
    HRESULT CreateLogoTexture(D3DXIMAGE_INFO* pSrcInfo);
    // A picture from an RCDATA resource of the program.
    HRESULT CreateTextureFromResource(UINT nResourceId, D3DXIMAGE_INFO* pSrcInfo, IDirect3DTexture9** ppTexture);

    // Device light table, kept in step by the scene's light code.
    DeviceLightSlot m_Lights[kLightSlots];
    int32_t m_nEnabledLights;
    LightSet* m_pCurrentLightSet; // none until the scene's first light update

    // Video memory in bytes, shown by the statistics overlay.
    uint32_t m_dwTotalVideoMemory;
    uint32_t m_dwVertexBufferMemory;
    uint32_t m_dwIndexBufferMemory;
    uint32_t m_dwLoadedTextureMemory;
    uint32_t m_dwCreatedTextureMemory; // render targets and depth surfaces

    // State calls since the cache was made: those handed to the device (also
    // transforms and the restores of a pop) and those equal to the shadow that
    // never reached it. One increment each; the benchmark reads them per frame.
    uint64_t m_nPassedStateCalls;
    uint64_t m_nFilteredStateCalls;

    void AddLoadedTextureMemory(uint32_t bytes);
    void AddCreatedTextureMemory(uint32_t bytes);

    // Device objects in construction order (not owned).
    void AddDeviceObject(CDeviceObject* pObject);
    void RemoveDeviceObject(CDeviceObject* pObject);
    const std::list<CDeviceObject*>& GetDeviceObjects() const { return m_DeviceObjects; }

    CDeviceStateCache(const CDeviceStateCache&) = delete;
    CDeviceStateCache& operator=(const CDeviceStateCache&) = delete;

private:
    CDeviceStateCache();
    ~CDeviceStateCache() = default;

    struct StageUndo
    {
        DWORD unit; // stage or sampler
        DWORD type;
        DWORD oldValue;
    };
    struct RenderStateUndo
    {
        DWORD state;
        DWORD oldValue;
        BYTE oldKnown; // 0: the old value was the driver's own, not known
    };
    // Each state is recorded at most once per level, so the stacks never
    // outgrow the state counts; all room is fixed, nothing is allocated
    // while drawing.
    template <class TEntry, int Room>
    struct UndoStack
    {
        TEntry entries[Room];
        int count;
    };

    // A restore the device has not seen yet: the shadow holds the restored
    // value, the device the one set inside the popped level.
    struct PendingRestore
    {
        BYTE kind; // kRenderStateKind, kStageStateKind or kSamplerStateKind
        WORD index; // into that kind's shadow
    };
    enum
    {
        kRenderStateKind,
        kStageStateKind,
        kSamplerStateKind,
        kPendingRoom = kRenderStates + kTextureStages * kTextureStageTypes + kSamplers * kSamplerTypes,
    };

    void ResetShadowsToDeviceDefaults();
    void RestoreLevel(int level);
    // A value the shadow just took on the way back out of a level: to the
    // device now, or (deferred) once FlushRestores comes, unless the device
    // already holds it.
    void Restore(BYTE kind, DWORD index, DWORD value);
    // The device call of one state of a kind.
    void SendToDevice(BYTE kind, DWORD index, DWORD value);
    // Whether a state the caller sets was waiting for its restore: the
    // restore is dropped (the new value replaces it), and true when the
    // device already holds the new value, so that no call is needed.
    bool SettleRestore(BYTE& pending, DWORD deviceValue, DWORD value);

    DWORD m_TextureStageShadow[kTextureStages * kTextureStageTypes];
    BYTE m_TextureStageChanged[kLevels][kTextureStages * kTextureStageTypes];
    UndoStack<StageUndo, kTextureStages * kTextureStageTypes + 1> m_TextureStageUndo[kLevels];

    DWORD m_SamplerShadow[kSamplers * kSamplerTypes];
    BYTE m_SamplerChanged[kLevels][kSamplers * kSamplerTypes];
    UndoStack<StageUndo, kSamplers * kSamplerTypes + 1> m_SamplerUndo[kLevels];

    DWORD m_RenderStateShadow[kRenderStates];
    // Kept apart from the shadow: no value a state can hold is free to mark
    // "unknown".
    BYTE m_RenderStateKnown[kRenderStates];
    BYTE m_RenderStateChanged[kLevels][kRenderStates];
    UndoStack<RenderStateUndo, kRenderStates + 1> m_RenderStateUndo[kLevels];

    // What the device holds where it may differ from the shadow (a restore
    // still pending), and which states wait; the list holds each waiting
    // state at least once, in the order the restores came.
    DWORD m_RenderStateDevice[kRenderStates];
    DWORD m_TextureStageDevice[kTextureStages * kTextureStageTypes];
    DWORD m_SamplerDevice[kSamplers * kSamplerTypes];
    BYTE m_RenderStatePending[kRenderStates];
    BYTE m_TextureStagePending[kTextureStages * kTextureStageTypes];
    BYTE m_SamplerPending[kSamplers * kSamplerTypes];
    PendingRestore m_PendingRestores[kPendingRoom];
    int m_nPendingRestores;
    int m_nDeferredDepth;

    int m_nLevel;
    // Pushes beyond the deepest level and pops below the base one are
    // absorbed here instead of running off the arrays.
    int m_nLevelOverflow;

    // Scratch, VIEW, WORLD, PROJECTION, WORLD1-3, TEXTURE0-7.
    D3DXMATRIX m_Transforms[kTransforms];

    std::list<CDeviceObject*> m_DeviceObjects;

    float m_ClipSpaceClipPlane[4];
    float m_WorldClipPlane[4];
};

// The loading screen's picture, made by CDeviceStateCache::CreateLogoTexture.
extern IDirect3DTexture9* g_pLogoTexture;
