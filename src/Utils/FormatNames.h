// Names of Direct3D 9 surface formats for log lines.
#pragma once

#include <windows.h>

#include <d3d9types.h>

// "D3DFMT_" and the enumerator name, or "UNKNOWN FORMAT".
const char* GetFormatName(D3DFORMAT format);
