// One frame of the scene, inside the framework's BeginScene/EndScene: the
// per-frame states, the camera, the scene's animation, then the layers of
// the world from the farthest in: sky, glow, skybox, mountains under their
// own fog, the landscape under the scene's fog, and the lens flares.
#include "VellumarApp.h"

#include <cstring>

#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/SceneryTuningValues.h"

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
    DrawSkyLayers(false);
    if (m_bGlowEnabled && m_Glow.IsReady())
        m_Glow.Render();
    DrawSkybox();

    m_MountainFog.Apply();
    DrawMountains();
    m_SceneFog.Apply();
    m_pMainScene->Render();

    if (m_pLensFlares)
        m_pLensFlares->Render(m_pMainScene->GetCurrentCamera());
    return S_OK;
}
