/*
 * Picks default settings from what the display adapter reports and writes them into the settings
 * tree. MakeHardwareFacts reduces the Direct3D identifier and caps to four numbers.
 * SetHardwareDefaults starts from the lowest quality and mode, raises them by vendor, shader level
 * and memory, and stores them with two fixed volumes.
 */
#include "Scenery/Defaults/HardwareDefaults.h"

#include "Utils/SettingsTree.h"

namespace
{
// Vendors whose cards of shader model 2 or later get the full quality rule.
const DWORD kVendorNvidia = 0x10DE;
const DWORD kVendorAti = 0x1002;
const DWORD kMegabyte = 1048576;

// One row of the quality choice. Both limits must hold: memory strictly above the first, texture
// width at or above the second.
struct QualityByMemory
{
    long long nMoreThanMegabytes; // -1: any amount
    DWORD dwMinTextureWidth;
    int nQuality;
    int nUseDesktopRes;
};

// Cards of the two vendors with shader model 2 or later; first matching row wins.
const QualityByMemory kQualityByMemory[] = {
    {256, 8192, 4, 1}, // large memory and the largest textures
    {256, 0, 3, 1},
    {128, 0, 3, 1},
    {64, 0, 2, 0},
    {-1, 0, 1, 0},
};

struct IntDefault
{
    const char* pszName;
    int nValue;
};
} // namespace

HardwareFacts MakeHardwareFacts(const D3DADAPTER_IDENTIFIER9& identifier, const D3DCAPS9& caps,
                                DWORD dwVideoMemoryBytes)
{
    HardwareFacts facts;
    facts.dwVendorId = identifier.VendorId;
    facts.dwShaderLevel =
        D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion) * 10 + D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion);
    // The division drops the remainder, so a card that reports a little under 256 MB counts as
    // 255.
    facts.dwVideoMemoryMB = dwVideoMemoryBytes / kMegabyte;
    facts.dwMaxTextureWidth = caps.MaxTextureWidth;
    return facts;
}

void SetHardwareDefaults(SettingsTree& settings, const HardwareFacts& facts)
{
    int nQuality = 0;
    int nUseDesktopRes = 0;
    int nWidth = 800;
    int nHeight = 600;
    if ((facts.dwVendorId == kVendorNvidia || facts.dwVendorId == kVendorAti) && facts.dwShaderLevel >= 20)
    {
        for (const QualityByMemory& row : kQualityByMemory)
        {
            // The comparison is signed and 64 bits wide, so the -1 row accepts even 0 MB and the
            // search always ends in a match. Exactly 256 MB fails both 256 rows and takes the 128
            // row: quality 3. With 512 MB but textures of only 4096 the first row fails and the
            // second gives quality 3 as well.
            if (static_cast<long long>(facts.dwVideoMemoryMB) > row.nMoreThanMegabytes &&
                facts.dwMaxTextureWidth >= row.dwMinTextureWidth)
            {
                nQuality = row.nQuality;
                nUseDesktopRes = row.nUseDesktopRes;
                break;
            }
        }
        // Set outside the search: each card of this branch gets this mode, whatever row matched.
        nWidth = 1024;
        nHeight = 768;
    }
    else if (facts.dwShaderLevel >= 14 && facts.dwVideoMemoryMB > 64)
    {
        // Other vendors' cards end here even at shader level 20 or above; they keep 800 x 600 and
        // do not use the desktop's resolution.
        nQuality = 1;
    }
    // Cards with very little memory get a 16-bit mode.
    const int nFormat = facts.dwVideoMemoryMB < 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;

    const IntDefault defaults[] = {
        {"GraphicsQuality", nQuality},
        {"UseDesktopRes", nUseDesktopRes},
        {"ModeWidth", nWidth},
        {"ModeHeight", nHeight},
        {"ModeFormat", nFormat},
        {"MusicVolumePercentage", 60},
        {"SoundsVolumePercentage", 80},
    };
    for (const IntDefault& value : defaults)
        settings.GetNode(value.pszName) = SettingsEntry(value.nValue);
}
