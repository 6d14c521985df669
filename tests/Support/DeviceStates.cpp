/*
 * Compares what the device-state cache remembers with what a device reports and names each state
 * where they differ. The tables of defaults serve only as lists of the states to ask for; their
 * default values play no part. Render states are compared once, the other two tables for each of
 * the stages and samplers 0 to 7.
 */
#include "Support/DeviceStates.h"

#include "Graphics/DeviceStateCache.h"
#include "Graphics/DeviceStateDefaults.h"

// The device must not be a pure device, on which Direct3D refuses these Get calls. A state that is
// not in the tables is not compared.
std::vector<std::string> StateShadowDifferences(IDirect3DDevice9* pDevice)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    std::vector<std::string> differences;
    DWORD value = 0;
    for (unsigned i = 0; i < g_RenderStateDefaultCount; ++i)
    {
        const D3DRENDERSTATETYPE state = g_RenderStateDefaults[i].state;
        pDevice->GetRenderState(state, &value);
        if (value != pCache->GetRenderState(state))
            differences.push_back("render state " + std::to_string(state));
    }
    for (DWORD stage = 0; stage < 8; ++stage)
        for (unsigned i = 0; i < g_StageStateDefaultCount; ++i)
        {
            const D3DTEXTURESTAGESTATETYPE type = g_StageStateDefaults[i].type;
            pDevice->GetTextureStageState(stage, type, &value);
            if (value != pCache->GetTextureStageState(stage, type))
                differences.push_back("stage " + std::to_string(stage) + " state " + std::to_string(type));
        }
    for (DWORD sampler = 0; sampler < 8; ++sampler)
        for (unsigned i = 0; i < g_SamplerStateDefaultCount; ++i)
        {
            const D3DSAMPLERSTATETYPE type = g_SamplerStateDefaults[i].type;
            pDevice->GetSamplerState(sampler, type, &value);
            if (value != pCache->GetSamplerState(sampler, type))
                differences.push_back("sampler " + std::to_string(sampler) + " state " + std::to_string(type));
        }
    return differences;
}
