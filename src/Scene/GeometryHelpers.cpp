/*
 * Extracts view planes from a matrix and tests spheres against boxes and segments against planes.
 * The test for a placed box carries the sphere into the box's frame and hands it to the plain
 * test, which adds up squared distances axis by axis. Nothing is kept between calls.
 */
#include "Scene/GeometryHelpers.h"

#include <cmath>

namespace
{
const float kParallel = 1.1920929e-7f;

float AxisDistanceSquared(float c, float lo, float hi)
{
    if (c < lo)
        return (c - lo) * (c - lo);
    if (c > hi)
        return (c - hi) * (c - hi);
    return 0.0f;
}
} // namespace

void ViewPlanes(const D3DXMATRIX& m, D3DXPLANE planes[6])
{
    const D3DXVECTOR4 c1(m._11, m._21, m._31, m._41), c2(m._12, m._22, m._32, m._42), c3(m._13, m._23, m._33, m._43),
        c4(m._14, m._24, m._34, m._44);
    const D3DXVECTOR4 rows[6] = {c4 + c1, c4 - c1, c4 - c2, c4 + c2, c3, c4 - c3};
    for (int i = 0; i < 6; ++i)
    {
        const D3DXVECTOR4& v = rows[i];
        const float fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // A zero normal keeps scale 1, which avoids a division by zero.
        const float fScale = fLength > 0.0f ? 1.0f / fLength : 1.0f;
        planes[i] = D3DXPLANE(v.x * fScale, v.y * fScale, v.z * fScale, v.w * fScale);
    }
}

bool SphereTouchesBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, float fRadius, const D3DXVECTOR3& centre)
{
    const float s = AxisDistanceSquared(centre.x, boxMin.x, boxMax.x) + AxisDistanceSquared(centre.y, boxMin.y, boxMax.y) +
        AxisDistanceSquared(centre.z, boxMin.z, boxMax.z);
    // Comparing squares saves the root, and mere contact counts: for a box from 0 to 1 on each
    // axis, a centre at (3, 0.5, 0.5) gives 4, which radius 2 just reaches.
    return fRadius * fRadius >= s;
}

bool SphereTouchesTransformedBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, float fRadius,
                                 const D3DXMATRIX& matrix, const D3DXVECTOR3& centre)
{
    D3DXMATRIX inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &matrix) == nullptr)
        return false;
    D3DXVECTOR3 localCentre, localEdge;
    D3DXVec3TransformCoord(&localCentre, &centre, &inverse);
    // A second point one radius away shows how the inverse scales lengths: a box scaled by 2 turns
    // radius 4 into 2.
    const D3DXVECTOR3 edge = centre + D3DXVECTOR3(0.0f, 0.0f, 1.0f) * fRadius;
    D3DXVec3TransformCoord(&localEdge, &edge, &inverse);
    const D3DXVECTOR3 radius = localEdge - localCentre;
    return SphereTouchesBox(boxMin, boxMax, D3DXVec3Length(&radius), localCentre);
}

bool SegmentPlaneIntersection(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXPLANE& plane, D3DXVECTOR3* pOut)
{
    const D3DXVECTOR3 v = a - b;
    const float den = plane.a * v.x + plane.b * v.y + plane.c * v.z;
    if (!(std::fabs(den) > kParallel))
        return false;
    // t runs from 0 at a to 1 at b. With plane values 3 at a and -1 at b, den is 4 and t is 0.75.
    const float t = PlaneValue(plane, a) / den;
    if (t < 0.0f || t > 1.0f)
        return false;
    *pOut = a - v * t;
    return true;
}
