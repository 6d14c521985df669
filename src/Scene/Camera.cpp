// Camera construction (the projection parameters recovered from the pack's
// matrix), the projection and view matrices, and activation.
#include "Scene/Camera.h"

#include <cmath>
#include <cstring>

#include "Graphics/DeviceStateCache.h"
#include "Scene/GeometryHelpers.h"
#include "Scene/MatrixHelpers.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"

#include <nlohmann/json.hpp>

namespace
{
// A camera made by name starts with these four values; one read from a pack replaces them with
// values taken from its matrix.
const float kDefaultFieldOfView = D3DX_PI / 4.0f;
const float kDefaultAspectRatio = 4.0f / 3.0f;
const float kDefaultNearPlane = 1.0f;
const float kDefaultFarPlane = 10000.0f;
} // namespace

Camera::Camera(const std::string& strName) : Object(strName)
{
    SetDefaults();
    UpdateProjectionMatrix();
    UpdateViewMatrix();
}

// Works the projection formulas backwards to get parameters that the setters can change one at a
// time. The view matrix is left as the identity; Activate and the direction getters compute it.
Camera::Camera(const ScenePack::Camera& message) : Object(message.object())
{
    SetDefaults();
    D3DXMATRIX m;
    MatrixFromMessage(message.projectionmatrix(), &m);
    m_ProjectionMatrix = m;
    // _22 is the vertical scale and _11 the same scale divided by the aspect ratio.
    m_fAspectRatio = m._22 / m._11;
    // A perspective matrix has 0 in _44, an orthographic one has 1.
    m_bOrthographic = m._44 > 0.0f;
    if (m_bOrthographic)
    {
        m_fOrthoHeight = 2.0f / m._22;
        m_fOrthoWidth = 2.0f / m._11;
        // Here _33 is 1 / (far - near) and _43 is -near * _33. Planes 1 and 5 give 0.25 and -0.25,
        // and from these near = 1 and far = 4 + 1. The far plane needs the near one, so the order
        // matters.
        m_fNearPlane = -m._43 / m._33;
        m_fFarPlane = 1.0f / m._33 + m_fNearPlane;
    }
    else
    {
        // Here _33 is far / (far - near) and _43 is -near * _33. Planes 1 and 5 give 1.25 and
        // -1.25, so far = -1.25 / -0.25 = 5 and near = (1 - 0.8) * 5 = 1. This time the far plane
        // must come first.
        m_fFarPlane = m._43 / (1.0f - m._33);
        m_fNearPlane = (1.0f - 1.0f / m._33) * m_fFarPlane;
    }
    m_fFieldOfView = 2.0f * std::atan(1.0f / m._22);
    // Rebuilding the matrix applies the limit for wide screens, which the pack's matrix need not
    // contain.
    UpdateProjectionMatrix();
    if (message.object().has_metadata())
        ReadMetadata(message.object().metadata());
}

void Camera::ReadMetadata(const std::string& strText)
{
    // Broken metadata must not end the scene: the camera keeps the mirror's
    // own cube.
    const nlohmann::json metadata = nlohmann::json::parse(strText, nullptr, false, false);
    if (metadata.is_discarded() || !metadata.is_object())
    {
        LogPrintf(&g_Log, "Error: metadata of camera %s is not a JSON object; it is ignored\n", GetName().c_str());
        return;
    }
    const auto it = metadata.find("environmentCube");
    // The key is optional, so its absence is not logged.
    if (it == metadata.end())
        return;
    if (it->is_string())
        m_strEnvironmentCube = it->get<std::string>();
    else
        LogPrintf(&g_Log, "Error: camera %s: \"environmentCube\" is not an image name; it is ignored\n",
                  GetName().c_str());
}

// Has to run before the matrices are updated: they are computed from these members, and the
// identity view is the fallback for a placement that has no inverse.
void Camera::SetDefaults()
{
    for (D3DXPLANE& plane : m_FrustumPlanes)
        plane = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    m_bOrthographic = false;
    D3DXMatrixIdentity(&m_ProjectionMatrix);
    D3DXMatrixIdentity(&m_ViewMatrix);
    m_vUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    m_fFieldOfView = kDefaultFieldOfView;
    m_fNearPlane = kDefaultNearPlane;
    m_fFarPlane = kDefaultFarPlane;
    m_fAspectRatio = kDefaultAspectRatio;
    m_fOrthoWidth = 0.0f;
    m_fOrthoHeight = 0.0f;
    m_vRight = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    m_bExchangeYZ = false;
}

Camera::~Camera()
{
    ForgetCamera(this);
}

const D3DXVECTOR3* Camera::GetPosition() const
{
    // _41, _42 and _43 lie next to each other and are read as one vector. The pointer leads into
    // the camera's own world matrix, so it follows later moves and ends with the camera.
    return reinterpret_cast<const D3DXVECTOR3*>(&m_WorldMatrix._41);
}

bool Camera::HandlesKey(int /*nKey*/)
{
    return false;
}

void Camera::UpdateProjectionMatrix()
{
    if (m_bOrthographic)
    {
        D3DXMatrixOrthoLH(&m_ProjectionMatrix, m_fOrthoWidth, m_fOrthoHeight, m_fNearPlane, m_fFarPlane);
        return;
    }
    float fVerticalAngle = m_fFieldOfView;
    // A screen wider than the reference keeps the reference's horizontal
    // extent instead of growing sideways.
    if (!(g_ReferenceAspectRatio >= m_fAspectRatio))
    {
        // For a reference of 4:3, a 16:9 screen and a 90 degree field of view, t is 1, u is 1.333
        // and the vertical angle becomes 2 * atan(0.75), about 73.7 degrees. The horizontal half
        // extent, 0.75 * 16/9, is again 1.333.
        const float t = std::tan(m_fFieldOfView / 2.0f);
        const float u = std::tan(std::atan(t * g_ReferenceAspectRatio));
        fVerticalAngle = 2.0f * std::atan(u / m_fAspectRatio);
    }
    D3DXMatrixPerspectiveFovLH(&m_ProjectionMatrix, fVerticalAngle, m_fAspectRatio, m_fNearPlane, m_fFarPlane);
}

// Like the other two setters, this changes only the camera's own matrix; the device receives it at
// the next Activate.
void Camera::SetNearPlane(float fNear)
{
    m_fNearPlane = fNear;
    UpdateProjectionMatrix();
}

void Camera::SetFarPlane(float fFar)
{
    m_fFarPlane = fFar;
    UpdateProjectionMatrix();
}

void Camera::SetAspectRatio(float fAspectRatio)
{
    m_fAspectRatio = fAspectRatio;
    UpdateProjectionMatrix();
}

void Camera::UpdateViewMatrix()
{
    // The camera looks down the negative Z axis of its placement.
    D3DXMATRIX w = m_WorldMatrix;
    // Turning the Z axis round makes the inverse look along the placement's negative Z.
    w._31 = -w._31;
    w._32 = -w._32;
    w._33 = -w._33;
    w._34 = -w._34;
    D3DXMATRIX view;
    // A placement without an inverse keeps the last good view.
    if (D3DXMatrixInverse(&view, nullptr, &w) != nullptr)
        m_ViewMatrix = view;
    // The columns of the view matrix's upper 3 x 3 part are the camera's right, up and forward
    // axes in world space.
    D3DXVECTOR3 up(m_ViewMatrix._12, m_ViewMatrix._22, m_ViewMatrix._32);
    D3DXVec3Normalize(&m_vUp, &up);
    m_vRight = D3DXVECTOR3(m_ViewMatrix._11, m_ViewMatrix._21, m_ViewMatrix._31);
}

D3DXVECTOR3 Camera::GetViewDirection()
{
    // Recomputed first, so the answer fits the current placement even when the camera is not
    // active.
    UpdateViewMatrix();
    return D3DXVECTOR3(m_ViewMatrix._13, m_ViewMatrix._23, m_ViewMatrix._33);
}

D3DXVECTOR3 Camera::GetUpVector()
{
    UpdateViewMatrix();
    return m_vUp;
}

void Camera::SetPosition(float x, float y, float z)
{
    D3DXVECTOR3* pPosition = GetLocalPosition();
    pPosition->x = x;
    pPosition->y = y;
    pPosition->z = z;
    // The position was written through a pointer, so the tree has to be updated explicitly.
    UpdateTree();
}

void Camera::Activate(IDirect3DDevice9* /*pDevice*/)
{
    g_pActiveCamera = this;
    UpdateViewMatrix();

    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // The view goes to the device whatever the cache held before.
    static_cast<D3DMATRIX&>(pCache->GetTransform(D3DTS_VIEW)) = m_ViewMatrix;
    // Writing the cache entry and calling the device directly keeps the two in step without the
    // cache's own setter.
    if (pCache->m_pDevice != nullptr)
        pCache->m_pDevice->SetTransform(D3DTS_VIEW, &m_ViewMatrix);
    pCache->m_bClipPlaneStale = true;
    pCache->SetTransform(D3DTS_PROJECTION, &m_ProjectionMatrix);

    D3DXMATRIX c;
    // View times projection takes world positions to clip space, so the planes drawn from the
    // product are in world space.
    D3DXMatrixMultiply(&c, &m_ViewMatrix, &m_ProjectionMatrix);
    ViewPlanes(c, m_FrustumPlanes);
    for (int i = 0; i < kPlaneCount; ++i)
        g_FrustumPlanes[i] = m_FrustumPlanes[i];
}
