// The system mouse through DirectInput 8, shared by the whole process: the
// controlled camera reads relative motion from it. A machine without a mouse
// (or without DirectInput) leaves the device empty and every user skips it.
#pragma once

#include <windows.h>
#include <dinput.h>

struct DirectInputMouse
{
    IDirectInputDevice8A* pDevice;
    BYTE state[16]; // DIMOUSESTATE: three axes and four buttons
};

// Created on the first call (the DirectInput object with g_hInstance), then
// the same holder on every call.
DirectInputMouse* CreateDirectInput();

// Sets the standard mouse data format again and acquires the device; nothing
// happens without a device.
void AcquireDirectInputMouse();
