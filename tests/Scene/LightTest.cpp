// Lights from pack messages and the frame's device light slots, on the fake
// device through the device-state cache.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"
#include "Scene/Scene.pb.h"
#include "FakeDeviceLightsTest.h"
#include "SceneTestSupport.h"

namespace
{
// The values go in as given, without clamping, so a test can pass colours outside 0 to 1.
void SetColor(ScenePack::Color* pColor, float r, float g, float b, float a)
{
    pColor->set_r(r);
    pColor->set_g(g);
    pColor->set_b(b);
    pColor->set_a(a);
}

// Fills in each value whatever the type, including cone angles for a point light and a range for a
// directional one. The tests can then see which values Light ignores for its kind. Nothing here
// enables the light.
ScenePack::Light LightMessage(const std::string& strName, ScenePack::Light::Type type)
{
    ScenePack::Light message;
    message.mutable_object()->set_name(strName);
    message.set_type(type);
    SetColor(message.mutable_diffuse(), 1.5f, 0.5f, -0.25f, 1.0f);
    SetColor(message.mutable_specular(), 0.1f, 0.2f, 0.3f, 0.4f);
    SetColor(message.mutable_ambient(), 0.0f, 0.0f, 0.0f, 1.0f);
    message.set_range(40.0f);
    message.set_falloff(2.0f);
    message.set_attenconst(1.0f);
    message.set_attenlinear(0.5f);
    message.set_attenquad(0.25f);
    message.set_theta(0.5f);
    message.set_phi(1.0f);
    return message;
}

// The fake device behind the state cache for one test, with a clean light table.
class DeviceLights : public FakeDeviceLightsTest
{
protected:
    // n enabled point lights at x = 1, 2, 3 ...
    void AddLights(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The x position below is the light's number plus one, so a device slot's x tells
            // which light it holds: x = 3 means m_Lights[2].
            m_Lights.emplace_back(new Light(LightMessage("L" + std::to_string(i), ScenePack::Light::POINT)));
            Light* pLight = m_Lights.back().get();
            // A light built from a message starts disabled, and a disabled one gets no slot.
            pLight->m_bEnabled = true;
            pLight->m_WorldMatrix = SceneTest::Translation(static_cast<float>(i + 1), 0.0f, 0.0f);
            m_Set.AddLight(pLight);
        }
        // Numbers the lights without an Update, so a test can look at or change the indices before
        // the device is touched.
        m_Set.AssignIndices();
    }

    // Owns the lights, while the set works with plain pointers to them. Being declared first, the
    // lights are destroyed after the set.
    std::vector<std::unique_ptr<Light>> m_Lights;
    LightSet m_Set;
};
} // namespace

// One light of each kind is built from the same full message, and the differences between them
// come from the type alone.
TEST(Light, TakesItsKindsValuesFromTheMessage)
{
    const Light spot(LightMessage("Spot", ScenePack::Light::SPOT));
    EXPECT_EQ(spot.GetName(), "Spot");
    EXPECT_EQ(spot.GetType(), Object::kLight);
    EXPECT_EQ(spot.m_Light.Type, D3DLIGHT_SPOT);
    EXPECT_FLOAT_EQ(spot.m_Light.Theta, 0.5f);
    EXPECT_FLOAT_EQ(spot.m_Light.Phi, 1.0f);
    EXPECT_FLOAT_EQ(spot.m_Light.Falloff, 2.0f);
    EXPECT_FLOAT_EQ(spot.m_Light.Range, 40.0f);
    EXPECT_FLOAT_EQ(spot.m_fRange, 40.0f);
    EXPECT_FLOAT_EQ(spot.m_Light.Attenuation2, 0.25f);
    // Colours unclamped.
    EXPECT_FLOAT_EQ(spot.m_Light.Diffuse.r, 1.5f);
    EXPECT_FLOAT_EQ(spot.m_Light.Diffuse.b, -0.25f);
    EXPECT_FLOAT_EQ(spot.m_Light.Specular.a, 0.4f);
    EXPECT_FALSE(spot.m_bEnabled);
    // A new light is numbered 0 although it holds no slot; -1 appears once the indices are
    // assigned.
    EXPECT_EQ(spot.m_nDeviceLightIndex, 0);

    const Light point(LightMessage("Point", ScenePack::Light::POINT));
    EXPECT_EQ(point.m_Light.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(point.m_Light.Theta, 0.0f); // spot values only for spots
    EXPECT_FLOAT_EQ(point.m_Light.Attenuation1, 0.5f);

    ScenePack::Light directionalMessage = LightMessage("Sun", ScenePack::Light::DIRECTIONAL);
    directionalMessage.add_excludedobject("Rock");
    directionalMessage.add_excludedobject("Tree 2");
    const Light directional(directionalMessage);
    EXPECT_EQ(directional.m_Light.Type, D3DLIGHT_DIRECTIONAL);
    // A directional light has no distance, so the message's range of 40 and constant attenuation
    // of 1 are dropped and stay zero.
    EXPECT_FLOAT_EQ(directional.m_fRange, 0.0f);
    EXPECT_FLOAT_EQ(directional.m_Light.Range, 0.0f);
    EXPECT_FLOAT_EQ(directional.m_Light.Attenuation0, 0.0f);
    EXPECT_EQ(directional.m_ExcludedObjects, (std::vector<std::string>{"Rock", "Tree 2"}));
}

TEST(Light, FollowsItsParentOnlyWhileEnabled)
{
    Light light(LightMessage("Lamp", ScenePack::Light::POINT));
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    // D3DX multiplies row vectors from the left, so the turn applies first and the move second.
    // The translation stays (3, 4, 5) in the fourth row.
    D3DXMATRIX parent = turn * SceneTest::Translation(3, 4, 5);

    light.UpdateWorldMatrix(parent);
    EXPECT_FLOAT_EQ(light.GetPosition()->x, 0.0f); // disabled: frozen
    EXPECT_FLOAT_EQ(light.m_Light.Position.x, 0.0f);

    light.m_bEnabled = true;
    // The same parent as before now takes effect, and the position reaches m_Light, the structure
    // handed to the device, as well.
    light.UpdateWorldMatrix(parent);
    EXPECT_FLOAT_EQ(light.m_Light.Position.x, 3.0f);
    EXPECT_FLOAT_EQ(light.m_Light.Position.z, 5.0f);
    // Shines along its negative Z axis: the world's third row, negated.
    EXPECT_NEAR(light.GetDirection().x, -parent._31, 1e-6f);
    // A quarter turn about Y makes the third row (1, 0, 0), so the direction is (-1, 0, 0).
    EXPECT_NEAR(light.GetDirection().z, -parent._33, 1e-6f);
    EXPECT_NEAR(light.GetDirection().x, -1.0f, 1e-6f);
}

TEST_F(DeviceLights, TenLightsFillTheEightSlotsInOrder)
{
    AddLights(10);
    // Assigning indices is not limited to eight: the tenth light gets 9 until Update hands out the
    // real slots.
    EXPECT_EQ(m_Lights[9]->m_nDeviceLightIndex, 9);
    m_Lights[8]->m_nDeviceLightIndex = 3; // as if left from an earlier frame

    // Update hands out slots in the order the lights were added, sends each light and its switch
    // to the device, and records both in the cache.
    m_Set.Update();
    EXPECT_EQ(m_pCache->m_pCurrentLightSet, &m_Set);
    ASSERT_EQ(m_Set.GetActiveLights().size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(m_Set.GetActiveLights()[i], m_Lights[i].get());
        EXPECT_EQ(m_Lights[i]->m_nDeviceLightIndex, i);
        EXPECT_TRUE(m_pDevice->m_LightEnabled[i]);
        EXPECT_FLOAT_EQ(m_pDevice->m_Lights[i].Position.x, static_cast<float>(i + 1));
        EXPECT_EQ(m_pCache->m_Lights[i].bEnabled, 1);
    }
    // Lights without a slot name none: a slot index left from an earlier
    // frame belongs to another light now.
    EXPECT_EQ(m_Lights[8]->m_nDeviceLightIndex, -1);
    EXPECT_EQ(m_Lights[9]->m_nDeviceLightIndex, -1);
    EXPECT_EQ(m_pCache->m_nEnabledLights, 8);
    // On this first frame no slot was on, so there are eight calls to switch on and none to switch
    // off.
    EXPECT_EQ(m_pDevice->CountCalls("SetLight"), 8u);
    EXPECT_EQ(m_pDevice->CountCalls("LightEnable"), 8u);

    // Every frame switches the slots off first, then on again.
    m_pDevice->ClearCalls();
    m_Set.Update();
    // Eight calls off and eight on make 16, and the count ends at 8 again rather than growing to
    // 16.
    EXPECT_EQ(m_pDevice->CountCalls("LightEnable"), 16u);
    EXPECT_EQ(m_pCache->m_nEnabledLights, 8);
}

TEST_F(DeviceLights, ADisabledLightGivesUpItsSlot)
{
    AddLights(4);
    m_Set.Update();
    EXPECT_EQ(m_pCache->m_nEnabledLights, 4);

    // The lights after the disabled one move up: lights 0, 2 and 3 take slots 0, 1 and 2. Slot 3
    // was on in the last frame and must now be off on the device and in the cache.
    m_Lights[1]->m_bEnabled = false;
    m_Set.Update();
    EXPECT_EQ(m_pCache->m_nEnabledLights, 3);
    EXPECT_EQ(m_Lights[2]->m_nDeviceLightIndex, 1);
    EXPECT_EQ(m_Lights[3]->m_nDeviceLightIndex, 2);
    EXPECT_FALSE(m_pDevice->m_LightEnabled[3]);
    EXPECT_EQ(m_pCache->m_Lights[3].bEnabled, 0);
    // Slot 1 now holds m_Lights[2], which stands at x = 3.
    EXPECT_FLOAT_EQ(m_pDevice->m_Lights[1].Position.x, 3.0f);

    // The numbering by itself follows the same rule: disabled lights get -1 and are not counted,
    // so light 2 remains at index 1.
    m_Set.AssignIndices();
    EXPECT_EQ(m_Lights[1]->m_nDeviceLightIndex, -1);
    EXPECT_EQ(m_Lights[2]->m_nDeviceLightIndex, 1);
}

TEST_F(DeviceLights, RefusedDeviceCallsLeaveTheCacheAsItWas)
{
    AddLights(2);
    // Without a count both SetLight calls fail. The count of 1 on LightEnable makes the first
    // switch fail and lets the second through.
    m_pDevice->Refuse("SetLight", D3DERR_INVALIDCALL);
    m_pDevice->Refuse("LightEnable", D3DERR_INVALIDCALL, 1);
    m_Set.Update();
    // Slot 0: neither the light nor the switch reached the device.
    EXPECT_EQ(m_pCache->m_Lights[0].bEnabled, 0);
    // The light stands at x = 1, so a zero here shows that the cache did not take over a light the
    // device refused.
    EXPECT_FLOAT_EQ(m_pCache->m_Lights[0].light.Position.x, 0.0f);
    // Slot 1: switched on, its light copy unchanged; both still active.
    EXPECT_EQ(m_pCache->m_Lights[1].bEnabled, 1);
    // Two lights are active but one switch succeeded: the cache counts what the device accepted,
    // while the active list holds the lights chosen for the frame.
    EXPECT_EQ(m_pCache->m_nEnabledLights, 1);
    EXPECT_EQ(m_Set.GetActiveLights().size(), 2u);
}
