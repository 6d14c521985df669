// A real Direct3D 9 device on a small window for the text tests: made once per
// test program and handed to the device-state cache. Pictures are read from
// the back buffer with GetRenderTargetData; the front buffer reads black under
// Wine.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>
#include <d3d9.h>

#include "Graphics/DeviceStateCache.h"

class FontTestDevice
{
public:
    static const UINT kWidth = 640;
    static const UINT kHeight = 200;

    // Null when no device could be made (the test then fails on it).
    static IDirect3DDevice9* Get()
    {
        static FontTestDevice s_Device;
        return s_Device.m_pDevice;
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
        std::vector<uint32_t> pixels;
        IDirect3DSurface9* pBackBuffer = nullptr;
        IDirect3DSurface9* pCopy = nullptr;
        if (SUCCEEDED(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)) &&
            SUCCEEDED(pDevice->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pCopy,
                                                           nullptr)) &&
            SUCCEEDED(pDevice->GetRenderTargetData(pBackBuffer, pCopy)))
        {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            {
                pixels.resize(kWidth * kHeight);
                for (UINT y = 0; y < kHeight; ++y)
                    memcpy(&pixels[y * kWidth], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
                pCopy->UnlockRect();
            }
        }
        if (pCopy)
            pCopy->Release();
        if (pBackBuffer)
            pBackBuffer->Release();
        return pixels;
    }

    static uint32_t Brightness(uint32_t pixel)
    {
        return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    }

private:
    FontTestDevice() : m_pDirect3D(nullptr), m_pDevice(nullptr)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "FontTestWindow";
        RegisterClassA(&windowClass);
        HWND hWnd = CreateWindowA("FontTestWindow", "Font test", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
        m_pDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
        if (!hWnd || !m_pDirect3D)
            return;
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = hWnd;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(m_pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &m_pDevice)))
            m_pDevice = nullptr;
        CDeviceStateCache::Instance()->SetDevice(m_pDevice);
    }

    IDirect3D9* m_pDirect3D;
    IDirect3DDevice9* m_pDevice;
};
