// The camera groups of the main scene, filled once at load: every camera gets
// the screen's shape and the tuned planes, and those named as shots join the
// rotation.
#include "VellumarApp.h"

#include "Scene/Scene.h"
#include "Scenery/Cameras/SceneCameras.h"
#include "Utils/Log.h"

void CVellumarApp::InitCameras()
{
    if (m_pMainScene == nullptr)
        return;
    const CameraProjection projection = {m_fMonitorAspectRatio, *m_Tuning.GetValueRef("ControlledCamera.NearPlane"),
                                         *m_Tuning.GetValueRef("ControlledCamera.FarPlane")};
    if (AddSceneCameras(*m_pMainScene, projection, m_CameraSelector) == 0)
    {
        // One endless shot: the frame keeps whatever camera the scene has.
        LogPrintf(&g_Log, "No camera of the scene makes a shot: the view stays fixed\n");
        return;
    }
    m_CameraSelector.StartWithGroup(static_cast<int>(*m_Tuning.GetValueRef("CameraSelector.InitialCameraGroup")));
}
