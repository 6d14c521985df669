/*
 * Gives enabled lights their device slots and keeps the state cache's light table in step with the
 * device. Update first frees the slots, then fills them from 0 upwards in registration order and
 * records the lights it placed. Lights take their direction from their last world update, so that
 * has to run before Update.
 */
#include "Scene/LightSet.h"

#include "Graphics/DeviceStateCache.h"
#include "Scene/Light.h"

LightSet::LightSet() : m_pStateCache(CDeviceStateCache::Instance()) {}

LightSet::~LightSet()
{
    // Another set may have published itself since, and its pointer must survive this one's end.
    if (m_pStateCache->m_pCurrentLightSet == this)
        m_pStateCache->m_pCurrentLightSet = nullptr;
}

void LightSet::AssignIndices()
{
    int nIndex = 0;
    for (Light* pLight : m_Lights)
        pLight->m_nDeviceLightIndex = pLight->m_bEnabled ? nIndex++ : -1;
}

void LightSet::Update()
{
    CDeviceStateCache* pCache = m_pStateCache;
    // Published before the device check, so the cache names this set even when there is no device.
    pCache->m_pCurrentLightSet = this;
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    if (!pDevice)
        return;
    // Table and count change only when the device accepts the call, so a slot that failed to
    // switch off stays marked as enabled.
    for (int i = 0; i < CDeviceStateCache::kLightSlots; ++i)
        if (pCache->m_Lights[i].bEnabled && SUCCEEDED(pDevice->LightEnable(i, FALSE)))
        {
            pCache->m_Lights[i].bEnabled = 0;
            --pCache->m_nEnabledLights;
        }
    m_ActiveLights.clear();

    int nSlot = 0;
    for (Light* pLight : m_Lights)
    {
        if (!pLight->m_bEnabled)
            continue;
        // Past the eighth no slot is left; an index kept from an earlier
        // frame would name another light's slot, which a geometry object
        // excluding this light would then switch off.
        if (nSlot == CDeviceStateCache::kLightSlots)
        {
            pLight->m_nDeviceLightIndex = -1;
            continue;
        }
        pLight->m_nDeviceLightIndex = nSlot;
        const D3DXVECTOR3* pPosition = pLight->GetPosition();
        pLight->m_Light.Position.x = pPosition->x;
        pLight->m_Light.Position.y = pPosition->y;
        pLight->m_Light.Position.z = pPosition->z;
        DeviceLightSlot& slot = pCache->m_Lights[nSlot];
        if (SUCCEEDED(pDevice->SetLight(nSlot, &pLight->m_Light)))
            slot.light = pLight->m_Light;
        // A slot still marked as enabled is already in the count, so it is not enabled or counted
        // again.
        if (slot.bEnabled != 1 && SUCCEEDED(pDevice->LightEnable(nSlot, TRUE)))
        {
            slot.bEnabled = 1;
            ++pCache->m_nEnabledLights;
        }
        m_ActiveLights.push_back(pLight);
        ++nSlot;
    }
}
