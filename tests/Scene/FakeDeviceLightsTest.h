// The fake device behind the state cache for one test, as FakeDeviceTest puts
// it there, with a clean light table: no device light slot in use and no
// light set current, before and after the test.
#pragma once

#include "Graphics/FakeDeviceTest.h"
#include "Graphics/DeviceStateCache.h"

class FakeDeviceLightsTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        for (DeviceLightSlot& slot : m_pCache->m_Lights)
            slot = DeviceLightSlot();
        m_pCache->m_nEnabledLights = 0;
        m_pCache->m_pCurrentLightSet = nullptr;
    }

    void TearDown() override
    {
        m_pCache->m_pCurrentLightSet = nullptr;
        FakeDeviceTest::TearDown();
    }
};
