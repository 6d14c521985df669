// The player's defaults chosen from the display hardware: the graphics
// quality, whether the desktop's resolution is used, the fallback display
// mode and the two volumes. They are set before the registry is read, so a
// player that has never been configured picks a quality that suits the card.
#pragma once

#include <d3d9.h>

class SettingsTree;

struct HardwareFacts
{
    DWORD dwVendorId = 0;
    // Pixel shader version as major x 10 + minor: 20 for 2.0, 14 for 1.4.
    DWORD dwShaderLevel = 0;
    DWORD dwVideoMemoryMB = 0;
    DWORD dwMaxTextureWidth = 0;
};

// The facts of an adapter from its identifier, its device caps and the video
// memory in bytes.
HardwareFacts MakeHardwareFacts(const D3DADAPTER_IDENTIFIER9& identifier, const D3DCAPS9& caps,
                                DWORD dwVideoMemoryBytes);

// Writes "GraphicsQuality", "UseDesktopRes", "ModeWidth", "ModeHeight",
// "ModeFormat", "MusicVolumePercentage" and "SoundsVolumePercentage".
void SetHardwareDefaults(SettingsTree& settings, const HardwareFacts& facts);
