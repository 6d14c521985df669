// A scene light: a Direct3D light whose position and direction follow the
// object's world placement (it shines along its negative Z axis), switched on
// by the scene that registers it and numbered into the device's eight light
// slots every frame by the scene's LightSet. Two values are only for the
// shaders: the range they attenuate over and the smoothing distance of that
// attenuation.
#pragma once

#include <string>
#include <vector>

#include <d3d9.h>

#include "Scene/Object.h"

namespace ScenePack
{
class Color;
class Light;
} // namespace ScenePack

class CDeviceStateCache;

// The pack's colour as Direct3D has it, channels unchanged (no clamping).
D3DCOLORVALUE ToColorValue(const ScenePack::Color& color);

class Light : public Object
{
public:
    // Built disabled, with index 0 and no device; the scene enables it.
    explicit Light(const ScenePack::Light& message);
    // A disabled light without colours: every D3DLIGHT9 field 0.
    explicit Light(const std::string& strName);
    ~Light() override = default;

    int GetType() const override { return kLight; }
    // A disabled light stays where it is: its playback, world matrix,
    // position and direction are frozen.
    void UpdateWorldMatrix(const D3DXMATRIX& parentWorld) override;

    const D3DVECTOR& GetDirection() const { return m_Light.Direction; }

    D3DLIGHT9 m_Light;
    bool m_bEnabled;
    // The device slot this frame (-1: disabled when the scene numbered it).
    int m_nDeviceLightIndex;
    IDirect3DDevice9* m_pDevice; // not owned
    // Objects this light must not light, by exact name.
    std::vector<std::string> m_ExcludedObjects;
    CDeviceStateCache* m_pStateCache; // not owned
    // Shader-only values: the distance over which attenuation is smoothed,
    // and the range (0 for a directional light), which is also the radius
    // geometry objects test their bounds against.
    float m_fAttenuationSmooth;
    float m_fRange;

private:
    void InitFields();
};
