// The sky's set-up at load: the starry sky, the sun's lens flares and the
// glow around the moon.
#include "VellumarApp.h"

#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/MoonGlow.h"
#include "Scenery/SkyClock.h"

void CVellumarApp::InitStarrySky()
{
    SkyClock::Instance().BindTuning(m_Tuning);
    m_StarrySky.BindTuning(m_Tuning);
    m_StarrySky.Init(m_pMainScene);
}

void CVellumarApp::InitLensFlares()
{
    // The sun's place is taken once, here: a later move of it is not seen.
    Object* pSun = m_pMainScene ? m_pMainScene->FindObject("bb_Sun01") : nullptr;
    if (!pSun)
        return;
    m_pLensFlares = LensFlaresSystem::CreateForSun(m_pd3dDevice, &pSun->m_WorldMatrix, m_d3dsdBackBuffer.Height, m_Tuning);
}

void CVellumarApp::InitGlow()
{
    GeomObject* pMoon = m_pMainScene ? m_pMainScene->GetGeomObject("PLANET_Moon") : nullptr;
    m_pMoonGlowSource.reset(pMoon ? new GeomObjectGlowSource(pMoon, m_pMainScene) : nullptr);
    SetUpMoonGlow(m_Glow, m_pd3dDevice, m_Tuning, m_pMoonGlowSource.get(), [this] { DrawSkyLayers(true); });
}
