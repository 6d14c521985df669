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

void CMoon::GetGeocentricPosition(double dObliquity, double& dRightAscension, double& dDeclination,
                                  double& dEarthRadii) const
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
    dRightAscension = std::atan2(ye, xe);
    dDeclination = std::atan2(ze, std::sqrt(xe * xe + ye * ye));
    dEarthRadii = std::sqrt(xe * xe + ye * ye + ze * ze);
}

void CMoon::GetEquatorialPosition(double dJulianDay, double, double, double dObliquity, double& dRightAscension,
                                  double& dDeclination, double& dDistance)
{
    double dAlpha, dDelta, dEarthRadii;
    GetGeocentricPosition(dObliquity, dAlpha, dDelta, dEarthRadii);

    // Seen from the site rather than from the Earth's centre: the site's
    // place on the flattened Earth (in Earth radii, at sea level), turned to
    // its local sidereal time, taken from the Moon's.
    const double kPolarOverEquatorial = 0.99664719;
    const double dLatitude = SkySite::kLatitude * kDegToRad;
    const double u = std::atan(kPolarOverEquatorial * std::tan(dLatitude));
    const double dAcross = std::cos(u); // from the Earth's axis
    const double dAlong = kPolarOverEquatorial * std::sin(u); // along it
    const double dLocalSidereal = (FullSiderealAngle(dJulianDay) + SkySite::kLongitude) * kDegToRad;
    const double x = dEarthRadii * std::cos(dDelta) * std::cos(dAlpha) - dAcross * std::cos(dLocalSidereal);
    const double y = dEarthRadii * std::cos(dDelta) * std::sin(dAlpha) - dAcross * std::sin(dLocalSidereal);
    const double z = dEarthRadii * std::sin(dDelta) - dAlong;
    // On the equator and equinox of J2000.0, as the stars it stands among.
    double dRa = std::atan2(y, x) * kRadToDeg;
    double dDec = std::atan2(z, std::sqrt(x * x + y * y)) * kRadToDeg;
    PrecessToJ2000(dJulianDay, dRa, dDec);
    dRightAscension = dRa * kDegToRad;
    dDeclination = dDec * kDegToRad;
    dDistance = std::sqrt(x * x + y * y + z * z) * kEarthRadiusInAU;
}

void CMoon::UpdateOrientation(double dJulianDay, const D3DXVECTOR3& vDirection)
{
    if (!m_pObject)
        return;
    D3DXVECTOR3 p = -vDirection;
    D3DXVec3Normalize(&p, &p);
    // The vernal equinox and the ecliptic's point of longitude 90 degrees,
    // with the hour angles of J2000.0, turned into the world of the day as
    // the stars are.
    const float fTheta = 280.46061837f;
    const double T = (dJulianDay - SkyClock::kJ2000) / 36525.0;
    const double dEpsilon = 23.43929111111111 - (46.815 * T + 0.00059 * T * T - 0.001813 * T * T * T) / 3600.0;
    const D3DXMATRIX toWorld = SkyToWorld(dJulianDay);
    const D3DXVECTOR3 qSky = SkyDirection(0.0f, -fTheta);
    const D3DXVECTOR3 rSky = SkyDirection((float)dEpsilon, 90.0f - fTheta);
    D3DXVECTOR3 q, r;
    D3DXVec3TransformNormal(&q, &qSky, &toWorld);
    D3DXVec3TransformNormal(&r, &rSky, &toWorld);
    // +Y toward the viewer, +Z toward the ecliptic's north pole, +X across:
    // a turn, not a mirror (b x p = c). A mirror would turn the sphere's
    // faces inside out, and the culled sphere would show its far half and
    // the light on that: a full Moon dark with a lit rim.
    D3DXVECTOR3 a, b, c;
    D3DXVec3Cross(&a, &r, &q);
    D3DXVec3Normalize(&a, &a);
    D3DXVec3Cross(&b, &p, &a);
    D3DXVec3Normalize(&b, &b);
    D3DXVec3Cross(&c, &b, &p);
    D3DXVec3Normalize(&c, &c);
    const D3DXMATRIX mRotation(b.x, b.y, b.z, 0.0f, p.x, p.y, p.z, 0.0f, c.x, c.y, c.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    D3DXMATRIX mLocal;
    D3DXMatrixMultiply(&mLocal, &mRotation, &m_pObject->m_LocalMatrix);
    m_pObject->m_LocalMatrix = mLocal;
    m_pObject->ResetUpdated();
}

void CMoon::UpdatePosition(double dJulianDay, double dSunLongitude, double dSunDistance, double dObliquity)
{
    if (!m_pObject)
        return;
    // The distance still holds this frame's Earth radii from the orbit.
    m_fDistanceFactor = kReferenceDistance / (float)m_dDistance;
    CPlanet::UpdatePosition(dJulianDay, dSunLongitude, dSunDistance, dObliquity);

    // Sunlight travels away from the Sun's place in the same world.
    const D3DXVECTOR3 vLight = -SunInWorld(dJulianDay);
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
