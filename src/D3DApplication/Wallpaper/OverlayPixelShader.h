// The pixel shader that turns the wallpaper frame into YUV on the graphics
// card ("Overlay.psh": a file of that name in the current folder overrides
// the program's resource).
#pragma once

#include <windows.h>
#include <d3d9.h>

// Name of the shader file and of the program resource that holds it.
extern const char kOverlayShaderName[];

// Assembles and creates the shader; logs why when there is none. A missing
// shader only costs speed: the frame is then converted on the processor.
IDirect3DPixelShader9* CreateOverlayPixelShader(IDirect3DDevice9* pDevice, HMODULE hModule);
