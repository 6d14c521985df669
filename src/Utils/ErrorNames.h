// Symbolic names of result codes for log lines.
#pragma once

#include <windows.h>

// The DirectX SDK constant name of a Direct3D 9, D3DX, DirectSound,
// DirectInput or common COM/Win32 result code ("D3DERR_DEVICELOST"), or
// "Unknown".
const char* GetErrorName(HRESULT hr);
