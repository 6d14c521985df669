// A real Direct3D 9 device of Wine on a window of its own, for the tests that
// draw: the window sits at the top-left corner of the virtual display. Tests
// that use it are declared DISPLAY, which gives them the screen one at a time.
#pragma once

#include <windows.h>
#include <d3d9.h>

class TestDevice
{
public:
    struct Options
    {
        UINT nWidth = 640;
        UINT nHeight = 480;
        // WS_VISIBLE for tests that read the screen; WS_EX_TOPMOST keeps
        // other windows off it.
        DWORD dwStyle = WS_POPUP;
        DWORD dwExStyle = 0;
        // A D24S8 depth buffer as the player's device has.
        bool bDepthBuffer = true;
        // Presents at once rather than at the display's refresh.
        bool bImmediate = true;

        // A window of this size and these styles, the rest as above.
        static Options Window(UINT nWidth, UINT nHeight, DWORD dwStyle = WS_POPUP, DWORD dwExStyle = 0)
        {
            Options options;
            options.nWidth = nWidth;
            options.nHeight = nHeight;
            options.dwStyle = dwStyle;
            options.dwExStyle = dwExStyle;
            return options;
        }
    };

    explicit TestDevice(const Options& options);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    // Null when no device could be made (the test then fails on it).
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    IDirect3D9* GetDirect3D() const { return m_pDirect3D; }
    HWND GetWindow() const { return m_hWindow; }
    const D3DPRESENT_PARAMETERS& GetParams() const { return m_Params; }

    // Resets the device with its own presentation parameters.
    bool Reset();

private:
    HWND m_hWindow;
    IDirect3D9* m_pDirect3D;
    IDirect3DDevice9* m_pDevice;
    D3DPRESENT_PARAMETERS m_Params;
};

// Every device object lets its resources go and the device-state cache
// forgets the device: the end of a suite that handed its device to the cache.
void LetDeviceObjectsGo();
