// CSettingsDlg: the settings it starts from. The defaults suit the first
// adapter (a strong card of the two big vendors gets high quality and the
// desktop's resolution), then the stored values are laid over them.
#include <cstring>

#include "HardwareFacts.h"
#include "ProductNames.h"
#include "SettingsDlg.h"

namespace
{
// Builds the starting contents of the settings tree in layers, each overwriting the one before.
// LoadSettings must query adapter 0 first, because SetDefaultSettings derives its facts from the
// members that query fills, and it must read the registry last, or the defaults would replace the
// user's values. ChooseHardwareDefaults depends on nothing but the facts passed in.
const DWORD kVendorNvidia = 0x10DE;
const DWORD kVendorAmd = 0x1002;
const int kMinShaderVersion = 20;
const DWORD kHighQualityMemoryMiB = 256;
const DWORD kHighQualityTextureWidth = 8192;
const DWORD kDesktopResolutionMemoryMiB = 128;
const DWORD kFullColourMemoryMiB = 16;
const int kHighQuality = 4;

// The defaults that do not depend on the hardware.
const struct
{
    const char* pszName;
    // The values follow the dialog's own coding: "GammaControl" 50 shows as 1.00, and
    // "MonitorAspectRatio" 4 is the "Autodetect" entry.
    int nValue;
} kFixedDefaults[] = {
    {"EnableMultiMonitorMode", 1},
    {"ShowBlackScreens", 1},
    {"ShowFPS", 0},
    {"GammaControl", 50},
    {"DisableOnMouseActivate", 1},
    {"DisableSound", 0},
    {"DisableMusic", 0},
    {"MonitorAspectRatio", 4},
    {"WidescreenMode", 0},
    {"MusicVolumePercentage", 60},
    {"SoundsVolumePercentage", 80},
};
} // namespace

HardwareDefaults ChooseHardwareDefaults(const HardwareFacts& facts)
{
    HardwareDefaults defaults = {0, 0, 800, 600, D3DFMT_X8R8G8B8};
    if ((facts.dwVendorId == kVendorNvidia || facts.dwVendorId == kVendorAmd) &&
        facts.nPixelShaderVersion >= kMinShaderVersion)
    {
        // The memory test is strict: exactly 256 MiB stays at 0, while 512 MiB with 8192-wide
        // textures gets 4.
        defaults.nGraphicsQuality = (facts.dwVideoMemoryMiB > kHighQualityMemoryMiB &&
                                     facts.dwMaxTextureWidth >= kHighQualityTextureWidth)
                                        ? kHighQuality
                                        : 0;
        defaults.nUseDesktopRes = facts.dwVideoMemoryMiB > kDesktopResolutionMemoryMiB ? 1 : 0;
        defaults.nModeWidth = 1024;
        defaults.nModeHeight = 768;
    }
    // This applies to every vendor and changes only the format; the size chosen above stays.
    if (facts.dwVideoMemoryMiB < kFullColourMemoryMiB)
        defaults.nModeFormat = D3DFMT_R5G6B5;
    return defaults;
}

int CSettingsDlg::LoadSettings()
{
    IDirect3D9* pD3D = g_pfnSettingsDirect3DCreate(D3D_SDK_VERSION);
    // Without Direct3D the capabilities and identifier keep the zeros from the constructor, so no
    // vendor matches and the basic 800 x 600 defaults result.
    if (pD3D != nullptr)
    {
        pD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &m_d3dCaps);
        pD3D->GetAdapterIdentifier(0, 0, &m_d3dAdapterIdentifier);
        pD3D->Release();
    }
    SetDefaultSettings();
    // Without the key (a first run) the defaults stand.
    m_Settings.LoadFromRegistry(HKEY_LOCAL_MACHINE, kSettingsKey);
    return 0;
}

void CSettingsDlg::SetDefaultSettings()
{
    for (const auto& setting : kFixedDefaults)
        SetIntSetting(setting.pszName, setting.nValue);

    HardwareFacts facts = {};
    facts.dwVendorId = m_d3dAdapterIdentifier.VendorId;
    // Shader version 2.0 becomes 20, which just meets kMinShaderVersion, and 3.0 becomes 30.
    facts.nPixelShaderVersion = static_cast<int>(D3DSHADER_VERSION_MAJOR(m_d3dCaps.PixelShaderVersion) * 10 +
                                                 D3DSHADER_VERSION_MINOR(m_d3dCaps.PixelShaderVersion));
    // Shifting by 20 turns bytes into whole MiB: 268435456 becomes 256.
    facts.dwVideoMemoryMiB = GetCurrentMonitorVideoMemory() >> 20;
    facts.dwMaxTextureWidth = m_d3dCaps.MaxTextureWidth;
    const HardwareDefaults defaults = ChooseHardwareDefaults(facts);
    SetIntSetting("GraphicsQuality", defaults.nGraphicsQuality);
    SetIntSetting("UseDesktopRes", defaults.nUseDesktopRes);
    SetIntSetting("ModeWidth", defaults.nModeWidth);
    SetIntSetting("ModeHeight", defaults.nModeHeight);
    SetIntSetting("ModeFormat", defaults.nModeFormat);
}
