// The product's application class: the one object of the player that knows
// this scene. It names the program, chooses the defaults that depend on the
// hardware, loads the landscape, space, planets and skybox packs into three
// scenes, sets up the scene's features (cameras, sky, sun, moon glow, lens
// flares, falling star, mountains, light-map tiling), draws every frame in a
// fixed order with two fog settings, and gives the music player its tracks.
//
// The class is spread over files by concern:
//   VellumarApp.cpp               construction, names, tuning setters, tuning
//                                 changes, device-object release
//   WinMain.cpp                   the entry point and its teardown
//   Loading/SceneLoading.cpp      LoadScene: the scenes, packs and set-up steps
//   Rendering/SceneRendering.cpp  UpdateScene: one frame of the scene, fog,
//                                 DrawSolidPass, GlowCanShow
//   Rendering/Mountains.cpp       InitBackgrounds, DrawMountains,
//                                 DrawMountainsSolid, DeleteMountains
//   Rendering/ObjectSetup.cpp     InitObjects: light-map tiling
//   Music/MusicStartup.cpp        InitSound, FrameMove: music and fade-in
//   Cameras/CameraSetup.cpp       InitCameras
//   Defaults/DefaultSettings.cpp  SetDefaultSettings
//   Sky/SkyLayers.cpp             clouds, skybox, sky projection and layers
//   Sky/SkySetup.cpp              starry sky, lens flares, glow
//   Sky/FallingStar.cpp           the falling star
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "D3DApplication/Screensaver/ScreensaverApp.h"
#include "Graphics/DrawFlush.h"
#include "Graphics/FogParams.h"
#include "Graphics/Glow.h"
#include "Scenery/Cameras/CameraSelector.h"
#include "Scenery/LensFlaresSystem.h"
#include "Scenery/Sky/FallingStar.h"
#include "Scenery/Sky/GeomObjectGlowSource.h"
#include "Scenery/Sky/SkyLayers.h"
#include "Scenery/StarrySky.h"

class CLocalTimer;
class GeomObject;
class Scene;

class CVellumarApp : public CScreensaverApp
{
public:
    explicit CVellumarApp(const char* pszCommandLine);
    ~CVellumarApp() override;

    // Framework steps.
    HRESULT FrameMove() override;
    HRESULT UpdateScene() override;
    HRESULT LoadScene() override;
    void InitSound() override;
    void SetDefaultSettings() override;
    // Releases the scenes and features the application owns.
    void OnDeleteResources() override;
    void OnValueChanged(const std::string& strKey, const float& fValue) override;

    // Tuning setters, bound at load; they take effect on the next frame.
    void SetBackgroundColor(float r, float g, float b);
    void SetMipMapLODBias(float fBias);
    void SetAmbientColor(float r, float g, float b);

protected:
    // Loading steps, in the order LoadScene calls them.
    void InitSkybox();
    void InitBackgrounds();
    void InitCameras();
    void InitClouds();
    void InitStarrySky();
    void InitLensFlares();
    void InitGlow();
    void InitObjects();
    void InitFallingStar();

    // Frame steps, in the order UpdateScene calls them.
    void UpdateFallingStar();
    void SetSkyProjection(bool bGlowMode);
    void DrawSkyLayers(bool bGlowMode);
    void DrawSkybox();
    // Opaque: blending and alpha test off (as the solid pass draws them);
    // otherwise in the states the frame has. Meshes the solid pass drew are
    // left out.
    void DrawMountains(bool bOpaque);
    // The landscape's and the mountains' meshes that cover what they draw,
    // before the sky (see SceneRendering.cpp); false when it drew nothing.
    // The mountains' part returns the number of meshes drawn.
    bool DrawSolidPass();
    int DrawMountainsSolid();
    // False when the moon's glow can add nothing to this frame (the moon out
    // of view by more than the glow's reach), unless "Glow.SkipOffScreen" is 0.
    bool GlowCanShow();

    // Deletes the mountains taken out of the main scene; at teardown, while
    // the scene still stands.
    void DeleteMountains();

    // Rebuilds the grass at the given graphics quality; the player's scene
    // has no grass, so there is nothing to rebuild.
    void RebuildGrass(int nGraphicsQuality);

    // "MusicVolumePercentage" as read on the first frame, kept for the run.
    int m_nMusicVolume = 0;
    bool m_bFirstFrameMove = true;
    // Set until the music has been started on the first frame.
    bool m_bMusicToStart = true;

    // Scene loading and frame drawing.
    int m_nGraphicsQuality = 0;
    // The shot rotation; built before the C library generator is seeded, so
    // its start group is the same on every run.
    CCameraSelector m_CameraSelector;
    float m_fMipMapLODBias = 0.0f;
    D3DCOLOR m_dwAmbientColor = 0;
    std::unique_ptr<Scene> m_pSkyboxScene;
    std::unique_ptr<Scene> m_pPlanetsScene;
    // Taken out of the main scene's name map and drawing (still in its
    // tree): the scene no longer deletes them, DeleteMountains does.
    std::vector<GeomObject*> m_Mountains;
    // The mountains' meshes, part after part, the solid pass drew this frame.
    std::vector<char> m_MountainsDrawnSolid;
    // Read from the tuning tree on the first frame, then kept.
    bool m_bFogRead = false;
    FogParams m_MountainFog;
    FogParams m_SceneFog;
    // "SolidFirst.Enabled", defined on the first frame, read every frame.
    float* m_pSolidFirstSwitch = nullptr;
    bool m_bSolidPassReported = false; // its meshes are logged once
    // "Glow.SkipOffScreen", defined on the first frame, read every frame.
    float* m_pGlowSkipSwitch = nullptr;
    bool m_bGlowSkipReported = false; // the first skipped glow is logged
    // "DrawFlush.Enabled", defined on the first frame, read every frame; the
    // land's solid meshes are handed to the renderer before the sky is drawn.
    float* m_pDrawFlushSwitch = nullptr;
    CDrawFlush m_DrawFlush;

    // Sky.
    StarrySky m_StarrySky;
    bool m_bGlowEnabled = true;
    Glow m_Glow;
    bool m_bLensFlaresEnabled = true;
    std::unique_ptr<LensFlaresSystem> m_pLensFlares;
    // The clouds' and skybox's turns and the sky passes' objects; the falling
    // star's rig; the moon as the glow sees it.
    SkyLayers m_SkyLayers;
    FallingStar m_FallingStar;
    std::unique_ptr<GeomObjectGlowSource> m_pMoonGlowSource;
};
