// The falling star's rig, its countdown and its swing.
#include "Scenery/Sky/FallingStar.h"

#include <cmath>
#include <cstdlib>

#include "Scene/Object.h"
#include "Scene/Scene.h"
#include "Scenery/Sky/SkyObjects.h"
#include "Utils/Log.h"
#include "Utils/TuningControl.h"

namespace
{
const char kSwingDummyName[] = "Dummy_FallingStar01";
const char kCentreDummyName[] = "Dummy_FallingStar_center01";
const float kDegreesToRadians = 0.017453292f;
const float kTwoPi = 6.2831853f;
const float kPi = 3.14159265f;
} // namespace

FallingStar::FallingStar(CTimer* pGlobalTimer)
    : m_pGlobalTimer(pGlobalTimer), m_pSwingDummy(nullptr), m_pCentreDummy(nullptr),
      m_Countdown(-1.0f, 0.0, pGlobalTimer), m_bFlying(false), m_fTimeMin(0.0f), m_fTimeMax(0.0f), m_fTiltMin(0.0f),
      m_fTiltMax(0.0f)
{
    D3DXMatrixIdentity(&m_CentreMatrix);
}

FallingStar::~FallingStar() = default;

float FallingStar::RandomIn(float a, float b)
{
    return a + static_cast<float>(std::rand()) / 32767.0f * (b - a);
}

void FallingStar::StartWait()
{
    m_Countdown.SetTime(RandomIn(m_fTimeMin, m_fTimeMax));
}

void FallingStar::Init(Scene& scene, TuningControl& tuning)
{
    m_pSwingDummy = scene.FindObject(kSwingDummyName);
    if (!m_pSwingDummy)
        LogPrintf(&g_Log, "No falling star: the scene has no \"%s\".\n", kSwingDummyName);
    if (m_pSwingDummy)
    {
        tuning.DefineValue("FallingStar.Speed", -2.0f);
        m_pSwing.reset(new CRotationModifier());
        m_pSwing->m_nAxis = CRotationModifier::kAxisX;
        m_pSwing->m_nMode = CRotationModifier::kOwnFrame;
        if (m_pGlobalTimer)
            m_pSwing->m_Timer = CLocalTimer(1.0f, 0.0, m_pGlobalTimer);
        CRotationModifier* pSwing = m_pSwing.get();
        tuning.Bind1("FallingStar.Speed", [pSwing](float fSpeed) { pSwing->SetSpeed(fSpeed); });
        m_pSwingDummy->AddModifier(pSwing);
        tuning.Bind2("FallingStar.TimeBetweenStarsMin", "FallingStar.TimeBetweenStarsMax",
                     [this](float fMin, float fMax) {
                         m_fTimeMin = fMin;
                         m_fTimeMax = fMax;
                     });
        tuning.Bind1("FallingStar.AngleDispersionMin", [this](float fValue) { m_fTiltMin = fValue; });
        tuning.Bind1("FallingStar.AngleDispersionMax", [this](float fValue) { m_fTiltMax = fValue; });
        m_Countdown.SetSpeed(-1.0f);
        StartWait();
        SetObjectTreeVisible(m_pSwingDummy, false);
        m_bFlying = false;
        m_pSwing->ResetTime();
    }
    m_pCentreDummy = scene.FindObject(kCentreDummyName);
    if (!m_pCentreDummy)
        LogPrintf(&g_Log, "The falling star keeps its loaded place: the scene has no \"%s\".\n", kCentreDummyName);
    if (m_pCentreDummy)
        m_CentreMatrix = m_pCentreDummy->m_LocalMatrix;
}

void FallingStar::Update()
{
    if (!m_pSwingDummy || !m_pSwing)
        return;
    // A stopped swing never reaches the end: a star would stand in the sky
    // for the rest of the run. None flies until the swing turns again.
    const bool bStopped = m_pSwing->m_bStopped;
    if (bStopped && !m_bFlying)
        return;
    // The angle of the latest tree update: with a negative speed it grows
    // negative, so its size is what counts.
    if (m_bFlying && (bStopped || std::fabs(m_pSwing->GetAngle()) > kEndAngle))
    {
        SetObjectTreeVisible(m_pSwingDummy, false);
        StartWait();
        m_bFlying = false;
        return;
    }
    if (m_bFlying || m_Countdown.GetTime() > 0.0)
        return;

    SetObjectTreeVisible(m_pSwingDummy, true);
    m_pSwing->ResetTime();
    // The angle of the last tree update would still read as the end of the
    // previous flight on the next frame.
    m_pSwing->m_dAngle = 0.0;
    m_bFlying = true;

    const float fSign = (std::rand() & 1) ? -1.0f : 1.0f;
    const float fTilt = RandomIn(m_fTiltMin, m_fTiltMax) * fSign * kDegreesToRadians;
    D3DXMatrixRotationZ(&m_pSwingDummy->m_LocalMatrix, fTilt);
    m_pSwingDummy->ResetUpdated();

    if (m_pCentreDummy)
    {
        const float fDirection = RandomIn(0.0f, kTwoPi) - kPi;
        D3DXMATRIX turn;
        D3DXMatrixRotationZ(&turn, fDirection);
        D3DXMatrixMultiply(&m_pCentreDummy->m_LocalMatrix, &m_CentreMatrix, &turn);
        m_pCentreDummy->ResetUpdated();
    }
}
