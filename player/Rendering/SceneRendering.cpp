// One frame of the scene, inside the framework's BeginScene/EndScene: the
// per-frame states, the camera, the scene's animation, then the layers of
// the world from the farthest in: sky, glow, skybox, mountains under their
// own fog, the landscape under the scene's fog, and the lens flares.
//
// Under a software renderer the frame's cost is its pixels, and the ground
// covers most of the sky's. So, unless "SolidFirst.Enabled" is 0, the frame
// starts with the meshes of the landscape and the mountains that cover what
// they draw (no blending, no alpha test that cuts, depth written): nothing
// shows through them, so what lies behind them is never seen and they can go
// first. The sky layers, the glow and the skybox are then drawn at the
// farthest depth, so that they reach only the pixels nothing nearer covers,
// and the mountains (after the landscape) shade only what the landscape
// leaves of them; the rest of the landscape, which blends with what lies
// beneath, follows in its place. The picture stays the same. (A pass of the
// depth alone first did the same for the sky but drew every solid triangle
// twice.) The solid pass is then handed to the renderer at once, so that a
// software renderer fills it while the rest of the frame is drawn.
#include "VellumarApp.h"

#include <cstring>

#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/MoonGlow.h"
#include "Scenery/SceneryTuningValues.h"
#include "Utils/Log.h"

namespace
{
// Samplers that get the tuned mip-map bias.
const DWORD kBiasedSamplers = 4;

DWORD FloatBits(float fValue)
{
    DWORD dwBits;
    std::memcpy(&dwBits, &fValue, sizeof(dwBits));
    return dwBits;
}

// While it lives, everything drawn lands at the farthest depth (the sky
// passes have projections of their own, whose depths mean nothing beside the
// landscape's): it passes the depth test only where the depth pass left the
// cleared background.
class FarthestDepth
{
public:
    FarthestDepth(IDirect3DDevice9* pDevice, bool bOn) : m_pDevice(bOn ? pDevice : nullptr)
    {
        if (!m_pDevice || FAILED(m_pDevice->GetViewport(&m_Saved)))
        {
            m_pDevice = nullptr;
            return;
        }
        D3DVIEWPORT9 farthest = m_Saved;
        farthest.MinZ = 1.0f;
        farthest.MaxZ = 1.0f;
        m_pDevice->SetViewport(&farthest);
    }
    ~FarthestDepth()
    {
        if (m_pDevice)
            m_pDevice->SetViewport(&m_Saved);
    }
    FarthestDepth(const FarthestDepth&) = delete;
    FarthestDepth& operator=(const FarthestDepth&) = delete;

private:
    IDirect3DDevice9* m_pDevice;
    D3DVIEWPORT9 m_Saved;
};
} // namespace

HRESULT CVellumarApp::UpdateScene()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    for (DWORD dwSampler = 0; dwSampler < kBiasedSamplers; ++dwSampler)
        pCache->SetSamplerState(dwSampler, D3DSAMP_MIPMAPLODBIAS, FloatBits(m_fMipMapLODBias));
    pCache->SetRenderState(D3DRS_AMBIENT, m_dwAmbientColor);

    // The fog records are taken once: later tuning does not change them.
    if (!m_bFogRead)
    {
        m_MountainFog = ReadFogRecord(m_Tuning, "Fog.Mountains.");
        m_SceneFog = ReadFogRecord(m_Tuning, "Fog.");
        m_bFogRead = true;
    }
    if (!m_pSolidFirstSwitch)
        m_pSolidFirstSwitch = m_Tuning.DefineValue("SolidFirst.Enabled", 1.0f);
    if (!m_pGlowSkipSwitch)
        m_pGlowSkipSwitch = m_Tuning.DefineValue("Glow.SkipOffScreen", 1.0f);
    if (!m_pDrawFlushSwitch)
        m_pDrawFlushSwitch = m_Tuning.DefineValue("DrawFlush.Enabled", 1.0f);

    if (m_pMainScene == nullptr)
        return S_OK;
    // The shot: its camera, and the picture's fade out of and back to black
    // (the black time can be tuned live).
    m_CameraSelector.SetBlackTime(*m_Tuning.GetValueRef("CameraSelector.BlackTime"));
    if (Camera* pShotCamera = m_CameraSelector.Update())
        m_pMainScene->SetCurrentCamera(pShotCamera);
    m_fFadeLevel = m_CameraSelector.GetBrightness();

    Camera* pCamera = m_pMainScene->GetCurrentCamera();
    if (pCamera != nullptr)
        pCamera->Activate(m_pd3dDevice);
    m_pMainScene->GetRootObject()->UpdateTree();
    // The camera's own animation moved it in the update.
    if (pCamera != nullptr)
        pCamera->Activate(m_pd3dDevice);

    UpdateFallingStar();
    const bool bSolidFirst = *m_pSolidFirstSwitch != 0.0f && DrawSolidPass();
    // The solid pass is most of the frame's fill: it is filled while the sky
    // and the rest are drawn.
    if (bSolidFirst && *m_pDrawFlushSwitch != 0.0f)
        m_DrawFlush.Flush(m_pd3dDevice);
    {
        FarthestDepth farthest(m_pd3dDevice, bSolidFirst);
        DrawSkyLayers(false);
        if (m_bGlowEnabled && m_Glow.IsReady() && GlowCanShow())
            m_Glow.Render();
        DrawSkybox();
    }

    m_MountainFog.Apply();
    DrawMountains(bSolidFirst);
    m_SceneFog.Apply();
    m_pMainScene->Render();

    if (m_pLensFlares)
        m_pLensFlares->Render(m_pMainScene->GetCurrentCamera());
    return S_OK;
}

bool CVellumarApp::DrawSolidPass()
{
    // The landscape, then the mountains behind it, each under its own fog as
    // the main pass has it. The states the pass sets go again: the layers
    // after it see those they saw before.
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    m_SceneFog.Apply();
    const int nScene = m_pMainScene->RenderSolid();
    m_MountainFog.Apply();
    const int nMountains = DrawMountainsSolid();
    pCache->PopStates();
    if (!m_bSolidPassReported)
    {
        m_bSolidPassReported = true;
        LogPrintf(&g_Log, "Solid pass: %d meshes of the landscape, %d of the mountains\n", nScene, nMountains);
    }
    return nScene + nMountains > 0;
}

bool CVellumarApp::GlowCanShow()
{
    // The moon is placed by the starry sky in the sky-layer pass: asked after
    // it, this frame's place counts, as it does for the glow itself.
    Camera* pCamera = m_pMainScene ? m_pMainScene->GetCurrentCamera() : nullptr;
    GeomObject* pMoon = m_pMoonGlowSource ? m_pMoonGlowSource->GetObject() : nullptr;
    if (*m_pGlowSkipSwitch == 0.0f || !pCamera || !pMoon)
        return true;
    const D3DXMATRIX viewProjection = pCamera->m_ViewMatrix * pCamera->m_ProjectionMatrix;
    if (MoonGlowCanShow(m_Glow, *pMoon, viewProjection))
        return true;
    if (!m_bGlowSkipReported)
    {
        m_bGlowSkipReported = true;
        LogPrintf(&g_Log, "Moon glow skipped: the Moon is out of view by more than its glow's reach\n");
    }
    return false;
}
