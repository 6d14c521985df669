// Clouds, skybox and the sky-layer passes.
#include "Scenery/Sky/SkyLayers.h"

#include <algorithm>

#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scene/RotationModifier.h"
#include "Scene/Scene.h"
#include "Scenery/Sky/SkyObjects.h"
#include "Scenery/SkyProjection.h"
#include "Scenery/StarrySky.h"
#include "Utils/Log.h"
#include "Utils/TuningControl.h"

// Prepares the clouds and the skybox once, then draws the backdrop by hand in two passes, each of
// which swaps in a sky projection and puts the projection and device states back. The sky-layer
// pass finds its objects on demand, asks the gradient cover which screen rectangles still show the
// space box, and hands that split first to the starry sky and then to the gradient. The object
// pointers kept between frames are not owned, so the scenes' objects must outlive their use here.
// InitSkybox readies the skybox, but DrawSkybox finds it again by name on its own first call.
const SkyObjectOverrides kSkyboxOverrides = {true, true, 1, D3DBLEND_ONE, D3DBLEND_SRCALPHA};
// With -1 the blend switch stays as loaded while both blend factors are still replaced, so the
// factors matter only where blending is on.
const SkyObjectOverrides kSkyGradientOverrides = {true, true, -1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
const SkyObjectOverrides kFallingStarOverrides = {true, true, -1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};

namespace
{
const char* const kCloudNames[] = {"01", "02"};
const char kSkyboxName[] = "Skybox01";
const char kSkyGradientName[] = "Skygradient01";
const char kFallingStarName[] = "FallingStar01";
const char kMoonName[] = "PLANET_Moon";

// Remembers the projection on construction and puts it back on destruction.
class ProjectionKeeper
{
public:
    ProjectionKeeper() : m_Saved(CDeviceStateCache::Instance()->GetTransform(D3DTS_PROJECTION)) {}
    ~ProjectionKeeper() { CDeviceStateCache::Instance()->SetTransform(D3DTS_PROJECTION, &m_Saved); }

private:
    // Held by value, so a later SetTransform cannot change what the destructor puts back.
    D3DXMATRIX m_Saved;
};
} // namespace

void ApplySkyObjectOverrides(GeomObject* pObject, const SkyObjectOverrides& overrides)
{
    if (overrides.bNoZWrite)
        pObject->m_dwZWrite = FALSE;
    if (overrides.bNoFog)
    {
        pObject->m_bFogOverride = true;
        pObject->m_bFog = false;
    }
    // 0 forces blending off and 1 forces it on; a negative value touches neither field.
    if (overrides.nAlphaBlend >= 0)
    {
        pObject->m_bAlphaBlendOverride = true;
        pObject->m_bAlphaBlend = overrides.nAlphaBlend != 0;
    }
    // Zero can mean "as loaded" because no D3DBLEND constant has that value: even D3DBLEND_ZERO is
    // 1.
    if (overrides.dwSrcBlend != 0)
    {
        pObject->m_bSrcBlendOverride = true;
        pObject->m_dwSrcBlend = overrides.dwSrcBlend;
    }
    if (overrides.dwDestBlend != 0)
    {
        pObject->m_bDestBlendOverride = true;
        pObject->m_dwDestBlend = overrides.dwDestBlend;
    }
}

SkyLayers::SkyLayers()
    : m_bMoonLookedUp(false), m_bSkyboxLookedUp(false), m_bMissingSkyObjectsReported(false), m_pMoon(nullptr), m_pSkyGradient(nullptr),
      m_pFallingStar(nullptr), m_pSkybox(nullptr)
{
}

SkyLayers::~SkyLayers() = default;

std::shared_ptr<CRotationModifier> SkyLayers::MakeRotation(TuningControl& tuning, const std::string& strKey)
{
    std::shared_ptr<CRotationModifier> pRotation = std::make_shared<CRotationModifier>();
    pRotation->m_nAxis = CRotationModifier::kAxisZ;
    pRotation->m_nMode = CRotationModifier::kOwnFrame;
    CRotationModifier* pRaw = pRotation.get();
    // The callback holds a bare pointer, which stays valid because m_Modifiers shares ownership;
    // it must not be called once this SkyLayers is gone.
    tuning.Bind1(strKey, [pRaw](float fSpeed) { pRaw->SetSpeed(fSpeed); });
    m_Modifiers.push_back(pRotation);
    return pRotation;
}

void SkyLayers::InitClouds(Scene& mainScene, TuningControl& tuning)
{
    for (const char* pszNumber : kCloudNames)
    {
        // Made before the lookup, so the speed key is bound whether or not the layer turns up.
        std::shared_ptr<CRotationModifier> pRotation =
            MakeRotation(tuning, std::string("Clouds.RotationSpeed") + pszNumber);
        GeomObject* pClouds = mainScene.GetGeomObject(std::string("Clouds") + pszNumber);
        if (!pClouds)
        {
            LogPrintf(&g_Log, "No cloud layer \"Clouds%s\" in the scene: it is not drawn.\n", pszNumber);
            // One missing layer does not stop the setup of the other.
            continue;
        }
        pClouds->AddModifier(pRotation.get());
        pClouds->m_bFogOverride = true;
        pClouds->m_bFog = false;
        // A layer's picture carries its own alpha and is read once (its alpha
        // map merged into it), drawn blended by the one-stage effect, which
        // leaves depth writes to the object: the sky's layers write none.
        pClouds->m_dwZWrite = FALSE;
    }
}

void SkyLayers::InitSkybox(Scene& skyboxScene, TuningControl& tuning)
{
    GeomObject* pSkybox = skyboxScene.GetGeomObject(kSkyboxName);
    if (!pSkybox)
    {
        LogPrintf(&g_Log, "FAILED to find skybox object.\n");
        return;
    }
    // The key ends in the object's name, so unlike a cloud's rotation this one can be made only
    // after the object is found; a missing skybox binds no key.
    std::shared_ptr<CRotationModifier> pRotation = MakeRotation(tuning, "Skybox.RotationSpeed." + pSkybox->GetName());
    pSkybox->AddModifier(pRotation.get());
    ApplySkyObjectOverrides(pSkybox, kSkyboxOverrides);
    for (Mesh* pMesh : pSkybox->GetMeshes())
        pMesh->m_bCullTest = false;
}

// Without a current camera the device keeps its camera and projection. Otherwise the sky
// projection goes to the state cache, and putting the old one back is left to the caller, as
// DrawSkyLayers does with its ProjectionKeeper.
void SkyLayers::SetSkyProjection(Scene& mainScene, const D3DXMATRIX* pGlowScreenArea)
{
    Camera* pCamera = mainScene.GetCurrentCamera();
    if (!pCamera)
        return;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // Comes before SetTransform, so that nothing the activation sets can replace the sky
    // projection.
    pCamera->Activate(pCache->GetDevice());
    const D3DXMATRIX projection = MakeSkyProjection(pCamera->m_ProjectionMatrix, kSkyLayersDepth, pGlowScreenArea);
    pCache->SetTransform(D3DTS_PROJECTION, &projection);
}

// The objects follow different retry rules. The moon is searched for once and a null result is
// kept, while the gradient and the falling star are searched for on every pass until found, so
// they may join the scene later. Their overrides are applied once, at the moment they are found.
void SkyLayers::LookUpSkyObjects(Scene& mainScene)
{
    if (!m_bMoonLookedUp)
    {
        m_pMoon = mainScene.GetGeomObject(kMoonName);
        m_bMoonLookedUp = true;
    }
    if (!m_pSkyGradient)
    {
        m_pSkyGradient = mainScene.GetGeomObject(kSkyGradientName);
        if (m_pSkyGradient)
            ApplySkyObjectOverrides(m_pSkyGradient, kSkyGradientOverrides);
    }
    // Only the log line is limited to the first pass; the search itself goes on, and an object
    // that appears later is picked up silently.
    if (!m_bMissingSkyObjectsReported)
    {
        m_bMissingSkyObjectsReported = true;
        for (const char* pszName : {kSkyGradientName, kFallingStarName})
            if (!mainScene.GetGeomObject(pszName))
                LogPrintf(&g_Log, "No sky object \"%s\" in the scene: it is not drawn.\n", pszName);
    }
    if (!m_pFallingStar)
    {
        m_pFallingStar = mainScene.GetGeomObject(kFallingStarName);
        if (m_pFallingStar)
        {
            ApplySkyObjectOverrides(m_pFallingStar, kFallingStarOverrides);
            // Drawn only by this pass: out of the scene's queue (the scene
            // still owns it).
            mainScene.RemoveFromRenderQueue(m_pFallingStar);
        }
    }
}

// The order of the draws is the layering: the falling star and the gradient write no depth, so
// what is drawn later covers or blends over what came before. Moving a draw changes what hides
// what.
void SkyLayers::DrawSkyLayers(Scene& mainScene, StarrySky* pStarrySky, bool bGlowMode,
                              const D3DXMATRIX* pGlowScreenArea)
{
    LookUpSkyObjects(mainScene);
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    pCache->PushStates();
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    {
        // The inner scope ends before PopStates, so the projection goes back first, while the
        // pushed states are still in force.
        ProjectionKeeper keeper;
        SetSkyProjection(mainScene, bGlowMode ? pGlowScreenArea : nullptr);
        if (!bGlowMode)
        {
            std::vector<RECT> areas, hidden;
            // The tests run left to right, so the areas are worked out only when the starry sky
            // wants them. If one test fails, the space box and the gradient are both drawn whole.
            const bool bCovered = pStarrySky && pStarrySky->IsSpaceSkippedUnderGradient() &&
                                  SpaceAreas(mainScene, pStarrySky->GetSpaceHiddenBlocks(), areas, hidden);
            if (bCovered)
                pStarrySky->Render(&areas);
            else if (pStarrySky)
                pStarrySky->Render();
            if (m_pFallingStar && m_pFallingStar->IsVisible())
                m_pFallingStar->Render(pDevice, 0);
            // bCovered implies a starry sky, so the pointer needs no second test. With nothing
            // hidden, one plain gradient draw does the job without scissoring.
            if (bCovered && !hidden.empty() && pStarrySky->IsGradientUnblendedWhereOpaque())
                DrawGradientIn(areas, hidden);
            else
                DrawHiddenObject(pDevice, m_pSkyGradient);
        }
        if (m_pMoon)
        {
            m_pMoon->SetVisible(true, true);
            // Set anew on every pass, so a cull mode given to these meshes elsewhere does not
            // reach this draw.
            for (Mesh* pMesh : m_pMoon->GetMeshes())
                pMesh->m_dwCullMode = D3DCULL_CCW;
            DrawObjectParts(pDevice, m_pMoon);
            m_pMoon->SetVisible(false, true);
        }
    }
    pCache->PopStates();
}

// Draws the same mesh over two sets of rectangles. Together they must cover the viewport without
// overlap: a gap would lose the gradient there, and an overlap would draw it twice.
void SkyLayers::DrawGradientIn(const std::vector<RECT>& areas, const std::vector<RECT>& hidden)
{
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->GetDevice();
    if (!m_pSkyGradient)
        return;
    const auto drawGradient = [this, pDevice] { DrawHiddenObject(pDevice, m_pSkyGradient); };
    DrawInAreas(pDevice, areas, drawGradient);
    // Opaque texels blended give their own colour: the same pixels without
    // the read-back.
    const bool bOverride = m_pSkyGradient->m_bAlphaBlendOverride, bBlend = m_pSkyGradient->m_bAlphaBlend;
    // Both fields are changed and both are put back, since kSkyGradientOverrides leaves them as
    // loaded and the next blended draw depends on them.
    m_pSkyGradient->m_bAlphaBlendOverride = true;
    m_pSkyGradient->m_bAlphaBlend = false;
    DrawInAreas(pDevice, hidden, drawGradient);
    m_pSkyGradient->m_bAlphaBlendOverride = bOverride;
    m_pSkyGradient->m_bAlphaBlend = bBlend;
}

// Each false return comes before the lists are filled, so the caller gets them back as passed and
// falls back to whole draws.
bool SkyLayers::SpaceAreas(Scene& mainScene, int nHiddenBlocks, std::vector<RECT>& areas, std::vector<RECT>& hidden)
{
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->GetDevice();
    D3DVIEWPORT9 viewport = {};
    if (!m_pSkyGradient || !pDevice || FAILED(pDevice->GetViewport(&viewport)))
        return false;
    // Right and bottom are exclusive: a viewport at X 100 with width 800 gives left 100 and right
    // 900.
    const RECT whole = {static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                        static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
    if (!m_bGradientCoverTried)
    {
        // Set before the attempt, so a gradient that cannot be read is tried and logged once;
        // later frames stop at the IsReady test.
        m_bGradientCoverTried = true;
        std::string strProblem;
        if (!m_GradientCover.Init(*m_pSkyGradient, &strProblem))
            LogPrintf(&g_Log, "The sky gradient \"%s\" cannot be read for where it hides the space box (%s): the "
                              "space box is drawn everywhere.\n",
                      kSkyGradientName, strProblem.c_str());
    }
    Camera* pCamera = mainScene.GetCurrentCamera();
    if (!pCamera || !m_GradientCover.IsReady())
        return false;
    // This takes the camera's own projection, not the sky projection the device holds by now.
    // Direct3D multiplies row vectors from the left, hence view before projection.
    areas = m_GradientCover.VisibleAreas(pCamera->m_ViewMatrix * pCamera->m_ProjectionMatrix,
                                         m_pSkyGradient->m_WorldMatrix, whole, nHiddenBlocks, &hidden);
    // The count is repeated each frame until one hides something, and then never again.
    if (!m_bGradientCoverReported)
    {
        // The areas do not overlap: what they leave of a row is hidden.
        const LONG nRows = whole.bottom - whole.top, nColumns = whole.right - whole.left;
        std::vector<LONG> drawnInRow(static_cast<size_t>(nRows), 0);
        long nDrawnPixels = 0;
        for (const RECT& area : areas)
            for (LONG y = area.top; y < area.bottom; ++y)
            {
                // Widths add up per row: in an 800-pixel row, areas of 300 and 200 give 500, so
                // 300 pixels are hidden. The index relies on the areas lying inside the viewport.
                drawnInRow[static_cast<size_t>(y - whole.top)] += area.right - area.left;
                nDrawnPixels += area.right - area.left;
            }
        // A row counts as soon as one of its pixels is hidden, so 799 of 800 drawn is enough.
        const long nHiddenRows =
            static_cast<long>(std::count_if(drawnInRow.begin(), drawnInRow.end(), [nColumns](LONG n) { return n < nColumns; }));
        if (nHiddenRows > 0)
        {
            m_bGradientCoverReported = true;
            const long nPixels = static_cast<long>(nRows) * nColumns;
            LogPrintf(&g_Log, "The sky gradient hides the space box in %ld of %ld rows, wholly or in part (%ld of %ld "
                              "pixels; the first frame it hides any)\n",
                      nHiddenRows, static_cast<long>(nRows), nPixels - nDrawnPixels, nPixels);
        }
    }
    return true;
}

void SkyLayers::DrawSkybox(Scene& mainScene, Scene& skyboxScene)
{
    if (!m_bSkyboxLookedUp)
    {
        // Searched for once, and a null result is kept, so the skybox must be in its scene by the
        // first draw. DrawObjectParts accepts null.
        m_pSkybox = skyboxScene.GetGeomObject(kSkyboxName);
        m_bSkyboxLookedUp = true;
    }
    // The tree is updated before the draw, so this frame's rotation shows in it; this happens even
    // when there is no camera to draw with.
    skyboxScene.GetRootObject()->UpdateTree();
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    {
        ProjectionKeeper keeper;
        if (Camera* pCamera = mainScene.GetCurrentCamera())
        {
            // The main scene's camera is used, so the skybox follows the same view as the
            // landscape.
            pCamera->Activate(pCache->GetDevice());
            const D3DXMATRIX projection = MakeSkyProjection(pCamera->m_ProjectionMatrix, kSkyboxDepth);
            pCache->SetTransform(D3DTS_PROJECTION, &projection);
            DrawObjectParts(pCache->GetDevice(), m_pSkybox);
        }
    }
    pCache->PopStates();
}
