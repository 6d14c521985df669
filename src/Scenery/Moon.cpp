// The Moon's orbit, placement, orientation and light.
#include "Scenery/Moon.h"

#include <algorithm>
#include <cmath>

#include "Effects/Material.h"
#include "Engine/Technique.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Utils/Log.h"
#include "Utils/Storage/MainStorage.h"
#include "Utils/TuningControl.h"

using namespace SkyAngles;

namespace
{
const char kMoonEffectName[] = "Moon";
const char kLightParamsName[] = "MoonLightParams";
const char kAmbientName[] = "MoonAmbient";
const char kIntensityName[] = "MoonLightIntensity";
const char kSunwardColourName[] = "MoonSunwardColour";

DWORD PackDirection(const D3DXVECTOR3& v)
{
    auto channel = [](float f) {
        return (DWORD)std::lround(std::min(1.0f, std::max(0.0f, f * 0.5f + 0.5f)) * 255.0f);
    };
    return D3DCOLOR_ARGB(255, channel(v.x), channel(v.y), channel(v.z));
}
}

CMoon::CMoon()
{
    EffectManager::GetInstance(Storage::GetMainStorage())->AddObserver(this);
}

CMoon::~CMoon()
{
    m_pLightParams.reset();
    m_pAmbient.reset();
    m_pIntensity.reset();
    m_pSunwardColour.reset();
}

void CMoon::BindTuning(TuningControl& tuning)
{
    CPlanet::BindTuning(tuning);
    const std::string strPrefix = "StarrySky.Planets.Moon.";
    const char* const pszKeys[] = {"Ambient.r", "Ambient.g", "Ambient.b", "power", "intensity"};
    const float fDefaults[] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
        tuning.DefineValue(strPrefix + pszKeys[i], fDefaults[i]);
    tuning.Bind5(strPrefix + pszKeys[0], strPrefix + pszKeys[1], strPrefix + pszKeys[2], strPrefix + pszKeys[3],
                 strPrefix + pszKeys[4], [this](float r, float g, float b, float fPower, float fIntensity) {
                     if (!m_pObject)
                         return;
                     m_fAmbientRed = r;
                     m_fAmbientGreen = g;
                     m_fAmbientBlue = b;
                     m_fLightPower = fPower;
                     m_fLightIntensity = fIntensity;
                 });
}

bool CMoon::LookUpVariables(bool bLog)
{
    EffectVariablePtr* const pHandles[] = {&m_pLightParams, &m_pAmbient, &m_pIntensity, &m_pSunwardColour};
    const char* const pszNames[] = {kLightParamsName, kAmbientName, kIntensityName, kSunwardColourName};
    bool bAll = true;
    for (int i = 0; i < 4; ++i)
    {
        Technique* pTechnique = GetLightTechnique();
        *pHandles[i] = pTechnique ? pTechnique->GetVariable(pszNames[i]).pVariable : nullptr;
        if (!*pHandles[i])
        {
            bAll = false;
            if (bLog)
                LogPrintf(&g_Log, "Failed to find %s variable in Moon material\n", pszNames[i]);
        }
    }
    return bAll;
}

void CMoon::FindObject(Scene& scene, TuningControl& tuning)
{
    CPlanet::FindObject(scene, tuning); // binds through our own BindTuning
    if (!m_pObject)
        return;
    // Drawn by the sky pass, which sets its own states: no per-part tests, no
    // fog, and the Moon effect on the first part's material.
    m_pObject->m_bFogOverride = true;
    m_pObject->m_bFog = false;
    const std::vector<Mesh*>& meshes = m_pObject->GetMeshes();
    if (!meshes.empty())
    {
        meshes[0]->m_bCullTest = false;
        if (Material* pMaterial = meshes[0]->GetMaterial())
        {
            pMaterial->SetEffectPattern(kMoonEffectName);
            pMaterial->MarkForRebuild();
            pMaterial->UpdateEffect();
        }
    }
    LookUpVariables(true);
}

Technique* CMoon::GetLightTechnique() const
{
    if (m_pLightTechnique)
        return m_pLightTechnique;
    if (!m_pObject || m_pObject->GetMeshes().empty() || !m_pObject->GetMeshes()[0]->GetMaterial())
        return nullptr;
    return m_pObject->GetMeshes()[0]->GetMaterial()->GetTechnique();
}

void CMoon::ApplyPerturbations(double dSunMeanAnomaly, double dSunPerihelion)
{
    const double Ms = dSunMeanAnomaly;
    const double Mm = m_dMeanAnomaly;
    const double N = m_dNode * kDegToRadF;
    const double Ls = Ms + dSunPerihelion;
    const double Lm = Mm + m_dArgumentOfPerihelion + N;
    const double D = Lm - Ls;
    const double F = Lm - N;
    using std::cos;
    using std::sin;
    m_dEclipticLongitude +=
        kDegToRadF * (-1.274 * sin(Mm - 2 * D) + 0.658 * sin(2 * D) - 0.186 * sin(Ms) - 0.059 * sin(2 * Mm - 2 * D) -
                      0.057 * sin(Mm - 2 * D + Ms) + 0.053 * sin(Mm + 2 * D) + 0.046 * sin(2 * D - Ms) +
                      0.041 * sin(Mm - Ms) - 0.035 * sin(D) - 0.031 * sin(Mm + Ms) - 0.015 * sin(2 * F - 2 * D) +
                      0.011 * sin(Mm - 4 * D));
    m_dEclipticLatitude += kDegToRadF * (-0.173 * sin(F - 2 * D) - 0.055 * sin(Mm - F - 2 * D) -
                                         0.046 * sin(Mm + F - 2 * D) + 0.033 * sin(F + 2 * D) + 0.017 * sin(2 * Mm + F));
    m_dDistance += -0.58 * cos(Mm - 2 * D) - 0.46 * cos(2 * D);
}

void CMoon::GetEquatorialPosition(double, double, double dObliquity, double& dRightAscension, double& dDeclination,
                                  double& dDistance)
{
    const double r = m_dDistance;
    const double dLon = m_dEclipticLongitude;
    const double dLat = m_dEclipticLatitude;
    const double xg = r * std::cos(dLon) * std::cos(dLat);
    const double yg = r * std::sin(dLon) * std::cos(dLat);
    const double zg = r * std::sin(dLat);
    const double xe = xg;
    const double ye = yg * std::cos(dObliquity) - zg * std::sin(dObliquity);
    const double ze = yg * std::sin(dObliquity) + zg * std::cos(dObliquity);
    const double dAlpha = std::atan2(ye, xe);
    const double dDelta = std::atan2(ze, std::sqrt(xe * xe + ye * ye));
    const double dEarthRadii = std::sqrt(xe * xe + ye * ye + ze * ze);

    // Parallax for an observer on the equator at longitude 0.
    const double dHourAngle =
        (FullSiderealAngle(SkyClock::Instance().GetJulianDay()) - dAlpha * kRadToDegKepler) * kDegToRadF;
    const double dParallax = std::asin(1.0 / dEarthRadii);
    dRightAscension = dAlpha - dParallax * std::sin(dHourAngle) / std::cos(dDelta);
    dDeclination = dDelta + dParallax * std::sin(dDelta) * std::cos(dHourAngle);
    dDistance = dEarthRadii * kEarthRadiusInAU;
}

void CMoon::UpdateOrientation(const D3DXVECTOR3& vDirection)
{
    if (!m_pObject)
        return;
    D3DXVECTOR3 p = -vDirection;
    D3DXVec3Normalize(&p, &p);
    const float fTheta = 280.46061837f; // frac(0.77905727325) x 360: the date is not used here
    const D3DXVECTOR3 q = SkyDirection(0.0f, -fTheta);
    const double T = (SkyClock::Instance().GetJulianDay() - SkyClock::kJ2000) / 36525.0;
    const double dEpsilon = 23.43929111111111 - (46.815 * T + 0.00059 * T * T - 0.001813 * T * T * T) / 3600.0;
    const D3DXVECTOR3 r = SkyDirection((float)dEpsilon, 90.0f - fTheta);
    D3DXVECTOR3 a, b, c;
    D3DXVec3Cross(&a, &r, &q);
    D3DXVec3Normalize(&a, &a);
    D3DXVec3Cross(&b, &p, &a);
    D3DXVec3Normalize(&b, &b);
    D3DXVec3Cross(&c, &p, &b);
    D3DXVec3Normalize(&c, &c);
    const D3DXMATRIX mRotation(b.x, b.y, b.z, 0.0f, p.x, p.y, p.z, 0.0f, c.x, c.y, c.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    D3DXMATRIX mLocal;
    D3DXMatrixMultiply(&mLocal, &mRotation, &m_pObject->m_LocalMatrix);
    m_pObject->m_LocalMatrix = mLocal;
    m_pObject->ResetUpdated();
}

void CMoon::UpdatePosition(double dSunLongitude, double dSunDistance, double dObliquity)
{
    if (!m_pObject)
        return;
    // The distance still holds this frame's Earth radii from the orbit.
    m_fDistanceFactor = kReferenceDistance / (float)m_dDistance;
    CPlanet::UpdatePosition(dSunLongitude, dSunDistance, dObliquity);

    const SkyPlace sun = ComputeSunApparentPosition(0.0);
    D3DXVECTOR3 vLight = -SkyDirection(sun.fDeclination, sun.fHourAngle);
    D3DXVec3Normalize(&vLight, &vLight);
    if (HasLightVariables())
        SetLightValues(vLight);
    else
        LookUpVariables(false);
}

void CMoon::SetLightValues(const D3DXVECTOR3& vLight)
{
    m_pLightParams->SetVector(D3DXVECTOR4(vLight.x, vLight.y, vLight.z, m_fLightPower));
    m_pAmbient->SetVector(D3DXVECTOR4(m_fAmbientRed, m_fAmbientGreen, m_fAmbientBlue, 0.0f));
    m_pIntensity->SetVector(D3DXVECTOR4(m_fLightIntensity, 0.0f, 0.0f, 0.0f));
    m_pSunwardColour->SetDWORD(PackDirection(-vLight));
}

void CMoon::OnEffectUpdate(std::shared_ptr<Effect> pEffect)
{
    if (pEffect && pEffect->GetName() == kMoonEffectName)
    {
        m_pLightParams.reset();
        m_pAmbient.reset();
        m_pIntensity.reset();
        m_pSunwardColour.reset();
    }
}
