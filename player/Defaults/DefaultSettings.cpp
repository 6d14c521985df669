// The player's defaults that depend on the graphics hardware: quality,
// desktop resolution, display mode, sound and music volumes.
#include "VellumarApp.h"

namespace
{
// Vendors whose cards of shader model 2 or later get the full quality rule.
const DWORD kVendorNvidia = 0x10DE;
const DWORD kVendorAti = 0x1002;

struct QualityByMemory
{
    int nMoreThanMegabytes; // -1: any amount
    DWORD dwMinTextureWidth;
    int nQuality;
    int nUseDesktopRes;
};

// First matching row wins.
const QualityByMemory kQualityByMemory[] = {
    {256, 8192, 4, 1},
    {256, 0, 3, 1},
    {128, 0, 3, 1},
    {64, 0, 2, 0},
    {-1, 0, 1, 0},
};
} // namespace

void CVellumarApp::SetDefaultSettings()
{
    CScreensaverApp::SetDefaultSettings();

    // Before the device list exists (the first reading at start) the adapter
    // is unknown and the modest defaults apply; the reading after it knows.
    const DWORD dwVendor = m_Adapters[0].d3dAdapterIdentifier.VendorId;
    const DWORD dwShaderLevel = D3DSHADER_VERSION_MAJOR(m_d3dCaps.PixelShaderVersion) * 10 +
                                D3DSHADER_VERSION_MINOR(m_d3dCaps.PixelShaderVersion);
    const DWORD dwVideoMemoryMB = m_pD3D != nullptr ? QueryDirectDrawVideoMemory() / 1048576 : 0;

    int nQuality = 0;
    int nUseDesktopRes = 0;
    int nWidth = 800;
    int nHeight = 600;
    if ((dwVendor == kVendorNvidia || dwVendor == kVendorAti) && dwShaderLevel >= 20)
    {
        for (const QualityByMemory& row : kQualityByMemory)
        {
            if (static_cast<long long>(dwVideoMemoryMB) > row.nMoreThanMegabytes &&
                m_d3dCaps.MaxTextureWidth >= row.dwMinTextureWidth)
            {
                nQuality = row.nQuality;
                nUseDesktopRes = row.nUseDesktopRes;
                break;
            }
        }
        nWidth = 1024;
        nHeight = 768;
    }
    else if (dwShaderLevel >= 14 && dwVideoMemoryMB > 64)
    {
        nQuality = 1;
    }
    const int nFormat = dwVideoMemoryMB < 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;

    m_Settings.GetNode("GraphicsQuality") = SettingsEntry(nQuality);
    m_Settings.GetNode("UseDesktopRes") = SettingsEntry(nUseDesktopRes);
    m_Settings.GetNode("ModeWidth") = SettingsEntry(nWidth);
    m_Settings.GetNode("ModeHeight") = SettingsEntry(nHeight);
    m_Settings.GetNode("ModeFormat") = SettingsEntry(nFormat);
    m_Settings.GetNode("MusicVolumePercentage") = SettingsEntry(60);
    m_Settings.GetNode("SoundsVolumePercentage") = SettingsEntry(80);
}
