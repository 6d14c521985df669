// The lens flares: set-up, tuning and the frame.
#include "Scenery/LensFlaresSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Scene/Camera.h"
#include "Scenery/LensFlareGeometry.h"
#include "Utils/Log.h"
#include "Utils/TuningControl.h"

namespace
{
const float kDegreesToRadians = 0.017453292f;
const D3DCOLOR kSunPointColour = 0xFF787878;
} // namespace

LensFlaresSystem::LensFlaresSystem(IDirect3DDevice9* pDevice, const D3DXMATRIX& sunMatrix, CTimer* pGlobalTimer)
    : m_SunMatrix(sunMatrix), m_nCentreX(0), m_nCentreY(0), m_Fade(pGlobalTimer), m_bAlphaFromColour(true),
      m_pDevice(pDevice), m_fHideAngleMin(3.0f * kDegreesToRadians), m_fHideAngleMax(10.0f * kDegreesToRadians),
      m_bShowDebugInfo(false), m_bDepthTestOnly(false)
{
    // The point's colour does not show: DrawSunPoint blends it with a source factor of zero.
    m_SunVertex.diffuse = kSunPointColour;
    m_SunVertex.specular = kSunPointColour;
    D3DVIEWPORT9 viewport;
    if (m_pDevice && SUCCEEDED(m_pDevice->GetViewport(&viewport)))
    {
        m_nCentreX = viewport.Width / 2;
        m_nCentreY = viewport.Height / 2;
    }
    // Asking without a query object only says whether the kind exists.
    if (m_pDevice && FAILED(m_pDevice->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr)))
    {
        m_bDepthTestOnly = true;
        LogPrintf(&g_Log, "Lens flares: the device has no occlusion queries; the flares are hidden by the depth test "
                          "alone\n");
    }
}

LensFlaresSystem::~LensFlaresSystem() = default;

std::unique_ptr<LensFlaresSystem> LensFlaresSystem::CreateForSun(IDirect3DDevice9* pDevice,
                                                                 const D3DXMATRIX* pSunMatrix,
                                                                 unsigned nBackBufferHeight, TuningControl& tuning)
{
    if (!pSunMatrix)
        return nullptr;
    std::unique_ptr<LensFlaresSystem> pSystem(new LensFlaresSystem(pDevice, *pSunMatrix));
    for (int i = 1; i <= kShippedFlareCount; ++i)
    {
        char szFile[32];
        std::snprintf(szFile, sizeof(szFile), "Flare%02i.jpg", i);
        // The positions run from 0.1 to 0.9, which puts the fifth flare on the screen centre.
        pSystem->AddFlare(szFile, kShippedFlareEdge, i * 0.1f);
    }
    // Must follow the loop, because BindTuning binds only the flares already in the list. A back
    // buffer 1080 high gives a scale of 0.75.
    pSystem->BindTuning(nBackBufferHeight / 1440.0f, "LensFlares.", tuning);
    return pSystem;
}

int LensFlaresSystem::AddFlare(const std::string& strTextureFile, int nEdge, float fPosition)
{
    D3DXMATRIX placement;
    D3DXMatrixIdentity(&placement);
    // A negative edge is raised to 0 first; cast directly to unsigned it would become a huge size.
    std::unique_ptr<BillBoard> pBillBoard(new BillBoard(m_pDevice, strTextureFile, (unsigned)std::max(0, nEdge),
                                                        placement, m_bAlphaFromColour));
    pBillBoard->m_bDepthTest = m_bDepthTestOnly;
    m_Flares.emplace_back(new LensFlare(std::move(pBillBoard), fPosition));
    return static_cast<int>(m_Flares.size()) - 1;
}

void LensFlaresSystem::SetHideAngles(float fMinDegrees, float fMaxDegrees)
{
    m_fHideAngleMin = fMinDegrees * kDegreesToRadians;
    m_fHideAngleMax = fMaxDegrees * kDegreesToRadians;
}

// Defines a default for each value, then binds it to its setter. The callbacks hold plain pointers
// to this object and its flares, so the tuning must not call them once the system is destroyed.
void LensFlaresSystem::BindTuning(float fSizeScale, const std::string& strPrefix, TuningControl& tuning)
{
    const std::string kShow = strPrefix + "ShowTime", kHide = strPrefix + "HideTime";
    const std::string kMin = strPrefix + "HideAngleMin", kMax = strPrefix + "HideAngleMax";
    tuning.DefineValue(kShow, 1.0f);
    tuning.DefineValue(kHide, 1.0f);
    // These angles differ from the constructor's 3 and 10 degrees, which hold until SetHideAngles
    // is called.
    tuning.DefineValue(kMin, 0.5f);
    tuning.DefineValue(kMax, 7.0f);
    // The setter takes both times at once, so they are bound as a pair; the order of the keys must
    // match the order of the callback's parameters, hide before show.
    tuning.Bind2(kHide, kShow, [this](float fHide, float fShow) { SetFadeTimes(fHide, fShow); });
    tuning.Bind2(kMin, kMax, [this](float fMin, float fMax) { SetHideAngles(fMin, fMax); });
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        char szFlare[32];
        // The keys count from 0 while the picture files count from 1: the flare with "Flare01.jpg"
        // is tuned by "LensFlares.Flare00.Size" and its neighbours.
        std::snprintf(szFlare, sizeof(szFlare), "Flare%.02i.", (int)i);
        const std::string strFlare = strPrefix + szFlare;
        // Points at the flare itself, not at its slot in the vector, so flares added later do not
        // invalidate it.
        LensFlare* pFlare = m_Flares[i].get();
        tuning.DefineValue(strFlare + "Size", 200.0f);
        // The same steps as in CreateForSun: index 0 gives 0.1.
        tuning.DefineValue(strFlare + "Position", (i + 1) * 0.1f);
        tuning.DefineValue(strFlare + "Alpha", 1.0f);
        // The size is truncated to whole pixels: 200 at a scale of 0.75 is 150.
        tuning.Bind1(strFlare + "Size", [pFlare, fSizeScale](float fSize) { pFlare->SetSize((int)(fSizeScale * fSize)); });
        tuning.Bind1(strFlare + "Position", [pFlare](float fPosition) { pFlare->SetPosition(fPosition); });
        tuning.Bind1(strFlare + "Alpha", [pFlare](float fAlpha) { pFlare->SetAlpha(fAlpha); });
    }
    tuning.DefineValue(strPrefix + "ShowDebugInfo", 0.0f);
    tuning.Bind1(strPrefix + "ShowDebugInfo", [this](float fShow) { SetShowDebugInfo(fShow != 0.0f); });
}

// Projects the sun, steps the visibility, weighs it by the viewing angle and then places and draws
// each flare. m_SunVertex carries the projected point to both the query and the flares' depth.
void LensFlaresSystem::Render(Camera* pCamera)
{
    if (!m_pDevice || !pCamera)
        return;
    // The result is not needed here: for a sun behind the eye rhw is not above 0, and
    // GetSunVisibility then treats the sun as hidden.
    ProjectMatrixToScreen(m_pDevice, m_SunMatrix, m_SunVertex);
    const D3DXVECTOR2 sun(m_SunVertex.x, m_SunVertex.y);
    // The sun reflected in the screen centre: with the centre at (960, 540), a sun at (1440, 270)
    // has its mirror point at (480, 810).
    const D3DXVECTOR2 mirror(2.0f * m_nCentreX - sun.x, 2.0f * m_nCentreY - sun.y);
    const float fFlareAngle = ComputeFlareAngle(sun.x, sun.y, (float)m_nCentreX, (float)m_nCentreY);

    // Called before the early return below, so that the query and the fade go on in frames that
    // draw no flares. It also has to run before the flares are drawn, so that the point is counted
    // against the scene alone.
    const float fVisibility = GetSunVisibility(m_SunVertex);

    D3DXVECTOR3 vView = pCamera->GetViewDirection();
    D3DXVec3Normalize(&vView, &vView);
    const D3DXVECTOR3* pEye = pCamera->GetPosition();
    // A camera without a position is taken to be at the world's origin.
    D3DXVECTOR3 vToSun = GetMatrixTranslation(m_SunMatrix) - (pEye ? *pEye : D3DXVECTOR3(0, 0, 0));
    D3DXVec3Normalize(&vToSun, &vToSun);
    // Both vectors have unit length, so the dot product is the cosine; the limits catch rounding
    // beyond 1.
    const float fAngle = std::acos(std::max(-1.0f, std::min(1.0f, D3DXVec3Dot(&vView, &vToSun))));
    // Looking straight at the sun gives weight 0, and the flares grow as the view turns away.
    // Halfway between the two angles with a visibility of 0.8, the strength is 0.4.
    const float fStrength = ComputeHideWeight(fAngle, m_fHideAngleMin, m_fHideAngleMax) * fVisibility;
    // Written as a negation so that a strength that is no number also draws nothing.
    if (!(fStrength > 0.01f))
        return;

    for (const std::unique_ptr<LensFlare>& pFlare : m_Flares)
    {
        BillBoard& billBoard = *pFlare->m_pBillBoard;
        // At position 0.1, a sun at (1440, 270) with its mirror at (480, 810) puts the flare at
        // (1344, 324).
        const D3DXVECTOR2 centre = ComputeFlareCentre(sun, mirror, pFlare->m_fPosition);
        billBoard.m_Matrix._41 = centre.x;
        billBoard.m_Matrix._42 = centre.y;
        billBoard.m_Alpha = ComputeFlareAlpha(fStrength, pFlare->m_fAlpha);
        billBoard.m_fRotation = fFlareAngle;
        billBoard.m_bDepthTest = m_bDepthTestOnly;
        // All flares take the sun's depth, wherever they lie on the line, so with the depth test
        // on they are compared as if they were as far away as the sun.
        billBoard.m_fDepth = m_SunVertex.z;
        billBoard.Draw();
    }
}
