#include "VellumarApp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Scene/Scene.h"
#include "Scenery/SceneryTuningValues.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
const char kProductName[] = "Vellumar";
const char kVersion[] = "1.1";
// Tuning keys under this prefix rebuild the grass.
const char kGrassGenerationPrefix[] = "Grass.Generation";

std::string ToLowerRunTogether(const std::string& text)
{
    std::string result;
    for (char c : text)
    {
        if (!std::isspace(static_cast<unsigned char>(c)))
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}
} // namespace

CVellumarApp::CVellumarApp(const char* pszCommandLine)
    : CScreensaverApp(pszCommandLine)
{
    m_strProductName = kProductName;
    m_strApplicationName = m_strProductName + " 3D Screensaver";
    m_strWallpaperName = m_strProductName + " 3D Animated Wallpaper";
    m_strShortName = ToLowerRunTogether(m_strProductName);
    m_strVersion = kVersion;
}

CVellumarApp::~CVellumarApp() = default;

// The scenes the application owns let their textures and buffers go here,
// with the framework's main scene, while the device still exists: kept to
// the application's destruction they would outlive the device.
void CVellumarApp::OnDeleteResources()
{
    m_pLensFlares.reset();
    m_Glow.ReleaseDeviceObjects();
    DeleteMountains();
    m_pPlanetsScene.reset();
    m_pSkyboxScene.reset();
    m_StarrySky.ReleaseDeviceObjects();
    m_DrawFlush.OnLostDevice();
}

void CVellumarApp::OnValueChanged(const std::string& strKey, const float& /*fValue*/)
{
    const size_t nPrefix = sizeof(kGrassGenerationPrefix) - 1;
    if (strKey.size() < nPrefix || strKey.compare(0, nPrefix, kGrassGenerationPrefix) != 0)
        return;
    RebuildGrass(GetIntSetting("GraphicsQuality"));
}

void CVellumarApp::RebuildGrass(int /*nGraphicsQuality*/) {}

void CVellumarApp::SetBackgroundColor(float r, float g, float b)
{
    m_BackgroundColor = TunedColor(r, g, b);
}

void CVellumarApp::SetMipMapLODBias(float fBias)
{
    m_fMipMapLODBias = fBias;
}

void CVellumarApp::SetAmbientColor(float r, float g, float b)
{
    m_dwAmbientColor = TunedColor(r, g, b);
}
