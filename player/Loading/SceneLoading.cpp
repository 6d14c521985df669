// The loading sequence: the three scenes and their four packs, the moon
// taken over into the landscape, then every feature's set-up in a fixed
// order, each step named in the log.
#include "VellumarApp.h"

#include <system_error>
#include <thread>

#include "Effects/Map.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Utils/Log.h"

namespace
{
const char kMainPack[] = "Vellumar.SSS";
const char kSpacePack[] = "Space.SSS";
const char kPlanetsPack[] = "Planets.SSS";
const char kSkyboxPack[] = "Skybox2048.sss";
const char kMoonName[] = "PLANET_Moon";
// The sun's two billboards, drawn additively without depth writes or fog.
const char* const kSunBillboards[] = {"bb_Sun01", "bb_Sun02"};
// The glare of the brightest sky: drawn like the sun's billboards and over
// whatever is nearer as well, so it blooms over the ridges' skyline.
const char kSunGlareName[] = "bb_SunGlare01";
// From this quality on every texture is created at its full size.
const unsigned kFullSizeTextureQuality = 2;

void SetSunBillboardStates(GeomObject& billboard)
{
    billboard.m_dwZWrite = FALSE;
    billboard.m_bSrcBlendOverride = true;
    billboard.m_dwSrcBlend = D3DBLEND_SRCALPHA;
    billboard.m_bDestBlendOverride = true;
    billboard.m_dwDestBlend = D3DBLEND_ONE;
    billboard.m_bAlphaBlendOverride = true;
    billboard.m_bAlphaBlend = true;
    billboard.m_bFogOverride = true;
    billboard.m_bFog = false;
}
} // namespace

HRESULT CVellumarApp::LoadScene()
{
    // The mesh loader here reads no tangent cache files, so there is no
    // cache to switch off.
    m_pMainScene = new Scene(m_pd3dDevice);
    m_pSkyboxScene.reset(new Scene(m_pd3dDevice));
    m_pPlanetsScene.reset(new Scene(m_pd3dDevice));

    LogPrintf(&g_Log, "Loading scene...\n");

    m_nGraphicsQuality = GetIntSetting("GraphicsQuality");
    m_bHighQualityTextures = static_cast<unsigned>(m_nGraphicsQuality) >= kFullSizeTextureQuality;

    // The packs are parsed on a worker thread while the loading screen's
    // first picture is drawn: that first drawing (the renderer's first
    // programs, the picture's decoding) and the parse each took about a
    // quarter of the time to the first frame, one after the other. Nothing
    // else touches the scenes until the parse has ended.
    struct PackParse
    {
        Scene* pScene;
        const char* pszName;
        int nItems;
    };
    PackParse parses[] = {{m_pMainScene, kMainPack, 0},
                          {m_pMainScene, kSpacePack, 0},
                          {m_pPlanetsScene.get(), kPlanetsPack, 0},
                          {m_pSkyboxScene.get(), kSkyboxPack, 0}};
    auto parseAll = [&parses]() {
        for (PackParse& parse : parses)
            parse.nItems = parse.pScene->ParseScenePack(parse.pszName);
    };
    std::thread parser;
    try
    {
        parser = std::thread(parseAll);
    }
    catch (const std::system_error&)
    {
        parseAll();
    }
    // The first picture shows 0 % of a total not known yet.
    m_dwLoadingTotal = 1;
    DrawLoadingScreen(0);
    if (parser.joinable())
        parser.join();

    // The skybox's items are counted too: its load reports progress like
    // the others, and the percentage must end at 100.
    m_dwLoadingTotal = 0;
    for (const PackParse& parse : parses)
        m_dwLoadingTotal += static_cast<DWORD>(parse.nItems);

    // With nothing to load (every pack missing) the loading screen still
    // shows once, at 100 %, and the run goes on with an empty world.
    if (m_dwLoadingTotal == 0)
    {
        m_dwLoadingTotal = 1;
        LoadingStep(0, 0);
    }

    m_pMainScene->LoadScenePack(kMainPack, this);
    m_pMainScene->LoadScenePack(kSpacePack, this);
    m_pPlanetsScene->LoadScenePack(kPlanetsPack, this);

    if (GeomObject* pMoon = m_pPlanetsScene->GetGeomObject(kMoonName))
    {
        m_pMainScene->AddObject(pMoon);
        m_pMainScene->GetRootObject()->AddChild(pMoon);
        m_pPlanetsScene->RemoveObject(pMoon);
    }
    else
    {
        LogPrintf(&g_Log, "No object \"%s\" in %s: no moon\n", kMoonName, kPlanetsPack);
    }

    m_pMainScene->BindTuning(&m_Tuning, "Scene.");

    LogPrintf(&g_Log, "Init skybox\n");
    {
        // The sky box always at full size with a single mip level.
        const int nDiffuseMipLevels = Map::s_nDiffuseMipLevels;
        const int nDiffuseAlphaMipLevels = Map::s_nDiffuseAlphaMipLevels;
        Map::s_nDiffuseMipLevels = 1;
        Map::s_nDiffuseAlphaMipLevels = 1;
        g_pTextureSizeModifier = nullptr;
        m_pSkyboxScene->LoadScenePack(kSkyboxPack, this);
        LogPrintf(&g_Log, "Loading %s\n", kSkyboxPack);
        Map::s_nDiffuseMipLevels = nDiffuseMipLevels;
        Map::s_nDiffuseAlphaMipLevels = nDiffuseAlphaMipLevels;
        g_pTextureSizeModifier = this;
    }
    InitSkybox();

    LogPrintf(&g_Log, "Init backgrounds\n");
    InitBackgrounds();

    LogPrintf(&g_Log, "InitCameras\n");
    InitCameras();

    m_Tuning.Bind3("BackgroundColor.r", "BackgroundColor.g", "BackgroundColor.b",
                   [this](float r, float g, float b) { SetBackgroundColor(r, g, b); });
    m_Tuning.Bind1("MipMapLODBias", [this](float fBias) { SetMipMapLODBias(fBias); });
    m_Tuning.Bind3("Ambient.r", "Ambient.g", "Ambient.b",
                   [this](float r, float g, float b) { SetAmbientColor(r, g, b); });

    LogPrintf(&g_Log, "Init sounds\n");
    InitSound();

    LogPrintf(&g_Log, "Init clouds\n");
    InitClouds();

    LogPrintf(&g_Log, "Init starry sky\n");
    InitStarrySky();

    LogPrintf(&g_Log, "Init sun\n");
    for (const char* pszName : kSunBillboards)
    {
        if (GeomObject* pBillboard = m_pMainScene->GetGeomObject(pszName))
            SetSunBillboardStates(*pBillboard);
        else
            LogPrintf(&g_Log, "No object \"%s\" in the scene: its sun billboard is left out\n", pszName);
    }
    if (GeomObject* pGlare = m_pMainScene->GetGeomObject(kSunGlareName))
    {
        SetSunBillboardStates(*pGlare);
        pGlare->m_bZTest = false;
        // Hills that hide the sky behind them must not hide the glare.
        pGlare->m_bOccludable = false;
    }
    else
        LogPrintf(&g_Log, "No object \"%s\" in the scene: the glare over the afterglow is left out\n", kSunGlareName);

    if (m_bLensFlaresEnabled)
    {
        LogPrintf(&g_Log, "Init lens flares\n");
        InitLensFlares();
    }
    if (m_bGlowEnabled)
    {
        LogPrintf(&g_Log, "Init glow\n");
        InitGlow();
    }

    InitObjects();

    LogPrintf(&g_Log, "Init falling star\n");
    InitFallingStar();
    return S_OK;
}
