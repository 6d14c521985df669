// The process-wide camera data: the active camera and its frustum planes,
// the cameras published by the scene's drawing, and the reference aspect
// ratio. Main thread only.
#include "Scene/Camera.h"

#include <cfloat>
#include <cstring>

Camera* g_pActiveCamera = nullptr;
D3DXPLANE g_FrustumPlanes[Camera::kPlaneCount];
float g_ReferenceAspectRatio = 16.0f / 9.0f;
Camera* g_pBillboardCamera = nullptr;
Camera* g_pProjectionCamera = nullptr;
Camera* g_pEnvironmentCamera = nullptr;

void SetReferenceAspectRatio(float fRatio)
{
    if (fRatio > FLT_EPSILON)
        g_ReferenceAspectRatio = fRatio;
}

void ForgetCamera(const Camera* pCamera)
{
    if (pCamera == nullptr)
        return;
    if (g_pActiveCamera == pCamera)
    {
        g_pActiveCamera = nullptr;
        for (D3DXPLANE& plane : g_FrustumPlanes)
            plane = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    }
    Camera** published[] = {&g_pBillboardCamera, &g_pProjectionCamera, &g_pEnvironmentCamera};
    for (Camera** ppCamera : published)
    {
        if (*ppCamera == pCamera)
            *ppCamera = nullptr;
    }
}
