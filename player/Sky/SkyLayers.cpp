// The sky's backdrop: the cloud layers and the skybox turning about the
// vertical axis, the sky projection, the sky layers and the skybox pass
// (the work is done by SkyLayers; the application hands it its scenes).
#include "VellumarApp.h"

#include "Scene/Scene.h"

void CVellumarApp::InitClouds()
{
    if (m_pMainScene)
        m_SkyLayers.InitClouds(*m_pMainScene, m_Tuning);
}

void CVellumarApp::InitSkybox()
{
    if (m_pSkyboxScene)
        m_SkyLayers.InitSkybox(*m_pSkyboxScene, m_Tuning);
}

void CVellumarApp::SetSkyProjection(bool bGlowMode)
{
    if (m_pMainScene)
        m_SkyLayers.SetSkyProjection(*m_pMainScene, bGlowMode ? &m_Glow.GetTargetTransform() : nullptr);
}

void CVellumarApp::DrawSkyLayers(bool bGlowMode)
{
    if (m_pMainScene)
        m_SkyLayers.DrawSkyLayers(*m_pMainScene, &m_StarrySky, bGlowMode, &m_Glow.GetTargetTransform());
}

void CVellumarApp::DrawSkybox()
{
    if (m_pMainScene && m_pSkyboxScene)
        m_SkyLayers.DrawSkybox(*m_pMainScene, *m_pSkyboxScene);
}
