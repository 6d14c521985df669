/*
 * Turns an occluder's first mesh into a stored local-space quad once, and the stored quads into
 * world-space volumes on each update. AddOccluder checks the box before storing it, because Update
 * builds planes from the corners without checking them again. Update moves the corners by the
 * owner's current world matrix, drops quads outside the frustum and orients five planes for the
 * camera's side of the quad. Contains then tests a point against those planes.
 */
#include "Scene/OccluderSet.h"

#include <cmath>
#include <cstring>

#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/GeometryHelpers.h"
#include "Scene/Mesh.h"
#include "Utils/Log.h"

namespace
{
D3DXPLANE PlaneThrough(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    D3DXPLANE plane;
    D3DXPlaneFromPoints(&plane, &a, &b, &c);
    return plane;
}
} // namespace

bool OccluderQuad::Contains(const D3DXVECTOR3& point) const
{
    for (const D3DXPLANE& plane : planes)
    {
        // A point exactly on a plane (value 0) still counts as hidden.
        if (PlaneValue(plane, point) > 0.0f)
            return false;
    }
    return true;
}

OccluderSet::OccluderSet()
    : m_bActive(false), m_pFrustumPlanes(nullptr), m_vCameraPosition(0.0f, 0.0f, 0.0f), m_pCamera(nullptr)
{
}

void OccluderSet::AddOccluder(GeomObject* pObject)
{
    if (pObject == nullptr || pObject->GetMeshes().empty())
        return;
    // The identity keeps the bounds in local space; Update applies the owner's world matrix, so a
    // moving occluder is followed.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 lo, hi;
    const Mesh* pMesh = pObject->GetMeshes()[0];
    pMesh->GetBoundsMax(&hi, identity);
    pMesh->GetBoundsMin(&lo, identity);
    OccluderQuad quad = {};
    quad.corners[0] = D3DXVECTOR3(lo.x, lo.y, lo.z);
    quad.corners[1] = D3DXVECTOR3(lo.x, hi.y, hi.z);
    quad.corners[2] = D3DXVECTOR3(hi.x, hi.y, hi.z);
    quad.corners[3] = D3DXVECTOR3(hi.x, lo.y, hi.z);
    // Update reads the world matrix through this pointer, so the object must live as long as the
    // set is updated.
    quad.pOwner = pObject;
    // A mesh without vertices has the bounds of nothing (min above max); a
    // vertex at infinity or NaN gives no finite box; a box of one point
    // gives a quad of no area. Their volumes would have NaN or zero planes,
    // which no point lies outside: they would hide everything.
    const D3DXVECTOR3 vEdgeA = quad.corners[3] - quad.corners[0];
    const D3DXVECTOR3 vEdgeB = quad.corners[1] - quad.corners[0];
    D3DXVECTOR3 vNormal;
    D3DXVec3Cross(&vNormal, &vEdgeA, &vEdgeB);
    const float fArea = D3DXVec3Length(&vNormal);
    // The comparisons are negated so that NaN, which fails every comparison, is rejected too.
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) || !(fArea > 0.0f) || !std::isfinite(fArea))
    {
        LogPrintf(&g_Log, "ERROR: occluder %s has no finite area: it hides nothing\n", pObject->GetName().c_str());
        return;
    }
    m_Quads.push_back(quad);
    m_bActive = true;
}

void OccluderSet::Update(Camera* pCamera)
{
    if (!m_bActive)
        return;
    // Cleared before the camera check, so a null camera does not keep the last frame's volumes.
    m_Volumes.clear();
    m_pCamera = pCamera;
    m_pFrustumPlanes = g_FrustumPlanes;
    if (pCamera == nullptr)
        return;
    const D3DXVECTOR3 e = *pCamera->GetPosition();
    m_vCameraPosition = e;

    for (const OccluderQuad& quad : m_Quads)
    {
        D3DXVECTOR3 w[4];
        for (int i = 0; i < 4; ++i)
            D3DXVec3TransformCoord(&w[i], &quad.corners[i], &quad.pOwner->m_WorldMatrix);

        bool bOutside = false;
        for (int plane = 0; plane < Camera::kPlaneCount && !bOutside; ++plane)
        {
            // One corner in front of the plane is enough to keep the quad: values -2, -1, -1 and
            // 0.5 pass, while -2, -1, -1 and 0 drop it.
            bool bAnyInside = false;
            for (const D3DXVECTOR3& corner : w)
                bAnyInside = bAnyInside || PlaneValue(m_pFrustumPlanes[plane], corner) > 0.0f;
            bOutside = !bAnyInside;
        }
        if (bOutside)
            continue;

        OccluderQuad volume;
        for (int i = 0; i < 4; ++i)
            volume.corners[i] = w[i];
        volume.pOwner = quad.pOwner;
        // The winding decides the sign. The camera must not be on the negative side of plane 0, so
        // the other branch swaps two points of every plane, which keeps the hidden region at
        // values not above 0.
        const D3DXPLANE p = PlaneThrough(w[0], w[3], w[1]);
        if (PlaneValue(p, e) > 0.0f)
        {
            volume.planes[0] = p;
            volume.planes[1] = PlaneThrough(e, w[1], w[0]);
            volume.planes[2] = PlaneThrough(e, w[3], w[2]);
            volume.planes[3] = PlaneThrough(e, w[2], w[1]);
            volume.planes[4] = PlaneThrough(e, w[0], w[3]);
        }
        else
        {
            volume.planes[0] = PlaneThrough(w[0], w[1], w[3]);
            volume.planes[1] = PlaneThrough(e, w[2], w[3]);
            volume.planes[2] = PlaneThrough(e, w[0], w[1]);
            volume.planes[3] = PlaneThrough(e, w[1], w[2]);
            volume.planes[4] = PlaneThrough(e, w[3], w[0]);
        }
        m_Volumes.push_back(volume);
    }
}
