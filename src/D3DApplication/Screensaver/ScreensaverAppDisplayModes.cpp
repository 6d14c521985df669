// Decisions about the device before and after it exists: windowed or full
// screen, each adapter's display mode, the antialiasing request, texture
// filtering and default render states after every creation or reset, and
// the overlay font with its scale.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <string>

#include "D3DApplication/Framework/SystemInfoLog.h"
#include "Effects/Map.h"
#include "Graphics/DeviceStateCache.h"
#include "Utils/FormatNames.h"
#include "Utils/Log.h"

namespace
{
// Devices that report linear mip filtering and draw it wrongly.
const DWORD kPointMipFilterDevices[] = {0x0020, 0x0028, 0x0029, 0x002C, 0x002D, 0x00A0};
// Filters are set for samplers 0 to 7. A higher sampler keeps whatever filter it had.
const DWORD kTextureStages = 8;
// The overlay text is 15 virtual pixels high on a 768-line screen.
const float kOverlayLineHeight = 15.0f;
const float kTextGrey = 110.0f / 255.0f;

// Pairs one sampler state with the capability bits that permit each of its filters.
// ApplyTextureFiltering walks these rows once per texture stage, so a further filter type needs
// just another row.
struct FilterCaps
{
    D3DSAMPLERSTATETYPE state;
    DWORD anisotropic;
    DWORD linear;
    DWORD point;
};

const FilterCaps kFilterCaps[] = {
    {D3DSAMP_MAGFILTER, D3DPTFILTERCAPS_MAGFANISOTROPIC, D3DPTFILTERCAPS_MAGFLINEAR, D3DPTFILTERCAPS_MAGFPOINT},
    {D3DSAMP_MINFILTER, D3DPTFILTERCAPS_MINFANISOTROPIC, D3DPTFILTERCAPS_MINFLINEAR, D3DPTFILTERCAPS_MINFPOINT},
};

struct RenderStateValue
{
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// What every frame may rely on after a creation or reset, in this order.
const RenderStateValue kDefaultRenderStates[] = {
    {D3DRS_NORMALIZENORMALS, TRUE},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_ZENABLE, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_RANGEFOGENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHAREF, 0},
};

// A match makes ApplyTextureFiltering pass over linear mip filtering even though the caps report
// it. An id outside the table gives false, and the caps alone then decide.
bool HasPointMipFilterQuirk(DWORD dwDeviceId)
{
    for (DWORD id : kPointMipFilterDevices)
    {
        if (id == dwDeviceId)
            return true;
    }
    return false;
}

// Checks the kind before reading, so an entry that holds no integer counts as 0. For the desktop
// switch 0 means off. For a mode it means a zero width, height or format.
int IntOf(const SettingsEntry& entry)
{
    return entry.GetKind() == SettingsEntry::KIND_INT ? entry.GetInt() : 0;
}
} // namespace

// The settings must be read first, because the quality line and SelectDisplayModes both take their
// values from them.
HRESULT CScreensaverApp::OneTimeSceneInit()
{
    ReadSettings();
    if (m_Settings.Contains("GraphicsQuality", SettingsEntry::KIND_INT))
        LogPrintf(&g_Log, "Setting graphics quality: %i\n", GetIntSetting("GraphicsQuality"));
    // The default of 0 means full screen. The cast drops the fraction, so 0.5 still gives full
    // screen and 1.0 gives a window.
    m_bWindowed = static_cast<BOOL>(*m_Tuning.DefineValue("Windowed", 0.0f));
    if (m_bWallpaperMode)
    {
        LogPrintf(&g_Log, "Switching to windowed mode\n");
        // Comes after the tuning value so that a wallpaper is windowed whatever that value says.
        m_bWindowed = TRUE;
    }
    SelectDisplayModes(m_dwAdapter);
    return S_OK;
}

// Works out the wanted mode from the settings or the desktop, stores its index for the adapter,
// then logs the mode and the formats that go with it. The settings must have been read and m_pD3D
// must exist.
void CScreensaverApp::SelectDisplayModes(DWORD dwAdapter)
{
    const std::string suffix = std::to_string(dwAdapter);
    // For adapter 1 the lookup is given "UseDesktopRes1" first and the plain "UseDesktopRes" as
    // the alternative. The mode settings below follow the same pattern.
    const int nUseDesktop = IntOf(m_Settings.GetNodeOr("UseDesktopRes" + suffix, "UseDesktopRes"));
    D3DDISPLAYMODE wanted = {};
    wanted.Width = static_cast<UINT>(IntOf(m_Settings.GetNodeOr("ModeWidth" + suffix, "ModeWidth")));
    wanted.Height = static_cast<UINT>(IntOf(m_Settings.GetNodeOr("ModeHeight" + suffix, "ModeHeight")));
    wanted.Format = static_cast<D3DFORMAT>(IntOf(m_Settings.GetNodeOr("ModeFormat" + suffix, "ModeFormat")));
    // The desktop mode replaces width, height and format together, so the three settings read
    // above have no effect in this case. It must happen before the index lookup, which uses the
    // final values.
    if (nUseDesktop != 0 || m_bWallpaperMode)
        m_pD3D->GetAdapterDisplayMode(dwAdapter, &wanted);

    // Guards the array index. An adapter number beyond the table stores no mode, but the logging
    // below still runs.
    if (dwAdapter < kMaxAdapters)
    {
        AdapterInfo& adapter = m_Adapters[dwAdapter];
        adapter.dwCurrentDevice = 0;
        adapter.devices[0].dwCurrentMode = FindModeIndex(dwAdapter, wanted.Width, wanted.Height, 0, wanted.Format);
    }

    // No monitor may be found for the adapter. The log line then gets an empty name instead of a
    // null pointer.
    MonitorInfo* pMonitor = FindMonitorOfAdapter(dwAdapter);
    LogPrintf(&g_Log, "Monitor %s:\n", pMonitor != nullptr ? pMonitor->strAdapterDesc : "");
    LogPrintf(&g_Log, nUseDesktop != 0 ? "Setting desktop resolution: %ux%ux%s\n" : "Setting video mode: %ux%ux%s\n",
              wanted.Width, wanted.Height, GetFormatName(wanted.Format));
    const char* pszFormat = GetFormatName(wanted.Format);
    LogPrintf(&g_Log, "Supported texture formats for %s:\n", pszFormat);
    LogTextureFormats(m_pD3D, 0, wanted.Format);
    LogPrintf(&g_Log, "Supported depth/stencil buffer formats for %s:\n", pszFormat);
    LogDepthStencilFormats(m_pD3D, wanted.Format);
    LogPrintf(&g_Log, "Supported render target texture formats for %s:\n", pszFormat);
    LogTextureFormats(m_pD3D, D3DUSAGE_RENDERTARGET, wanted.Format);
    LogPrintf(&g_Log, "\n");
}

// An explicit level takes precedence: it selects mode 2 and returns before the enable switch and
// the quality level are looked at. The key is matched exactly as spelled here, so changing its
// spelling would ignore existing settings.
void CScreensaverApp::SetAntialiasingFromSettings()
{
    if (m_Settings.Contains("AntialisingLevel", SettingsEntry::KIND_INT))
    {
        m_dwAntialiasingMode = 2;
        m_dwAntialiasingLevel = static_cast<DWORD>(GetIntSetting("AntialisingLevel"));
        return;
    }
    // Without the switch the mode keeps the value it had before the call, while the level is still
    // stored.
    if (GetIntSetting("EnableAntialiasing") != 0)
        m_dwAntialiasingMode = 1;
    m_dwAntialiasingLevel = static_cast<DWORD>(GetIntSetting("AntialiasingQualityLevel"));
}

// Depends on m_d3dCaps describing the current device. All states go through the state cache, and
// the mip level counts at the end are handed to Map as static values.
void CScreensaverApp::ApplyTextureFiltering()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    const DWORD dwFilterCaps = m_d3dCaps.TextureFilterCaps;
    const bool bAnisotropicAllowed = GetIntSetting("DisableAnisotropicFiltering") == 0;

    for (DWORD stage = 0; stage < kTextureStages; ++stage)
    {
        for (const FilterCaps& filter : kFilterCaps)
        {
            // Takes the best filter the caps offer, in the order anisotropic, linear, point. With
            // anisotropic filtering disabled in the settings, a device that reports all three gets
            // linear. If no bit matches, the sampler state is left alone.
            if (bAnisotropicAllowed && (dwFilterCaps & filter.anisotropic))
                pCache->SetSamplerState(stage, filter.state, D3DTEXF_ANISOTROPIC);
            else if (dwFilterCaps & filter.linear)
                pCache->SetSamplerState(stage, filter.state, D3DTEXF_LINEAR);
            else if (dwFilterCaps & filter.point)
                pCache->SetSamplerState(stage, filter.state, D3DTEXF_POINT);
        }
    }

    if (m_d3dCaps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)
    {
        DWORD dwMipFilter = 0;
        // A listed device falls through to the point test, and gets point filtering only if its
        // caps report that as well.
        if ((dwFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR) &&
            !HasPointMipFilterQuirk(m_Adapters[0].d3dAdapterIdentifier.DeviceId))
            dwMipFilter = D3DTEXF_LINEAR;
        else if (dwFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
            dwMipFilter = D3DTEXF_POINT;
        // Zero means that neither filter was chosen, and the mip filter state is then not touched.
        if (dwMipFilter != 0)
        {
            for (DWORD stage = 0; stage < kTextureStages; ++stage)
                pCache->SetSamplerState(stage, D3DSAMP_MIPFILTER, dwMipFilter);
        }
    }

    for (const RenderStateValue& entry : kDefaultRenderStates)
        pCache->SetRenderState(entry.state, entry.value);

    TuningControl::CLeaf& mipLevels = m_Tuning.GetLeaf("MipMapNumber");
    mipLevels.Enable();
    mipLevels.GetFirstValue().m_bUsed = true;
    // The tuning value is a float and loses its fraction here: 3.9 gives 3 levels. The same count
    // goes to all four map kinds.
    const int nMipLevels = static_cast<int>(mipLevels.GetFirstValue().m_fValue);
    Map::s_nDiffuseMipLevels = nMipLevels;
    Map::s_nDiffuseAlphaMipLevels = nMipLevels;
    Map::s_nLightMipLevels = nMipLevels;
    Map::s_nAlphaMipLevels = nMipLevels;
}

// Russian uses the built-in font directly. Other languages try a font file first, so that it can
// replace the resource of the same name. The back buffer width and m_fScreenScaleY must be set
// before the call, since the text scale is derived from both.
void CScreensaverApp::LoadFonts()
{
    if (GetLanguage() == "ru")
    {
        m_Font.LoadFromResource("rusfont.fnt");
    }
    else if (!m_Font.LoadFromFile("newfont.fnt"))
    {
        m_Font.LoadFromResource("newfont.fnt");
    }
    const int32_t nLineHeight = m_Font.GetLineHeight();
    const float fFactor = GetTextScaleFactor(m_d3dpp.BackBufferWidth);
    // A font line of 30 pixels with a screen scale of 2 and a factor of 1 gives 15 * 2 / 30 = 1. A
    // font without a line height gets scale 0 rather than a division by zero.
    m_fTextScale = nLineHeight > 0 ? kOverlayLineHeight * m_fScreenScaleY / static_cast<float>(nLineHeight) * fFactor
                                   : 0.0f;
    m_TextColor[0] = m_TextColor[1] = m_TextColor[2] = kTextGrey;
    m_TextColor[3] = 1.0f;
    // The batch is given the address of the member, so the font has to stay in place while the
    // batch uses it.
    m_TextBatch.SetFont(&m_Font);
}
