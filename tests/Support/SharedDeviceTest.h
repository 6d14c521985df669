// The fixture of a suite whose tests share one real device (DISPLAY suites):
// the suite's SetUpTestSuite opens it with OpenDevice; each test finds it in
// m_pDevice and the state cache in m_pCache; at the suite's end every device
// object lets its resources go, the cache forgets the device and the device
// closes. Suites run one after another, so one set of statics serves them all.
// A suite that adds to SetUp calls this one first and stops on its failure
// (HasFatalFailure); one that adds to TearDownTestSuite calls this one last.
#pragma once

#include <gtest/gtest.h>

#include "Graphics/DeviceStateCache.h"
#include "Support/TestDevice.h"

class SharedDeviceTest : public ::testing::Test
{
protected:
    // When the state cache is handed the device. Once: at the suite's start,
    // and its shadows follow the device from test to test. EachTest: at every
    // test's start, the shadows back at a fresh device's defaults, as if each
    // test had a device of its own.
    enum class CacheStart
    {
        Once,
        EachTest
    };

    static void OpenDevice(const TestDevice::Options& options, CacheStart start)
    {
        s_pTestDevice = new TestDevice(options);
        s_CacheStart = start;
        if (start == CacheStart::Once)
            CDeviceStateCache::Instance()->SetDevice(s_pTestDevice->GetDevice());
    }

    static void TearDownTestSuite()
    {
        LetDeviceObjectsGo();
        delete s_pTestDevice;
        s_pTestDevice = nullptr;
    }

    void SetUp() override
    {
        m_pDevice = s_pTestDevice != nullptr ? s_pTestDevice->GetDevice() : nullptr;
        ASSERT_NE(nullptr, m_pDevice) << "no Direct3D device on this display";
        m_pCache = CDeviceStateCache::Instance();
        if (s_CacheStart == CacheStart::EachTest)
            m_pCache->SetDevice(m_pDevice);
    }

    static IDirect3D9* Direct3D() { return s_pTestDevice->GetDirect3D(); }
    // The parameters the device was made with, for a reset.
    static D3DPRESENT_PARAMETERS Params() { return s_pTestDevice->GetParams(); }

    IDirect3DDevice9* m_pDevice = nullptr;
    CDeviceStateCache* m_pCache = nullptr;

private:
    inline static TestDevice* s_pTestDevice = nullptr;
    inline static CacheStart s_CacheStart = CacheStart::EachTest;
};
