// Small geometry tests of the scene graph: spheres against boxes (which
// lights reach an object) and a segment against a plane (a box's edges
// cut by the frustum when an object is projected to the screen).
#pragma once

#include <d3dx9math.h>

// a x + b y + c z + d of the point: positive on the side the plane's normal
// points to. (MinGW declares D3DXPlaneDotCoord for four-component vectors.)
inline float PlaneValue(const D3DXPLANE& plane, const D3DXVECTOR3& p)
{
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

// The six planes of the view a world-view-projection matrix sees, in the
// space the matrix starts from, in the order left, right, top, bottom, near,
// far (Camera's plane numbers), each normal pointing into the view and of
// unit length, so that PlaneValue is a distance: a sphere lies wholly outside
// a plane when its centre's value is below minus its radius. (Each plane is
// a row sum or difference of the matrix's columns; a plane without a normal,
// as a zero matrix gives, stays as it is.)
void ViewPlanes(const D3DXMATRIX& m, D3DXPLANE planes[6]);

// Whether the sphere touches the axis-aligned box; a centre inside the box
// touches for any radius.
bool SphereTouchesBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, float fRadius, const D3DXVECTOR3& centre);

// The same for a box placed by the matrix: the centre is carried into the
// box's frame, and the radius measured along the world Z direction. A matrix
// without an inverse places the box nowhere: false.
bool SphereTouchesTransformedBox(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, float fRadius,
                                 const D3DXMATRIX& matrix, const D3DXVECTOR3& centre);

// The point where the segment a-b meets the plane; false when the segment is
// parallel to the plane or does not reach it.
bool SegmentPlaneIntersection(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXPLANE& plane, D3DXVECTOR3* pOut);
