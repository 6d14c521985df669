// A real Direct3D 9 device on a small window for the text tests: made once per
// test program and handed to the device-state cache. Pictures are read from
// the back buffer; the front buffer reads black under Wine.
#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>
#include <d3d9.h>

#include "Graphics/DeviceStateCache.h"
#include "Support/Pixels.h"
#include "Support/TestDevice.h"

class FontTestDevice
{
public:
    static const UINT kWidth = 640;
    static const UINT kHeight = 200;

    // Null when no device could be made (the test then fails on it).
    static IDirect3DDevice9* Get()
    {
        static FontTestDevice s_Device;
        return s_Device.m_Device.GetDevice();
    }

    // Clears the back buffer to the colour and begins a scene.
    static void BeginFrame(D3DCOLOR clearColour)
    {
        IDirect3DDevice9* pDevice = Get();
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
        pDevice->BeginScene();
    }

    // Ends the scene and returns the back buffer as X8R8G8B8 rows.
    static std::vector<uint32_t> EndFrame()
    {
        IDirect3DDevice9* pDevice = Get();
        pDevice->EndScene();
        return ReadBackBuffer(pDevice).argb;
    }

    static uint32_t Brightness(uint32_t pixel)
    {
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    }

private:
    FontTestDevice() : m_Device(Size())
    {
        CDeviceStateCache::Instance()->SetDevice(m_Device.GetDevice());
    }

    static TestDevice::Options Size()
    {
        TestDevice::Options options;
        options.nWidth = kWidth;
        options.nHeight = kHeight;
        options.dwStyle = WS_OVERLAPPEDWINDOW;
        return options;
    }

    TestDevice m_Device;
};
