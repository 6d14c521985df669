// The falling star: its rig found at load, its countdown and swing per frame
// (the work is done by FallingStar).
#include "VellumarApp.h"

#include "Scene/Scene.h"

void CVellumarApp::InitFallingStar()
{
    if (m_pMainScene)
        m_FallingStar.Init(*m_pMainScene, m_Tuning);
}

void CVellumarApp::UpdateFallingStar()
{
    m_FallingStar.Update();
}
