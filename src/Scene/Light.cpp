/*
 * Fills a Direct3D light from a pack message, or leaves it zeroed, and makes it follow the
 * object's world matrix. Both constructors set defaults first, so whatever a light's type does not
 * read stays 0. While the light is enabled, each world update rewrites the position and direction
 * that are later handed to the device.
 */
#include "Scene/Light.h"

#include "Graphics/DeviceStateCache.h"
#include "Scene/Scene.pb.h"

D3DCOLORVALUE ToColorValue(const ScenePack::Color& color)
{
    D3DCOLORVALUE out;
    out.r = color.r();
    out.g = color.g();
    out.b = color.b();
    out.a = color.a();
    return out;
}

Light::Light(const std::string& strName) : Object(strName)
{
    InitFields();
}

Light::Light(const ScenePack::Light& message) : Object(message.object())
{
    // Must come before the copies below, because it resets the whole of m_Light and m_fRange.
    InitFields();
    m_Light.Ambient = ToColorValue(message.ambient());
    m_Light.Diffuse = ToColorValue(message.diffuse());
    m_Light.Specular = ToColorValue(message.specular());
    switch (message.type())
    {
    case ScenePack::Light::POINT:
    case ScenePack::Light::SPOT:
        m_Light.Attenuation0 = message.attenconst();
        m_Light.Attenuation1 = message.attenlinear();
        m_Light.Attenuation2 = message.attenquad();
        m_Light.Range = message.range();
        m_fRange = message.range();
        if (message.type() == ScenePack::Light::POINT)
            m_Light.Type = D3DLIGHT_POINT;
        else
        {
            m_Light.Type = D3DLIGHT_SPOT;
            m_Light.Falloff = message.falloff();
            m_Light.Theta = message.theta();
            m_Light.Phi = message.phi();
        }
        break;
    case ScenePack::Light::DIRECTIONAL:
        m_Light.Type = D3DLIGHT_DIRECTIONAL;
        break;
    }
    m_ExcludedObjects.assign(message.excludedobject().begin(), message.excludedobject().end());
}

void Light::InitFields()
{
    m_Light = D3DLIGHT9();
    m_bEnabled = false;
    m_nDeviceLightIndex = 0;
    m_pDevice = nullptr;
    m_pStateCache = CDeviceStateCache::Instance();
    m_fAttenuationSmooth = 0.0f;
    m_fRange = 0.0f;
}

void Light::UpdateWorldMatrix(const D3DXMATRIX& parentWorld)
{
    if (!m_bEnabled)
        return;
    Object::UpdateWorldMatrix(parentWorld);
    // In a row-vector matrix the fourth row is the translation and the third the Z axis. An
    // unrotated light thus shines along (0, 0, -1); a scaled matrix also scales the direction's
    // length.
    m_Light.Position.x = m_WorldMatrix._41;
    m_Light.Position.y = m_WorldMatrix._42;
    m_Light.Position.z = m_WorldMatrix._43;
    m_Light.Direction.x = -m_WorldMatrix._31;
    m_Light.Direction.y = -m_WorldMatrix._32;
    m_Light.Direction.z = -m_WorldMatrix._33;
}
