/*
 * Turns an object's world matrix by an angle read from a timer that runs at the rotation speed.
 * SetSpeed passes the speed to the timer and decides whether Apply does anything; Apply folds the
 * time into one turn, builds the rotation and multiplies it in at the place the mode asks for.
 */
#include "Scene/RotationModifier.h"

#include <cmath>
#include <cstdlib>

#include <d3dx9math.h>

#include "Scene/Object.h"

namespace
{
// 2 pi as the nearest float, widened.
const double kFullTurn = 6.2831854820251465;
const float kStoppedSpeed = 1.1920929e-7f;
// Random start phases spread over this many seconds of turning.
const double kPhaseRange = 10000.0;
} // namespace

CRotationModifier::CRotationModifier()
    : m_Timer(1.0f, 0.0, nullptr), m_fSpeed(0.0f), m_dAngle(0.0), m_nAxis(kAxisZ), m_nMode(kWorldAxes), m_bStopped(false)
{
    m_Timer.SetTime(static_cast<float>(static_cast<float>(std::rand()) / 32767.0 * kPhaseRange));
}

void CRotationModifier::SetSpeed(float fSpeed)
{
    m_fSpeed = fSpeed;
    m_Timer.SetSpeed(fSpeed);
    m_bStopped = std::fabs(fSpeed) < kStoppedSpeed;
}

void CRotationModifier::ResetTime()
{
    m_Timer.SetTime(0.0f);
}

void CRotationModifier::Apply(Object* pObject)
{
    if (m_bStopped)
        return;
    // The remainder keeps the sign of the time: 10000 gives about 3.452, and -10000 about -3.452.
    m_dAngle = std::fmod(m_Timer.GetTime(), kFullTurn);
    const float fAngle = static_cast<float>(m_dAngle);
    D3DXMATRIX r;
    switch (m_nAxis)
    {
    case kAxisX: D3DXMatrixRotationX(&r, fAngle); break;
    case kAxisY: D3DXMatrixRotationY(&r, fAngle); break;
    case kAxisZ: D3DXMatrixRotationZ(&r, fAngle); break;
    default: return;
    }
    D3DXMATRIX& world = pObject->m_WorldMatrix;
    D3DXMATRIX result;
    switch (m_nMode)
    {
    case kOwnFrame:
        D3DXMatrixMultiply(&result, &r, &world);
        break;
    case kWorldAxes:
        // The translation turns as well: a quarter turn about Z carries an object from (1, 0, 0)
        // to (0, 1, 0).
        D3DXMatrixMultiply(&result, &world, &r);
        break;
    case kParentAxes:
    {
        // Rebuilt from the local matrix, so changes that earlier modifiers or a billboard turn
        // made to the world matrix are lost.
        D3DXMATRIX parent;
        if (pObject->GetParent() != nullptr)
            parent = pObject->GetParent()->m_WorldMatrix;
        else
            D3DXMatrixIdentity(&parent);
        D3DXMATRIX turned;
        D3DXMatrixMultiply(&turned, &pObject->m_LocalMatrix, &r);
        D3DXMatrixMultiply(&result, &turned, &parent);
        break;
    }
    default:
        return;
    }
    world = result;
}
