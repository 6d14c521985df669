/*
 * Stands between the drawing code and the device, drops state calls that would change nothing and
 * undoes changes level by level. For each tracked state it keeps the value callers asked for (the
 * shadow) and the value last sent to the device; the two differ only while a restore is waiting.
 * Setters note the old shadow in the current level's undo list, and PopStates puts it back, at
 * once or, between BeginDeferredRestores and EndDeferredRestores, in a later flush. Tracked states
 * must be set through here, since a direct device call leaves the shadow wrong. Transforms, the
 * clip plane, memory totals and device objects are kept here too.
 */
#include "Graphics/DeviceStateCache.h"

#include <cstring>
#include <vector>

#include <d3dx9tex.h>

#include "Graphics/DeviceObject.h"
#include "Graphics/DeviceStateDefaults.h"
#include "Graphics/TextureMemory.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

IDirect3DTexture9* g_pLogoTexture = nullptr;

namespace
{

// Slot of each cached transform; every other type shares the scratch slot 0.
struct TransformSlot
{
    D3DTRANSFORMSTATETYPE type;
    int slot;
};
const TransformSlot kTransformSlots[] = {
    {D3DTS_VIEW, 1},
    {D3DTS_WORLD, 2},
    {D3DTS_PROJECTION, 3},
    {D3DTS_WORLD1, 4},
    {D3DTS_WORLD2, 5},
    {D3DTS_WORLD3, 6},
    {D3DTS_TEXTURE0, 7},
    {D3DTS_TEXTURE1, 8},
    {D3DTS_TEXTURE2, 9},
    {D3DTS_TEXTURE3, 10},
    {D3DTS_TEXTURE4, 11},
    {D3DTS_TEXTURE5, 12},
    {D3DTS_TEXTURE6, 13},
    {D3DTS_TEXTURE7, 14},
};

int TransformSlotOf(D3DTRANSFORMSTATETYPE type)
{
    for (const TransformSlot& entry : kTransformSlots)
        if (entry.type == type)
            return entry.slot;
    // Two unlisted types overwrite each other here, so reading one back gives whichever was set
    // last.
    return 0;
}

// Loader options of the loading-screen pictures: the file's own size and
// format, one level, managed.
HRESULT LoadPictureOptions(IDirect3DDevice9* pDevice, const char* pszFile, HMODULE hModule, UINT nResourceId,
                           D3DXIMAGE_INFO* pSrcInfo, IDirect3DTexture9** ppTexture)
{
    // A file name wins; the module and resource id are read only without one.
    if (pszFile)
        return D3DXCreateTextureFromFileExA(pDevice, pszFile, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                            pSrcInfo, nullptr, ppTexture);
    return D3DXCreateTextureFromResourceExA(pDevice, hModule, MAKEINTRESOURCEA(nResourceId), D3DX_DEFAULT_NONPOW2,
                                            D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, pSrcInfo, nullptr, ppTexture);
}

} // namespace

CDeviceStateCache* CDeviceStateCache::Instance()
{
    // Never destroyed: device objects with static lifetime leave the list
    // during process exit, after any local static would be gone.
    static CDeviceStateCache* s_pInstance = new CDeviceStateCache();
    return s_pInstance;
}

CDeviceStateCache::CDeviceStateCache()
    : m_pDevice(nullptr),
      m_bClipPlaneStale(true),
      m_bClipPlaneInWorldSpace(true),
      m_nEnabledLights(0),
      m_pCurrentLightSet(nullptr),
      m_dwTotalVideoMemory(0),
      m_dwVertexBufferMemory(0),
      m_dwIndexBufferMemory(0),
      m_dwLoadedTextureMemory(0),
      m_dwCreatedTextureMemory(0),
      m_nPassedStateCalls(0),
      m_nFilteredStateCalls(0),
      m_nPendingRestores(0),
      m_nDeferredDepth(0),
      m_nLevel(0),
      m_nLevelOverflow(0)
{
    std::memset(m_Lights, 0, sizeof(m_Lights));
    std::memset(m_TextureStageShadow, 0, sizeof(m_TextureStageShadow));
    std::memset(m_TextureStageChanged, 0, sizeof(m_TextureStageChanged));
    std::memset(m_SamplerShadow, 0, sizeof(m_SamplerShadow));
    std::memset(m_SamplerChanged, 0, sizeof(m_SamplerChanged));
    std::memset(m_RenderStateShadow, 0, sizeof(m_RenderStateShadow));
    // Until SetDevice loads the defaults, every state counts as known with the value 0, so setting
    // 0 is filtered.
    std::memset(m_RenderStateKnown, 1, sizeof(m_RenderStateKnown));
    std::memset(m_RenderStateChanged, 0, sizeof(m_RenderStateChanged));
    std::memset(m_RenderStateDevice, 0, sizeof(m_RenderStateDevice));
    std::memset(m_TextureStageDevice, 0, sizeof(m_TextureStageDevice));
    std::memset(m_SamplerDevice, 0, sizeof(m_SamplerDevice));
    std::memset(m_RenderStatePending, 0, sizeof(m_RenderStatePending));
    std::memset(m_TextureStagePending, 0, sizeof(m_TextureStagePending));
    std::memset(m_SamplerPending, 0, sizeof(m_SamplerPending));
    for (int level = 0; level < kLevels; ++level)
    {
        m_TextureStageUndo[level].count = 0;
        m_SamplerUndo[level].count = 0;
        m_RenderStateUndo[level].count = 0;
    }
    // The matrices start as all zeros, not as identity, and stay so until the first SetTransform
    // of their type.
    for (D3DXMATRIX& matrix : m_Transforms)
        std::memset(static_cast<D3DMATRIX*>(&matrix), 0, sizeof(D3DMATRIX));
    std::memset(m_ClipSpaceClipPlane, 0, sizeof(m_ClipSpaceClipPlane));
    std::memset(m_WorldClipPlane, 0, sizeof(m_WorldClipPlane));
}

void CDeviceStateCache::SetDevice(IDirect3DDevice9* pDevice)
{
    // Only the pointer is kept, with no reference taken. Null is allowed: the setters then go on
    // tracking values without calling anything. Open levels keep their undo lists, so popping one
    // later puts its recorded values back over the defaults.
    m_pDevice = pDevice;
    ResetShadowsToDeviceDefaults();
}

void CDeviceStateCache::ResetShadowsToDeviceDefaults()
{
    // A new or reset device holds the default of every state, so every
    // shadow goes back to it, also those the player never sets itself: a
    // shadow left at an old value would make the cache skip a call the
    // device needs.
    std::memset(m_RenderStateShadow, 0, sizeof(m_RenderStateShadow));
    for (unsigned i = 0; i < g_RenderStateDefaultCount; ++i)
        m_RenderStateShadow[g_RenderStateDefaults[i].state] = g_RenderStateDefaults[i].value;
    // States whose start value the driver picks are marked unknown again, so the first set of one
    // goes to the device even when it asks for the 0 its shadow happens to hold.
    std::memset(m_RenderStateKnown, 1, sizeof(m_RenderStateKnown));
    for (unsigned i = 0; i < g_DriverDefaultRenderStateCount; ++i)
        m_RenderStateKnown[g_DriverDefaultRenderStates[i]] = 0;

    std::memset(m_TextureStageShadow, 0, sizeof(m_TextureStageShadow));
    for (DWORD stage = 0; stage < kTextureStages; ++stage)
    {
        // Stage 0 has its own column because its defaults differ from those of the later stages.
        for (unsigned i = 0; i < g_StageStateDefaultCount; ++i)
        {
            const StageStateDefault& entry = g_StageStateDefaults[i];
            m_TextureStageShadow[stage * kTextureStageTypes + entry.type] =
                stage == 0 ? entry.stage0Value : entry.otherValue;
        }
        // The default coordinate set is the stage's own number, 3 for stage 3, which a two-column
        // table cannot express. It is written after the loop so that it wins over a table entry.
        m_TextureStageShadow[stage * kTextureStageTypes + D3DTSS_TEXCOORDINDEX] = stage;
    }

    std::memset(m_SamplerShadow, 0, sizeof(m_SamplerShadow));
    for (DWORD sampler = 0; sampler < kSamplers; ++sampler)
        for (unsigned i = 0; i < g_SamplerStateDefaultCount; ++i)
            m_SamplerShadow[sampler * kSamplerTypes + g_SamplerStateDefaults[i].type] =
                g_SamplerStateDefaults[i].value;

    // The device holds exactly the shadow: nothing waits.
    std::memcpy(m_RenderStateDevice, m_RenderStateShadow, sizeof(m_RenderStateDevice));
    std::memcpy(m_TextureStageDevice, m_TextureStageShadow, sizeof(m_TextureStageDevice));
    std::memcpy(m_SamplerDevice, m_SamplerShadow, sizeof(m_SamplerDevice));
    std::memset(m_RenderStatePending, 0, sizeof(m_RenderStatePending));
    std::memset(m_TextureStagePending, 0, sizeof(m_TextureStagePending));
    std::memset(m_SamplerPending, 0, sizeof(m_SamplerPending));
    m_nPendingRestores = 0;
}

bool CDeviceStateCache::ResetDevice(D3DPRESENT_PARAMETERS* pPresentParams)
{
    // A copy, so that an object leaving the list from its handler does not
    // break the walk.
    const std::vector<CDeviceObject*> objects(m_DeviceObjects.begin(), m_DeviceObjects.end());
    // Reset fails while any default-pool resource is still alive, so every object has to let go
    // first.
    for (CDeviceObject* pObject : objects)
        pObject->OnLostDevice();

    // Having no device takes the same path as a failed reset.
    const HRESULT hr = m_pDevice ? m_pDevice->Reset(pPresentParams) : E_FAIL;
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "FAILED to reset device: %s\n", GetErrorName(hr));
        // Holds a caller that tries again every frame to about two attempts a second.
        Sleep(500);
        return false;
    }
    // The pointer is the same, but the reset put every device state back to its default, so the
    // shadows have to follow.
    SetDevice(m_pDevice);
    return true;
}

void CDeviceStateCache::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // A state beyond the tables is passed on without a shadow or an undo entry, so PopStates does
    // not bring it back.
    if (static_cast<DWORD>(state) >= kRenderStates)
    {
        ++m_nPassedStateCalls;
        if (m_pDevice)
            m_pDevice->SetRenderState(state, value);
        return;
    }
    DWORD& shadow = m_RenderStateShadow[state];
    BYTE& known = m_RenderStateKnown[state];
    // An unknown state is never filtered, since its shadow says nothing about the device.
    if (known && shadow == value)
    {
        ++m_nFilteredStateCalls;
        return;
    }
    BYTE& changed = m_RenderStateChanged[m_nLevel][state];
    // Only the first change in a level is noted, which is the value from before the level. Going
    // from 1 to 2 to 3 records just the 1, and the pop returns to 1. The flag also limits the list
    // to one entry per state, so it cannot overrun.
    if (!changed)
    {
        changed = 1;
        UndoStack<RenderStateUndo, kRenderStates + 1>& stack = m_RenderStateUndo[m_nLevel];
        stack.entries[stack.count++] = {static_cast<DWORD>(state), shadow, known};
    }
    // The undo entry had to be written first, because shadow refers to the stored value being
    // replaced here.
    shadow = value;
    known = 1;
    // True means the device already holds the value, left there by a level whose restore was still
    // waiting.
    if (SettleRestore(m_RenderStatePending[state], m_RenderStateDevice[state], value))
        return;
    ++m_nPassedStateCalls;
    if (m_pDevice)
        m_pDevice->SetRenderState(state, value);
    // Kept up to date even without a device, so later comparisons work the same way.
    m_RenderStateDevice[state] = value;
}

void CDeviceStateCache::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // Out of range means untracked: the call goes through each time and no pop undoes it.
    if (stage >= kTextureStages || static_cast<DWORD>(type) >= kTextureStageTypes)
    {
        ++m_nPassedStateCalls;
        if (m_pDevice)
            m_pDevice->SetTextureStageState(stage, type, value);
        return;
    }
    const DWORD index = stage * kTextureStageTypes + type;
    DWORD& shadow = m_TextureStageShadow[index];
    // No known flag is needed, as every stage state has a fixed default.
    if (shadow == value)
    {
        ++m_nFilteredStateCalls;
        return;
    }
    BYTE& changed = m_TextureStageChanged[m_nLevel][index];
    if (!changed)
    {
        changed = 1;
        UndoStack<StageUndo, kTextureStages * kTextureStageTypes + 1>& stack = m_TextureStageUndo[m_nLevel];
        // The entry keeps stage and type apart; RestoreLevel folds them into the flat index again.
        stack.entries[stack.count++] = {stage, static_cast<DWORD>(type), shadow};
    }
    shadow = value;
    if (SettleRestore(m_TextureStagePending[index], m_TextureStageDevice[index], value))
        return;
    ++m_nPassedStateCalls;
    if (m_pDevice)
        m_pDevice->SetTextureStageState(stage, type, value);
    m_TextureStageDevice[index] = value;
}

void CDeviceStateCache::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    // Displacement-map and vertex-texture samplers (256 and up) are valid
    // device numbers but not shadowed.
    if (sampler >= kSamplers || static_cast<DWORD>(type) >= kSamplerTypes)
    {
        ++m_nPassedStateCalls;
        if (m_pDevice)
            m_pDevice->SetSamplerState(sampler, type, value);
        return;
    }
    // One row of types per sampler, the layout that RestoreLevel and SendToDevice also rely on.
    const DWORD index = sampler * kSamplerTypes + type;
    DWORD& shadow = m_SamplerShadow[index];
    if (shadow == value)
    {
        ++m_nFilteredStateCalls;
        return;
    }
    BYTE& changed = m_SamplerChanged[m_nLevel][index];
    if (!changed)
    {
        changed = 1;
        UndoStack<StageUndo, kSamplers * kSamplerTypes + 1>& stack = m_SamplerUndo[m_nLevel];
        stack.entries[stack.count++] = {sampler, static_cast<DWORD>(type), shadow};
    }
    shadow = value;
    if (SettleRestore(m_SamplerPending[index], m_SamplerDevice[index], value))
        return;
    ++m_nPassedStateCalls;
    if (m_pDevice)
        m_pDevice->SetSamplerState(sampler, type, value);
    m_SamplerDevice[index] = value;
}

DWORD CDeviceStateCache::GetRenderState(D3DRENDERSTATETYPE state) const
{
    // The 0 for an unknown state looks like a real 0; IsRenderStateKnown tells them apart.
    if (static_cast<DWORD>(state) >= kRenderStates || !m_RenderStateKnown[state])
        return 0;
    return m_RenderStateShadow[state];
}

bool CDeviceStateCache::IsRenderStateKnown(D3DRENDERSTATETYPE state) const
{
    return static_cast<DWORD>(state) < kRenderStates && m_RenderStateKnown[state];
}

DWORD CDeviceStateCache::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const
{
    if (stage >= kTextureStages || static_cast<DWORD>(type) >= kTextureStageTypes)
        return 0;
    // This is the value callers asked for. While a restore waits, the device may still hold
    // another.
    return m_TextureStageShadow[stage * kTextureStageTypes + type];
}

DWORD CDeviceStateCache::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) const
{
    if (sampler >= kSamplers || static_cast<DWORD>(type) >= kSamplerTypes)
        return 0;
    return m_SamplerShadow[sampler * kSamplerTypes + type];
}

void CDeviceStateCache::PushStates()
{
    if (m_nLevel == kLevels - 1)
    {
        // Deeper than the reserved levels: changes go on being recorded at
        // the deepest level and come back when that level is popped.
        ++m_nLevelOverflow;
        return;
    }
    ++m_nLevel;
    // With the flags cleared, a state already changed in an outer level is noted afresh here, with
    // the outer level's value as its old one. The arrays are reused, so only the counts need to go
    // back to 0.
    std::memset(m_RenderStateChanged[m_nLevel], 0, sizeof(m_RenderStateChanged[m_nLevel]));
    std::memset(m_TextureStageChanged[m_nLevel], 0, sizeof(m_TextureStageChanged[m_nLevel]));
    std::memset(m_SamplerChanged[m_nLevel], 0, sizeof(m_SamplerChanged[m_nLevel]));
    m_RenderStateUndo[m_nLevel].count = 0;
    m_TextureStageUndo[m_nLevel].count = 0;
    m_SamplerUndo[m_nLevel].count = 0;
}

void CDeviceStateCache::PopStates()
{
    // Pushes beyond the last level are paid off first, so a pop that belongs to one of them does
    // not restore a level its caller never opened.
    if (m_nLevelOverflow > 0)
    {
        --m_nLevelOverflow;
        return;
    }
    if (m_nLevel == 0)
        return; // unbalanced pop: the base level is never restored
    // Restoring goes round the setters, so it adds nothing to the outer level's undo list. That
    // level's own entries are still right, as each state returns to what it was when the inner
    // level opened.
    RestoreLevel(m_nLevel);
    --m_nLevel;
}

void CDeviceStateCache::RestoreLevel(int level)
{
    const UndoStack<RenderStateUndo, kRenderStates + 1>& renderStates = m_RenderStateUndo[level];
    // The order of the entries does not matter, as each state is listed at most once per level.
    for (int i = 0; i < renderStates.count; ++i)
    {
        const RenderStateUndo& entry = renderStates.entries[i];
        // A driver's own start value is not known, so it cannot be put
        // back; the value set inside the level stays, shadow and device alike.
        if (!entry.oldKnown || m_RenderStateShadow[entry.state] == entry.oldValue)
            continue;
        Restore(kRenderStateKind, entry.state, entry.oldValue);
    }

    const UndoStack<StageUndo, kTextureStages * kTextureStageTypes + 1>& stages = m_TextureStageUndo[level];
    for (int i = 0; i < stages.count; ++i)
    {
        const StageUndo& entry = stages.entries[i];
        const DWORD index = entry.unit * kTextureStageTypes + entry.type;
        if (m_TextureStageShadow[index] != entry.oldValue)
            Restore(kStageStateKind, index, entry.oldValue);
    }

    const UndoStack<StageUndo, kSamplers * kSamplerTypes + 1>& samplers = m_SamplerUndo[level];
    for (int i = 0; i < samplers.count; ++i)
    {
        const StageUndo& entry = samplers.entries[i];
        const DWORD index = entry.unit * kSamplerTypes + entry.type;
        if (m_SamplerShadow[index] != entry.oldValue)
            Restore(kSamplerStateKind, index, entry.oldValue);
    }
}

void CDeviceStateCache::Restore(BYTE kind, DWORD index, DWORD value)
{
    // The three kinds of state share this logic; kind picks the matching shadow, device and
    // waiting arrays, and index is the flat position in them.
    DWORD* pShadow = kind == kRenderStateKind ? &m_RenderStateShadow[index]
                     : kind == kStageStateKind ? &m_TextureStageShadow[index]
                                               : &m_SamplerShadow[index];
    DWORD* pDevice = kind == kRenderStateKind ? &m_RenderStateDevice[index]
                     : kind == kStageStateKind ? &m_TextureStageDevice[index]
                                               : &m_SamplerDevice[index];
    BYTE* pPending = kind == kRenderStateKind ? &m_RenderStatePending[index]
                     : kind == kStageStateKind ? &m_TextureStagePending[index]
                                               : &m_SamplerPending[index];
    *pShadow = value;
    // Say a state at 2 is set to 1 in one level and to 2 in a nested one, with restores deferred.
    // The inner pop leaves a restore to 1 waiting; the outer pop asks for 2, which the device
    // still holds, so the waiting restore is cancelled.
    if (*pDevice == value)
    {
        // Back where the device still is (the level's value was itself only
        // waiting): no call, and nothing waits any more.
        if (*pPending)
        {
            *pPending = 0;
            ++m_nFilteredStateCalls;
        }
        return;
    }
    // Outside a deferred stretch the device follows at once.
    if (m_nDeferredDepth == 0)
    {
        *pPending = 0;
        SendToDevice(kind, index, value);
        return;
    }
    // The entry already in the list is enough: the flush reads the shadow, which now holds the
    // newest value.
    if (*pPending)
        return; // listed already
    // Stale entries come from states that were settled and then restored again. The flush skips
    // the current state, whose flag is still 0, so it is listed afterwards in the emptied list.
    if (m_nPendingRestores == kPendingRoom)
        FlushRestores(); // a list full of stale entries: start afresh
    *pPending = 1;
    // No value is stored, only which state it is, so a later change needs no update here.
    m_PendingRestores[m_nPendingRestores++] = {kind, static_cast<WORD>(index)};
}

void CDeviceStateCache::SendToDevice(BYTE kind, DWORD index, DWORD value)
{
    // Counted even without a device, as in the setters.
    ++m_nPassedStateCalls;
    switch (kind)
    {
    case kRenderStateKind:
        if (m_pDevice)
            m_pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(index), value);
        m_RenderStateDevice[index] = value;
        break;
    case kStageStateKind:
        // Undoes the flat index: 2 * kTextureStageTypes + type divides back into stage 2 and
        // leaves type as the remainder.
        if (m_pDevice)
            m_pDevice->SetTextureStageState(index / kTextureStageTypes,
                                            static_cast<D3DTEXTURESTAGESTATETYPE>(index % kTextureStageTypes), value);
        m_TextureStageDevice[index] = value;
        break;
    default:
        if (m_pDevice)
            m_pDevice->SetSamplerState(index / kSamplerTypes, static_cast<D3DSAMPLERSTATETYPE>(index % kSamplerTypes),
                                       value);
        m_SamplerDevice[index] = value;
        break;
    }
}

bool CDeviceStateCache::SettleRestore(BYTE& pending, DWORD deviceValue, DWORD value)
{
    // Called by the setters once the shadow holds the new value; the result says whether their own
    // device call can be left out.
    if (!pending)
        return false;
    // The restore never goes out: the caller's value replaces it.
    pending = 0;
    // Say the device holds 2 and a restore to 1 waits. Setting 2 saves both the restore and the
    // caller's call, so two are counted and the result is true. Setting 3 saves only the restore,
    // and the caller still has to send the 3.
    ++m_nFilteredStateCalls;
    if (deviceValue != value)
        return false;
    ++m_nFilteredStateCalls;
    return true;
}

void CDeviceStateCache::BeginDeferredRestores()
{
    // Stretches may nest. Until FlushRestores runs, a draw can still see values from a popped
    // level, and setting a state to its restored value is filtered by the shadow without reaching
    // the device.
    ++m_nDeferredDepth;
}

void CDeviceStateCache::EndDeferredRestores()
{
    // An end without a begin is ignored, so the depth cannot go below 0.
    if (m_nDeferredDepth == 0)
        return;
    // Only the outermost end sends the waiting restores.
    if (--m_nDeferredDepth == 0)
        FlushRestores();
}

void CDeviceStateCache::FlushRestores()
{
    for (int i = 0; i < m_nPendingRestores; ++i)
    {
        const PendingRestore& entry = m_PendingRestores[i];
        BYTE& pending = entry.kind == kRenderStateKind ? m_RenderStatePending[entry.index]
                        : entry.kind == kStageStateKind ? m_TextureStagePending[entry.index]
                                                        : m_SamplerPending[entry.index];
        // Clearing the flag below also makes a second entry for the same state do nothing.
        if (!pending)
            continue; // settled since, or listed twice
        pending = 0;
        // Read only now, so several pops of one state cost a single call with the last value.
        const DWORD value = entry.kind == kRenderStateKind ? m_RenderStateShadow[entry.index]
                            : entry.kind == kStageStateKind ? m_TextureStageShadow[entry.index]
                                                            : m_SamplerShadow[entry.index];
        SendToDevice(entry.kind, entry.index, value);
    }
    m_nPendingRestores = 0;
}

D3DXMATRIX& CDeviceStateCache::GetTransform(D3DTRANSFORMSTATETYPE type)
{
    // The reference can be written through, but that reaches neither the device nor the clip plane
    // flag; changes belong in SetTransform.
    return m_Transforms[TransformSlotOf(type)];
}

void CDeviceStateCache::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return;
    static_cast<D3DMATRIX&>(GetTransform(type)) = *pMatrix;
    // Transforms are not compared with the old matrix: each one is sent and counted, and no level
    // undoes it.
    ++m_nPassedStateCalls;
    if (m_pDevice)
        m_pDevice->SetTransform(type, pMatrix);
    // The clip-space plane is computed from these two matrices alone; a world matrix does not
    // affect it.
    if (type == D3DTS_VIEW || type == D3DTS_PROJECTION)
        m_bClipPlaneStale = true;
}

void CDeviceStateCache::SetClipPlane(const float worldPlane[4])
{
    // Only stored here; the device gets it with the next ApplyClipPlane.
    std::memcpy(m_WorldClipPlane, worldPlane, sizeof(m_WorldClipPlane));
    m_bClipPlaneStale = true;
}

bool CDeviceStateCache::UpdateClipPlaneTransform()
{
    if (!m_bClipPlaneStale)
        return false;
    // Planes transform by the inverse transpose of the point transform.
    D3DXMATRIX viewProjection = GetTransform(D3DTS_VIEW) * GetTransform(D3DTS_PROJECTION);
    D3DXMATRIX inverse;
    // A view-projection without an inverse leaves the previous clip-space plane in place. The flag
    // is cleared all the same, so the next attempt comes after a new view, projection or plane.
    if (D3DXMatrixInverse(&inverse, nullptr, &viewProjection))
    {
        D3DXMATRIX inverseTranspose;
        D3DXMatrixTranspose(&inverseTranspose, &inverse);
        D3DXPLANE worldPlane(m_WorldClipPlane);
        D3DXPLANE clipPlane;
        // If points are scaled by 2, the plane x = 4, written (1, 0, 0, -4), becomes (0.5, 0, 0,
        // -4), and the moved point x = 8 lies on it: 0.5 * 8 - 4 = 0.
        D3DXPlaneTransform(&clipPlane, &worldPlane, &inverseTranspose);
        std::memcpy(m_ClipSpaceClipPlane, static_cast<const float*>(clipPlane), sizeof(m_ClipSpaceClipPlane));
    }
    m_bClipPlaneStale = false;
    return true;
}

bool CDeviceStateCache::ApplyClipPlane()
{
    // Bit 0 enables plane 0, the only one handled here.
    if (!(m_RenderStateShadow[D3DRS_CLIPPLANEENABLE] & 1) || !m_pDevice)
        return false;
    IDirect3DVertexShader9* pShader = nullptr;
    if (FAILED(m_pDevice->GetVertexShader(&pShader)))
        pShader = nullptr;
    // Direct3D 9 reads clip planes in clip space under a vertex shader and in world space under
    // the fixed pipeline, so the same plane is sent in two forms.
    if (pShader)
    {
        // GetVertexShader added a reference. Only the shader's presence matters, so it is given
        // back at once.
        pShader->Release();
        const bool bWasWorldSpace = m_bClipPlaneInWorldSpace;
        UpdateClipPlaneTransform();
        m_pDevice->SetClipPlane(0, m_ClipSpaceClipPlane);
        m_bClipPlaneInWorldSpace = false;
        // True only when this call switched the plane from world to clip space; a repeated call
        // under a shader returns false.
        return bWasWorldSpace;
    }
    m_pDevice->SetClipPlane(0, m_WorldClipPlane);
    m_bClipPlaneInWorldSpace = true;
    return false;
}

HRESULT CDeviceStateCache::CreateLogoTexture(D3DXIMAGE_INFO* pSrcInfo)
{
    IDirect3DTexture9* pTexture = nullptr;
    const HRESULT hr = LoadPictureOptions(m_pDevice, "logo.jpg", nullptr, 0, pSrcInfo, &pTexture);
    if (FAILED(hr))
        return hr;
    // The old picture goes only after the new one has loaded, so a failed load leaves the global
    // as it was.
    if (g_pLogoTexture)
        g_pLogoTexture->Release();
    g_pLogoTexture = pTexture;
    AddLoadedTextureMemory(GetTextureMemorySize(pTexture));
    return hr;
}

HRESULT CDeviceStateCache::CreateTextureFromResource(UINT nResourceId, D3DXIMAGE_INFO* pSrcInfo,
                                                     IDirect3DTexture9** ppTexture)
{
    IDirect3DTexture9* pTexture = nullptr;
    const HRESULT hr =
        LoadPictureOptions(m_pDevice, nullptr, GetModuleHandleA(nullptr), nResourceId, pSrcInfo, &pTexture);
    // On failure the caller's pointer is not written; on success the caller receives the texture's
    // reference.
    if (FAILED(hr))
        return hr;
    *ppTexture = pTexture;
    AddLoadedTextureMemory(GetTextureMemorySize(pTexture));
    return hr;
}

void CDeviceStateCache::AddLoadedTextureMemory(uint32_t bytes)
{
    // Loaded and created textures are counted apart, and both go into the overall total.
    m_dwTotalVideoMemory += bytes;
    m_dwLoadedTextureMemory += bytes;
}

void CDeviceStateCache::AddCreatedTextureMemory(uint32_t bytes)
{
    m_dwTotalVideoMemory += bytes;
    m_dwCreatedTextureMemory += bytes;
}

void CDeviceStateCache::AddDeviceObject(CDeviceObject* pObject)
{
    // Called from the CDeviceObject constructor, before the derived part exists, so the pointer
    // may be stored but no virtual method called on it.
    m_DeviceObjects.push_back(pObject);
}

void CDeviceStateCache::RemoveDeviceObject(CDeviceObject* pObject)
{
    // Called from the base destructor, when the derived part is already gone, so the pointer is
    // only compared. An object that is not listed changes nothing.
    m_DeviceObjects.remove(pObject);
}
