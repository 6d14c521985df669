/*
 * Keeps one mouse holder for the process, built by the first CreateDirectInput call and returned
 * by the later ones. If the DirectInput object or the device cannot be created, pDevice ends up
 * null, and AcquireDirectInputMouse tests for that before touching it.
 */
#include "D3DApplication/Framework/DirectInputMouse.h"

#include "D3DApplication/Framework/D3DApplication.h"
#include "Utils/Log.h"

namespace
{
IDirectInput8A* g_pDirectInput = nullptr;
bool g_bDirectInputTried = false;
DirectInputMouse* g_pMouse = nullptr;
} // namespace

DirectInputMouse* CreateDirectInput()
{
    if (g_pMouse != nullptr)
        return g_pMouse;
    // The parentheses zero the structure, so the state bytes start as 0.
    g_pMouse = new DirectInputMouse();

    if (!g_bDirectInputTried)
    {
        g_bDirectInputTried = true;
        if (FAILED(DirectInput8Create(g_hInstance, 0x0800, IID_IDirectInput8A, reinterpret_cast<void**>(&g_pDirectInput),
                                      nullptr)))
        {
            g_pDirectInput = nullptr;
            LogPrintf(&g_Log, "Failed to create DirectInput8\n");
        }
    }
    if (g_pDirectInput != nullptr &&
        SUCCEEDED(g_pDirectInput->CreateDevice(GUID_SysMouse, &g_pMouse->pDevice, nullptr)))
    {
        g_pMouse->pDevice->SetDataFormat(&c_dfDIMouse);
    }
    else
    {
        g_pMouse->pDevice = nullptr;
    }
    return g_pMouse;
}

void AcquireDirectInputMouse()
{
    DirectInputMouse* pMouse = CreateDirectInput();
    if (pMouse->pDevice == nullptr)
        return;
    pMouse->pDevice->SetDataFormat(&c_dfDIMouse);
    // DirectInput refuses to acquire a device without a data format, so the format comes first.
    pMouse->pDevice->Acquire();
}
