// The description of the machine that the player writes into its log at
// start-up, so that a log sent with a crash report tells on what it ran.
// Output only: none of it changes behaviour.
#pragma once

#include <windows.h>
#include <d3d9.h>

// Local time, processor, clock, Windows version, user rights and the
// screensaver settings of Windows.
void LogSystemInfo();

// The adapter's identifier block; the video memory is given in bytes.
void LogAdapterInfo(const D3DADAPTER_IDENTIFIER9& identifier, DWORD dwVideoMemoryBytes);

// One line per field of the caps, in the structure's order.
void LogDeviceCaps(const D3DCAPS9& caps);

// The formats that adapter 0's hardware device accepts as textures with the
// usage, one name a line; returns how many passed.
int LogTextureFormats(IDirect3D9* pD3D, DWORD dwUsage, D3DFORMAT adapterFormat);
// The same for depth/stencil surfaces.
int LogDepthStencilFormats(IDirect3D9* pD3D, D3DFORMAT adapterFormat);
