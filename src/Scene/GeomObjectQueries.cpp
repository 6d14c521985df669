// The geometric questions a geometry object answers: its world box, the
// nearest ray hit, the screen rectangle of its box and the pick test.
#include "Scene/GeomObject.h"

#include <cfloat>
#include <algorithm>
#include <cmath>

#include "Graphics/DeviceStateCache.h"
#include "Scene/BoxCorner.h"
#include "Scene/Camera.h"
#include "Scene/GeometryHelpers.h"
#include "Scene/Mesh.h"

namespace
{
// The smallest positive normal float: the start of the maxima, so that an
// object nowhere on screen keeps its minimum above its maximum.
const float kSmallestNormal = 1.1754944e-38f;

// Adding or subtracting clip columns turns a clip inequality into a plane: x >= -w gives the
// fourth column plus the first (left), x <= w the fourth minus the first (right). fSign is that 1
// or -1.
D3DXPLANE Sum(const D3DXPLANE& a, const D3DXPLANE& b, float fSign)
{
    return D3DXPLANE(a.a + fSign * b.a, a.b + fSign * b.b, a.c + fSign * b.c, a.d + fSign * b.d);
}
} // namespace

// Every mesh lowers the start value of FLT_MAX, so an object without meshes yields FLT_MAX here
// and -FLT_MAX from GetBoundingBoxMax. That inverted box changes nothing when it is merged into a
// parent's.
void GeomObject::GetBoundingBoxMin(float out[3], bool bRecursive) const
{
    out[0] = out[1] = out[2] = FLT_MAX;
    for (const Mesh* pMesh : m_Meshes)
    {
        D3DXVECTOR3 lo;
        pMesh->GetBoundsMin(&lo, m_WorldMatrix);
        out[0] = std::min(out[0], lo.x);
        out[1] = std::min(out[1], lo.y);
        out[2] = std::min(out[2], lo.z);
    }
    if (!bRecursive)
        return;
    for (const Object* pChild : m_Children)
        if (pChild->GetType() == kGeomObject)
        {
            float child[3];
            // The child measures with its own m_WorldMatrix, so its result is already in world
            // space and merges without a transform. All world matrices involved must be up to date
            // before the call.
            static_cast<const GeomObject*>(pChild)->GetBoundingBoxMin(child, true);
            for (int i = 0; i < 3; ++i)
                out[i] = std::min(out[i], child[i]);
        }
}

void GeomObject::GetBoundingBoxMax(float out[3], bool bRecursive) const
{
    // The start is -FLT_MAX and not FLT_MIN, which is a tiny positive number and would win over
    // boxes that lie wholly at negative coordinates.
    out[0] = out[1] = out[2] = -FLT_MAX;
    for (const Mesh* pMesh : m_Meshes)
    {
        D3DXVECTOR3 hi;
        pMesh->GetBoundsMax(&hi, m_WorldMatrix);
        out[0] = std::max(out[0], hi.x);
        out[1] = std::max(out[1], hi.y);
        out[2] = std::max(out[2], hi.z);
    }
    if (!bRecursive)
        return;
    for (const Object* pChild : m_Children)
        if (pChild->GetType() == kGeomObject)
        {
            float child[3];
            static_cast<const GeomObject*>(pChild)->GetBoundingBoxMax(child, true);
            for (int i = 0; i < 3; ++i)
                out[i] = std::max(out[i], child[i]);
        }
}

// Asks each mesh for its hit and keeps the one with the smallest distance. Distances carry no
// sign: without bInFrontOnly, a hit 2 units behind the origin beats one 5 units in front.
bool GeomObject::IntersectRay(float hit[3], const float origin[3], const float direction[3], bool bInFrontOnly) const
{
    const D3DXVECTOR3 o(origin[0], origin[1], origin[2]);
    const D3DXVECTOR3 d(direction[0], direction[1], direction[2]);
    bool bHit = false;
    float fBest = 0.0f;
    D3DXVECTOR3 best(0.0f, 0.0f, 0.0f);
    for (const Mesh* pMesh : m_Meshes)
    {
        D3DXVECTOR3 p;
        unsigned nTriangle;
        if (!pMesh->IntersectRay(&p, &nTriangle, o, d, m_WorldMatrix, bInFrontOnly))
            continue;
        const D3DXVECTOR3 delta = p - o;
        const float fDistance = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
        // The strict comparison keeps the earlier mesh when two hits are equally far away.
        if (!bHit || fDistance < fBest)
        {
            bHit = true;
            fBest = fDistance;
            best = p;
        }
    }
    if (bHit)
    {
        hit[0] = best.x;
        hit[1] = best.y;
        hit[2] = best.z;
    }
    return bHit;
}

// Works in two passes: corners inside the view are projected directly, then box edges with an
// outside end add the points where they cross the side planes. The box is the object's own,
// without its children.
void GeomObject::ProjectToScreen(Camera* pCamera, float& fMinX, float& fMinY, float& fMaxX, float& fMaxY) const
{
    fMinX = fMinY = FLT_MAX;
    fMaxX = fMaxY = kSmallestNormal;
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->GetDevice();
    D3DVIEWPORT9 viewport = {};
    if (!pCamera || !pDevice || FAILED(pDevice->GetViewport(&viewport)))
        return;
    // D3DX multiplies row vectors from the left, so the view comes first and the clip planes are
    // read from columns, not rows.
    const D3DXMATRIX vp = pCamera->m_ViewMatrix * pCamera->m_ProjectionMatrix;

    float lo[3], hi[3];
    GetBoundingBoxMin(lo, false);
    GetBoundingBoxMax(hi, false);

    // Clip planes from the columns of VIEW x PROJECTION; no far plane.
    auto column = [&vp](int j) { return D3DXPLANE(vp.m[0][j], vp.m[1][j], vp.m[2][j], vp.m[3][j]); };
    const D3DXPLANE c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    // The planes stay unnormalised: the sign of PlaneValue and the crossing point along an edge do
    // not depend on a plane's scale.
    const D3DXPLANE sides[4] = {Sum(c4, c1, 1), Sum(c4, c1, -1), Sum(c4, c2, -1), Sum(c4, c2, 1)}; // left, right, top, bottom
    // Direct3D clip depth starts at 0, not at -w, so the third column alone is the near plane.
    const D3DXPLANE& nearPlane = c3;

    // Corners 0 to 3 run round the face at the low z and 4 to 7 round the one at the high z. Each
    // corner names only neighbours with a higher number (0 names 1, 3 and 4), so each of the
    // twelve edges is visited once.
    BoxCorner corners[8] = {
        BoxCorner(lo[0], lo[1], lo[2], 1, 3, 4), BoxCorner(hi[0], lo[1], lo[2], 2, 5),
        BoxCorner(hi[0], hi[1], lo[2], 3, 6),    BoxCorner(lo[0], hi[1], lo[2], 7),
        BoxCorner(lo[0], lo[1], hi[2], 5, 7),    BoxCorner(hi[0], lo[1], hi[2], 6),
        BoxCorner(hi[0], hi[1], hi[2], 7),       BoxCorner(lo[0], hi[1], hi[2]),
    };
    auto point = [&corners](int i) {
        return D3DXVECTOR3(corners[i].position[0], corners[i].position[1], corners[i].position[2]);
    };
    // Maps x from -1..1 to 0..Width and flips y: 1 becomes 0 at the top, -1 becomes Height. It
    // divides by w, so callers first make sure the point is not behind the near plane.
    auto project = [&](const D3DXVECTOR3& p, float& sx, float& sy) {
        D3DXVECTOR4 h;
        D3DXVec3Transform(&h, &p, &vp);
        sx = (h.x / h.w + 1.0f) * 0.5f * viewport.Width;
        sy = (0.5f - (h.y / h.w) * 0.5f) * viewport.Height;
    };
    auto take = [&](float sx, float sy) {
        fMinX = std::min(fMinX, sx);
        fMaxX = std::max(fMaxX, sx);
        fMinY = std::min(fMinY, sy);
        fMaxY = std::max(fMaxY, sy);
    };

    bool bSomeOutside = false;
    for (int i = 0; i < 8; ++i)
    {
        const D3DXVECTOR3 p = point(i);
        bool bInside = PlaneValue(nearPlane, p) >= 0.0f;
        for (const D3DXPLANE& side : sides)
            bInside = bInside && PlaneValue(side, p) >= 0.0f;
        // bBehind is set for a corner outside any of the five planes, also one in front of the
        // camera but off to the side.
        corners[i].bBehind = !bInside;
        if (!bInside)
        {
            bSomeOutside = true;
            continue;
        }
        float sx, sy;
        project(p, sx, sy);
        take(sx, sy);
    }
    // With all eight corners inside, the whole box is inside, since box and view are convex, and
    // the corners alone give the rectangle.
    if (!bSomeOutside)
        return;

    // Where edges with an outside end cross the sides in front of the
    // camera, clamped to the viewport.
    const float fLeft = static_cast<float>(viewport.X), fRight = static_cast<float>(viewport.X + viewport.Width);
    const float fTop = static_cast<float>(viewport.Y), fBottom = static_cast<float>(viewport.Y + viewport.Height);
    for (int i = 0; i < 8; ++i)
        for (int n = 0; n < corners[i].nNeighbourCount; ++n)
        {
            const int j = corners[i].neighbours[n];
            // Only edges with both ends inside are skipped. One with both ends outside may still
            // pass through the view, for example from beyond the left side to beyond the right.
            if (!corners[i].bBehind && !corners[j].bBehind)
                continue;
            for (const D3DXPLANE& side : sides)
            {
                D3DXVECTOR3 p;
                // A crossing behind the near plane would project mirrored through the eye, so it
                // is dropped. The negated comparison also drops a NaN.
                if (!SegmentPlaneIntersection(point(i), point(j), side, &p) || !(PlaneValue(nearPlane, p) > 0.0f))
                    continue;
                float sx, sy;
                project(p, sx, sy);
                // A crossing with one side plane may lie far outside another, so it is pulled to
                // the border: in a viewport from 0 to 800, an x of 1000 counts as 800.
                take(std::min(std::max(sx, fLeft), fRight), std::min(std::max(sy, fTop), fBottom));
            }
        }
}

// Casts a ray from the eye through the pixel and answers with the first mesh hit, in the order of
// m_Meshes. View and projection come from the state cache, so they must be those the picture was
// drawn with. pfDistance may be null and is written only on a hit.
bool GeomObject::HitTest(unsigned x, unsigned y, float* pfDistance)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    D3DVIEWPORT9 viewport = {};
    if (!pDevice || FAILED(pDevice->GetViewport(&viewport)) || viewport.Width == 0 || viewport.Height == 0)
        return false;
    const D3DXMATRIX& view = pCache->GetTransform(D3DTS_VIEW);
    const D3DXMATRIX vp = view * pCache->GetTransform(D3DTS_PROJECTION);
    D3DXMATRIX vpInverse, viewInverse;
    if (!D3DXMatrixInverse(&vpInverse, nullptr, &vp) || !D3DXMatrixInverse(&viewInverse, nullptr, &view))
        return false;
    // Depth 2 lies behind the eye for a perspective projection: the ray from
    // the eye away from that point passes through the screen point.
    const D3DXVECTOR3 screen(2.0f * x / viewport.Width - 1.0f, 1.0f - 2.0f * y / viewport.Height, 2.0f);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 p1, eye;
    // With a near plane at 1 and a far plane at 100, depth 2 unprojects to a view z of about
    // -1.02, just behind the eye.
    D3DXVec3TransformCoord(&p1, &screen, &vpInverse);
    D3DXVec3TransformCoord(&eye, &zero, &viewInverse);
    // Points from p1 through the eye into the scene. It is not of unit length, so distances are
    // measured from the hit point itself.
    const D3DXVECTOR3 direction = eye - p1;
    for (Mesh* pMesh : m_Meshes)
    {
        if (pMesh->m_bCullTest && !pMesh->IsVisible(false))
            continue;
        D3DXVECTOR3 hit;
        unsigned nTriangle;
        if (!pMesh->IntersectRay(&hit, &nTriangle, eye, direction, m_WorldMatrix))
            continue;
        if (pfDistance)
        {
            const D3DXVECTOR3 toHit = hit - eye;
            // p1 lies behind the eye, so a negative dot product means the hit is in front and its
            // distance is stored as positive; a hit behind the eye gets a negative one.
            const D3DXVECTOR3 toP1 = p1 - eye;
            const float fDistance = D3DXVec3Length(&toHit);
            *pfDistance = D3DXVec3Dot(&toHit, &toP1) < 0.0f ? fDistance : -fDistance;
        }
        return true;
    }
    return false;
}
