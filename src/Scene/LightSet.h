// A scene's lights in registration order, and the ones given device light
// slots this frame. The device-state cache's light table mirrors the slots,
// so geometry objects can switch single lights off around their draws
// without asking the device.
#pragma once

#include <vector>

class CDeviceStateCache;
class Light;

class LightSet
{
public:
    LightSet();
    // The cache no longer points at a set that is gone.
    ~LightSet();
    LightSet(const LightSet&) = delete;
    LightSet& operator=(const LightSet&) = delete;

    void AddLight(Light* pLight) { m_Lights.push_back(pLight); }
    // Enabled lights get 0, 1, 2 ... in order; disabled ones -1.
    void AssignIndices();
    // The frame's device lights: every enabled slot off, then the enabled
    // lights into slots 0-7 in registration order; lights past the eighth get
    // no slot and index -1. Publishes this set in the cache.
    void Update();

    const std::vector<Light*>& GetLights() const { return m_Lights; }
    const std::vector<Light*>& GetActiveLights() const { return m_ActiveLights; }

    std::vector<Light*> m_Lights; // not owned
    std::vector<Light*> m_ActiveLights; // not owned, in slot order
    CDeviceStateCache* m_pStateCache; // not owned
};
