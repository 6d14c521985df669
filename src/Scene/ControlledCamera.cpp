// Stand-in for the user-steered camera: one process-wide camera that starts where another one stands.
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
            s_pInstance->m_WorldMatrix = pStartCamera->m_WorldMatrix;
            s_pInstance->m_bExchangeYZ = pStartCamera->m_bExchangeYZ;
        }
        s_pInstance->UpdateViewMatrix();
    }
    return s_pInstance;
}
