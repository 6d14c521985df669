// A fixture that puts a fresh fake device into the state cache and takes it
// out again, releasing whatever the device objects still hold.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceObject.h"
#include "Graphics/DeviceStateCache.h"
#include "Utils/Log.h"

class FakeDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDevice = new FakeDirect3DDevice9();
        m_pCache = CDeviceStateCache::Instance();
        m_pCache->SetDevice(m_pDevice);
        m_LogMark = g_Log.GetText().size();
    }

    void TearDown() override
    {
        const std::vector<CDeviceObject*> objects(m_pCache->GetDeviceObjects().begin(),
                                                  m_pCache->GetDeviceObjects().end());
        for (CDeviceObject* pObject : objects)
            pObject->OnLostDevice();
        while (m_pCache->GetLevel() > 0)
            m_pCache->PopStates();
        while (m_pCache->AreRestoresDeferred())
            m_pCache->EndDeferredRestores();
        m_pCache->SetDevice(nullptr);
        m_pDevice->Release();
    }

    // What the log got since the test began.
    std::string LogSinceStart() const
    {
        const std::string text = g_Log.GetText();
        return text.size() > m_LogMark ? text.substr(m_LogMark) : std::string();
    }

    std::vector<FakeCall> CallsTo(const char* method) const { return m_pDevice->CallsTo(method); }

    FakeDirect3DDevice9* m_pDevice = nullptr;
    CDeviceStateCache* m_pCache = nullptr;
    size_t m_LogMark = 0;
};
