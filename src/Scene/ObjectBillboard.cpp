// Billboards: after its world matrix is computed, a billboard is turned
// toward the billboard camera in one of three ways:
//   roll     keeps its facing (local Z) and rolls about it to follow the camera's up direction;
//   upright  turns about its own Z axis until its local Y points at the camera;
//   full     faces the camera with its local Y, keeping scale and position.
// A turn that cannot be formed (the camera on the billboard's axis) leaves
// the world matrix as the placement made it.
#include "Scene/Object.h"

#include "Scene/Camera.h"
#include "Scene/MatrixHelpers.h"

namespace
{
// The matrix whose columns are a, b and c.
D3DXMATRIX FromColumns(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    return D3DXMATRIX(a.x, b.x, c.x, 0.0f, a.y, b.y, c.y, 0.0f, a.z, b.z, c.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// world = R^-1 x rest; false when R has no inverse.
bool TurnBy(const D3DXMATRIX& r, const D3DXMATRIX& rest, D3DXMATRIX* pWorld)
{
    D3DXMATRIX inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &r) == nullptr)
        return false;
    D3DXMATRIX turned;
    D3DXMatrixMultiply(&turned, &inverse, &rest);
    for (int i = 0; i < 16; ++i)
    {
        if (!(turned.m[i / 4][i % 4] == turned.m[i / 4][i % 4]))
            return false; // NaN: a zero-length axis slipped through
    }
    *pWorld = turned;
    return true;
}
} // namespace

void Object::ApplyBillboard()
{
    Camera* pCamera = g_pBillboardCamera;
    if (pCamera == nullptr)
        return;
    const D3DXMATRIX& w = m_WorldMatrix;
    const D3DXMATRIX& wc = pCamera->m_WorldMatrix;
    const D3DXVECTOR3 pc(wc._41, wc._42, wc._43);
    const D3DXVECTOR3 zAxis(0.0f, 0.0f, 1.0f);

    if (m_bRoll)
    {
        const D3DXMATRIX& v = pCamera->m_ViewMatrix;
        const D3DXVECTOR3 u(v._12, v._22, v._32);
        const D3DXVECTOR3 q = pc + D3DXVec3Length(&pc) * u;
        D3DXMATRIX inverse;
        if (D3DXMatrixInverse(&inverse, nullptr, &w) == nullptr)
            return;
        D3DXVECTOR3 a, b;
        D3DXVec3TransformCoord(&a, &pc, &inverse);
        D3DXVec3TransformCoord(&b, &q, &inverse);
        const D3DXVECTOR3 up = Normalized(b - a);
        const D3DXVECTOR3 x = Normalized(Cross(zAxis, up));
        const D3DXVECTOR3 y = Normalized(Cross(zAxis, x));
        TurnBy(FromColumns(x, y, zAxis), w, &m_WorldMatrix);
    }
    else if (m_bUpright)
    {
        D3DXMATRIX inverse;
        if (D3DXMatrixInverse(&inverse, nullptr, &w) == nullptr)
            return;
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &wc, &inverse);
        const D3DXVECTOR3 y = Normalized(D3DXVECTOR3(m._41, m._42, 0.0f));
        const D3DXVECTOR3 x = Normalized(D3DXVECTOR3(m._42, -m._41, 0.0f));
        TurnBy(FromColumns(x, y, zAxis), w, &m_WorldMatrix);
    }
    else
    {
        const D3DXVECTOR3 pw(w._41, w._42, w._43);
        const D3DXVECTOR3 d = Normalized(pc - pw);
        const D3DXVECTOR3 up = pCamera->GetUpVector();
        const D3DXVECTOR3 r = Normalized(Cross(d, up));
        const D3DXVECTOR3 z = Normalized(Cross(r, d));
        D3DXMATRIX translation, scale, rotation;
        DecomposeMatrix(w, &translation, &scale, &rotation);
        D3DXMATRIX scaleThenMove;
        D3DXMatrixMultiply(&scaleThenMove, &scale, &translation);
        TurnBy(FromColumns(r, d, z), scaleThenMove, &m_WorldMatrix);
    }
}
