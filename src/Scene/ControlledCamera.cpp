// Stand-in for the user-steered camera: one process-wide camera that starts
// where another one stands and sees as it does.
#include "Scene/ControlledCamera.h"

CControlledCamera::CControlledCamera() : Camera("ControlledCamera") {}

CControlledCamera* CControlledCamera::Instance(Camera* pStartCamera)
{
    static CControlledCamera* s_pInstance = nullptr;
    if (s_pInstance == nullptr)
    {
        s_pInstance = new CControlledCamera();
        if (pStartCamera != nullptr)
        {
            s_pInstance->m_LocalMatrix = pStartCamera->m_WorldMatrix;
            s_pInstance->m_WorldMatrix = pStartCamera->m_WorldMatrix;
            s_pInstance->m_bExchangeYZ = pStartCamera->m_bExchangeYZ;
            s_pInstance->m_bOrthographic = pStartCamera->m_bOrthographic;
            s_pInstance->m_fFieldOfView = pStartCamera->m_fFieldOfView;
            s_pInstance->m_fNearPlane = pStartCamera->m_fNearPlane;
            s_pInstance->m_fFarPlane = pStartCamera->m_fFarPlane;
            s_pInstance->m_fAspectRatio = pStartCamera->m_fAspectRatio;
            s_pInstance->m_fOrthoWidth = pStartCamera->m_fOrthoWidth;
            s_pInstance->m_fOrthoHeight = pStartCamera->m_fOrthoHeight;
            s_pInstance->UpdateProjectionMatrix();
        }
        s_pInstance->UpdateViewMatrix();
    }
    return s_pInstance;
}
