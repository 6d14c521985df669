// A camera's placement (its object-to-world matrix) at an eye looking along a
// direction, with the world's Z up: the right axis level, the view along -Z of
// the matrix, as the scene's cameras are stored.
#pragma once

#include <d3dx9.h>

inline D3DXMATRIX CameraPlacement(const D3DXVECTOR3& vEye, const D3DXVECTOR3& vDirection)
{
    D3DXVECTOR3 vForward, vRight, vUp;
    const D3DXVECTOR3 vWorldUp(0, 0, 1);
    D3DXVec3Normalize(&vForward, &vDirection);
    D3DXVec3Cross(&vRight, &vWorldUp, &vForward);
    D3DXVec3Normalize(&vRight, &vRight);
    D3DXVec3Cross(&vUp, &vForward, &vRight);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = vRight.x, m._12 = vRight.y, m._13 = vRight.z;
    m._21 = vUp.x, m._22 = vUp.y, m._23 = vUp.z;
    m._31 = -vForward.x, m._32 = -vForward.y, m._33 = -vForward.z;
    m._41 = vEye.x, m._42 = vEye.y, m._43 = vEye.z;
    return m;
}
