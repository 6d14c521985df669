/*
 * Sends one user's fog settings to the state cache: start and end for linear fog, density for any
 * other mode, D3DFOG_NONE included.
 */
#include "Graphics/FogParams.h"

#include "Graphics/DeviceStateCache.h"
#include "Graphics/DeviceStateDefaults.h"

void FogParams::Apply() const
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetRenderState(D3DRS_FOGENABLE, dwMode != D3DFOG_NONE ? TRUE : FALSE);
    pCache->SetRenderState(D3DRS_FOGCOLOR, dwColor);
    pCache->SetRenderState(D3DRS_FOGVERTEXMODE, dwMode);
    if (dwMode == D3DFOG_LINEAR)
    {
        // Render states take a DWORD, so the float goes in as its bit pattern, not rounded to an
        // integer.
        pCache->SetRenderState(D3DRS_FOGSTART, FloatBits(fStart));
        pCache->SetRenderState(D3DRS_FOGEND, FloatBits(fEnd));
    }
    else
    {
        pCache->SetRenderState(D3DRS_FOGDENSITY, FloatBits(fDensity));
    }
    if (bRangeFog)
        pCache->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
}
