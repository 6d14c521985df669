// Stand-in for the scene graph's camera: the view matrix and axes that the application's listener and keys use.
#include "Scene/Camera.h"

#include <cfloat>
#include <cmath>

float Camera::s_fWidestAspectRatio = 16.0f / 9.0f;

void Camera::SetWidestAspectRatio(float fRatio)
{
    if (fRatio > FLT_EPSILON)
        s_fWidestAspectRatio = fRatio;
}

Camera::Camera(const std::string& strName)
    : Object(strName), m_ViewMatrix(), m_vUp(), m_vRight(), m_bExchangeYZ(false)
{
    UpdateViewMatrix();
}

bool Camera::HandlesKey(int /*nKey*/)
{
    return false;
}

void Camera::UpdateViewMatrix()
{
    const D3DMATRIX& w = m_WorldMatrix;
    D3DMATRIX& v = m_ViewMatrix;
    // Inverse of rotation and translation: the rotation transposed, the
    // translation brought back through it.
    v._11 = w._11; v._12 = w._21; v._13 = w._31; v._14 = 0.0f;
    v._21 = w._12; v._22 = w._22; v._23 = w._32; v._24 = 0.0f;
    v._31 = w._13; v._32 = w._23; v._33 = w._33; v._34 = 0.0f;
    v._41 = -(w._41 * v._11 + w._42 * v._21 + w._43 * v._31);
    v._42 = -(w._41 * v._12 + w._42 * v._22 + w._43 * v._32);
    v._43 = -(w._41 * v._13 + w._42 * v._23 + w._43 * v._33);
    v._44 = 1.0f;

    const float up[3] = {v._12, v._22, v._32};
    const float length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    m_vUp = {up[0] * scale, up[1] * scale, up[2] * scale};
    m_vRight = {v._11, v._21, v._31};
}
