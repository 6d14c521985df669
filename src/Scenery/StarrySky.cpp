// The starry sky: construction, tuning keys, set-up, the per-frame turn of
// the sky and its drawing.
#include "Scenery/StarrySky.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <d3dx9.h>

#include "Effects/EffectManager.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/TextureMemory.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/GeometryHelpers.h"
#include "Utils/Log.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/Sky/SkyObjects.h"
#include "Utils/Storage/IStorageFile.h"
#include "Utils/Storage/MainStorage.h"
#include "Utils/TuningControl.h"

namespace
{
// Sets up and draws a star field centred on the camera, the skybox objects behind it, and a Sun
// object updated alongside. BindTuning defines the keys and registers callbacks that store their
// values, some of which also rebuild the star buffers. Init then loads the effect, the catalogue
// and the scene's objects before it builds the stars. Each Render first runs Update, which writes
// the matrices and twinkle values that the drawing after it reads. The twinkle phases are shared
// by the whole process, and Render keeps its cached state changes between a push and a pop.
const char kStarsEffectName[] = "StarsEffect";
const char kStarTextureName[] = "Star01.dds";
const char* const kSpaceObjectNames[] = {"Space01", "Space02", "Space03"};

// A fresh draw of the shared generator as g / 32767.
float RandomUnit()
{
    // With the Windows runtime's RAND_MAX of 32767 the result runs from 0 to 1, both ends
    // included.
    return (float)rand() / 32767.0f;
}
} // namespace

float& StarrySky::TwinklePhaseA()
{
    // Drawn once, at the first call, between 0 and pi. Later calls, from any StarrySky, continue
    // the same phase, and Update advances it through the reference.
    static float s_fPhase = RandomUnit() * D3DX_PI;
    return s_fPhase;
}

float& StarrySky::TwinklePhaseB()
{
    static float s_fPhase = RandomUnit() * D3DX_PI;
    return s_fPhase;
}

// The two references span the alpha scale of BuildStars: (31.5 - m) / 32.97, so magnitude 6 gives
// about 0.77. The tunable values start at zero until the callbacks of BindTuning set them.
StarrySky::StarrySky()
    : m_fFaintReference(31.5f), m_fBrightReference(-1.47f), m_nVertexCount(0), m_nStarCount(0),
      m_LocalTimer(1.0f, 0.0), m_bHasTechnique(false), m_pScene(nullptr), m_fScalePowerFactor(0.0f),
      m_fMinVisibleMagnitude(0.0f), m_fMinVisibleScale(0.0f), m_fMaxVisibleScale(0.0f), m_fAlphaBegin(0.0f),
      m_fAlphaEnd(0.0f), m_fTwinkleSpeed(0.0f), m_fTwinkleAmbient(0.0f), m_bInitialised(false), m_bSpaceVisible(true),
      m_bStarsVisible(true), m_bDrawNames(false), m_fMipMapLodBias(0.0f), m_pTuning(nullptr)
{
    D3DXMatrixIdentity(&m_StarFieldMatrix);
    D3DXMatrixIdentity(&m_SpaceRotation);
}

StarrySky::~StarrySky()
{
    // The scene owns these objects, so only the pointers are dropped.
    m_SpaceObjects.clear();
    m_pIndexBuffer.reset();
    m_pVertexBuffer.reset();
    m_pStarsVariable.reset();
}

// With the flag cleared DrawStars returns early and GetStarsTechnique gives null; with the
// variable gone Update skips its parameter vector. The space objects are not touched here.
void StarrySky::ReleaseDeviceObjects()
{
    m_pStarsVariable.reset();
    m_StarsTechnique = Technique();
    m_bHasTechnique = false;
    m_pStarTexture = ComRef<IDirect3DTexture9>();
}

// Init sets the flag only after its own BuildStars, so a key that changes earlier just stores its
// value and the first build picks it up.
void StarrySky::RebuildIfInitialised()
{
    if (m_bInitialised)
        BuildStars();
}

// The callbacks capture this and the tuning object is kept as a bare pointer for Init, so both
// objects must outlive their use by the other.
void StarrySky::BindTuning(TuningControl& tuning)
{
    m_pTuning = &tuning;
    const std::string kEarth = "StarrySky.Stars.EarthMode.";
    struct Default
    {
        std::string strKey;
        float fValue;
    };
    const Default defaults[] = {
        {kEarth + "MinVisibleMagnitude", 7.0f}, {kEarth + "MinVisibleScale", 0.5f},
        {kEarth + "MaxVisibleScale", 2.0f},     {kEarth + "AlphaBegin", 0.2f},
        {kEarth + "AlphaEnd", 0.8f},            {"StarrySky.Stars.TwinkleSpeed", 1.0f},
        {"StarrySky.Stars.TwinkleAmbient", 0.5f}, {"StarrySky.Space.Roll", -0.19f},
        {"StarrySky.Space.Pitch", 0.46f},       {"StarrySky.Space.Yaw", -1.02f},
        {"StarrySky.Space.Scale", 1.0f},        {"StarrySky.Space.Offset", 0.0f},
        {"StarrySky.Space.Visible", 1.0f},      {"StarrySky.Stars.Visible", 1.0f},
        {"StarrySky.Space.SkipUnderGradient", 1.0f}, {"StarrySky.Space.HiddenBlocks", 2.0f},
        {"StarrySky.Gradient.UnblendedWhereOpaque", 1.0f},
    };
    for (const Default& d : defaults)
        tuning.DefineValue(d.strKey, d.fValue);

    tuning.Bind3(kEarth + "MinVisibleMagnitude", kEarth + "MinVisibleScale", kEarth + "MaxVisibleScale",
                 [this](float fMagnitude, float fMinScale, float fMaxScale) {
                     m_fMinVisibleMagnitude = fMagnitude;
                     // The maximum is settled first because the minimum is then held to it: a
                     // minimum of 3 with a maximum of 2 ends as 2 and 2. The size span in
                     // BuildStars therefore cannot turn negative.
                     m_fMaxVisibleScale = std::max(fMaxScale, 0.0f);
                     m_fMinVisibleScale = std::min(std::max(fMinScale, 0.0f), m_fMaxVisibleScale);
                     RebuildIfInitialised();
                 });
    tuning.Bind2(kEarth + "AlphaBegin", kEarth + "AlphaEnd", [this](float fBegin, float fEnd) {
        // The two ends are clamped but not ordered. BuildStars tests the begin first, so a begin
        // of 0.8 with an end of 0.2 becomes a hard step at 0.8, and its division is reached only
        // when the end is the larger.
        m_fAlphaBegin = std::min(std::max(fBegin, 0.0f), 1.0f);
        m_fAlphaEnd = std::min(std::max(fEnd, 0.0f), 1.0f);
        RebuildIfInitialised();
    });
    tuning.Bind1("StarrySky.Stars.TwinkleSpeed", [this](float fSpeed) { m_fTwinkleSpeed = fSpeed; });
    tuning.Bind1("StarrySky.Stars.TwinkleAmbient", [this](float fAmbient) {
        m_fTwinkleAmbient = fAmbient;
        BuildStars();
    });
    tuning.Bind5("StarrySky.Space.Roll", "StarrySky.Space.Pitch", "StarrySky.Space.Yaw", "StarrySky.Space.Scale",
                 "StarrySky.Space.Offset", [this](float fRoll, float fPitch, float fYaw, float, float) {
                     // D3DX takes yaw first, unlike the key order, with angles in radians; the
                     // resulting matrix applies roll, then pitch, then yaw.
                     D3DXMatrixRotationYawPitchRoll(&m_SpaceRotation, fYaw, fPitch, fRoll);
                 });
    tuning.DefineValue("StarrySky.ScalePowerFactor", 1.0f);
    tuning.Bind1("StarrySky.ScalePowerFactor", [this](float fFactor) {
        // The exponent on a star's relative brightness, 0 to 1, when its square is sized: at 0.5 a
        // factor of 1 keeps 0.5 and a factor of 2 gives 0.25. Sizes are baked into the vertices,
        // hence the rebuild.
        m_fScalePowerFactor = fFactor;
        BuildStars();
    });
    // Switches arrive as floats, and anything above 0.5 counts as on.
    tuning.Bind1("StarrySky.Space.Visible", [this](float fValue) { m_bSpaceVisible = fValue > 0.5f; });
    tuning.Bind1("StarrySky.Space.SkipUnderGradient",
                 [this](float fValue) { m_bSkipSpaceUnderGradient = fValue > 0.5f; });
    tuning.Bind1("StarrySky.Space.HiddenBlocks",
                 [this](float fValue) { m_nSpaceHiddenBlocks = std::max(1, static_cast<int>(fValue)); });
    tuning.Bind1("StarrySky.Gradient.UnblendedWhereOpaque",
                 [this](float fValue) { m_bGradientUnblendedWhereOpaque = fValue > 0.5f; });
    tuning.Bind1("StarrySky.Stars.Visible", [this](float fValue) { m_bStarsVisible = fValue > 0.5f; });
    tuning.Bind1("StarrySky.Stars.DrawNames", [this](float fValue) { m_bDrawNames = fValue > 0.5f; });
    tuning.DefineValue("StarrySky.MipMapLodBias", -0.5f);
    tuning.Bind1("StarrySky.MipMapLodBias", [this](float fBias) { m_fMipMapLodBias = fBias; });
}

void StarrySky::SetUpStarsEffect()
{
    // The sprite: missing or unreadable leaves the stars without a texture,
    // silently.
    Storage::IStorage* pStorage = Storage::GetMainStorage();
    if (Storage::IStorageFile* pFile = pStorage->OpenFile(kStarTextureName))
    {
        std::vector<uint8_t> data(pFile->GetSize());
        // A failed read empties the buffer, so D3DX is not handed unread bytes; the file is closed
        // on either path.
        if (!data.empty() && !pFile->Read(data.data(), (uint32_t)data.size()))
            data.clear();
        IDirect3DDevice9* pDevice = CDeviceStateCache::Instance()->GetDevice();
        IDirect3DTexture9* pTexture = nullptr;
        if (pDevice && !data.empty() &&
            SUCCEEDED(D3DXCreateTextureFromFileInMemory(pDevice, data.data(), (UINT)data.size(), &pTexture)))
        {
            // Counted in the total and the loaded-texture memory.
            CDeviceStateCache::Instance()->AddLoadedTextureMemory(GetTextureMemorySize(pTexture));
            m_pStarTexture = ComRef<IDirect3DTexture9>::Adopt(pTexture);
        }
        pStorage->CloseFile(pFile);
    }

    Effect* pEffect = EffectManager::GetInstance(pStorage)->FindEffect({"Diffuse"}, kStarsEffectName);
    // Without a technique the stars variable stays empty and DrawStars does nothing, but the space
    // objects can still be drawn.
    m_bHasTechnique = pEffect && !pEffect->m_Techniques.empty();
    if (!m_bHasTechnique)
        return;
    m_StarsTechnique = pEffect->m_Techniques[0];
    m_StarsTechnique.GetVariable("Diffuse").pVariable->SetTexture(m_pStarTexture.Get());
    m_pStarsVariable = m_StarsTechnique.GetVariable("StarsParams").pVariable;
}

// The order matters: InitSpace searches the stored scene, and BuildStars reads the stars that
// LoadCatalogue appends. A null scene still gets its star buffers; only the work on scene objects
// is skipped.
void StarrySky::Init(Scene* pScene)
{
    m_pScene = pScene;
    SetUpStarsEffect();
    LoadCatalogue();
    InitSpace();
    BuildStars();
    m_bInitialised = true;
    if (!pScene)
        return;
    for (CPlanet* pBody : m_Sun.GetBodies())
        if (m_pTuning)
            pBody->FindObject(*pScene, *m_pTuning);
    // The first body in the Sun object's list is the one treated as the Moon.
    if (GeomObject* pMoon = m_Sun.GetBodies().empty() ? nullptr : m_Sun.GetBodies()[0]->GetSceneObject())
        pMoon->SetVisible(true, true);
}

// Starts from an empty list, so a repeated call does not add an object twice. A name that is
// missing or belongs to another type of object is logged and passed over, and the remaining names
// are still tried.
void StarrySky::InitSpace()
{
    m_SpaceObjects.clear();
    if (!m_pScene)
        return;
    for (const char* pszName : kSpaceObjectNames)
    {
        Object* pObject = m_pScene->FindObject(pszName);
        if (!pObject || pObject->GetType() != Object::kGeomObject)
        {
            LogPrintf(&g_Log, "No space box object \"%s\" in the scene: that part of the star background is not drawn.\n", pszName);
            continue;
        }
        // Drawn opaque, white-lit, without fog or depth writes, by the sky
        // pass alone: hidden from the scene's own. Opaque means no blend at
        // all (a blend of one and zero gives the same pixels, but the
        // software renderer still reads back every pixel it covers).
        GeomObject* pSpace = static_cast<GeomObject*>(pObject);
        pSpace->m_bAlphaBlendOverride = true;
        pSpace->m_bAlphaBlend = false;
        pSpace->m_bAmbientOverride = true;
        pSpace->m_dwAmbient = 0xFFFFFFFF;
        pSpace->m_bFogOverride = true;
        pSpace->m_bFog = false;
        pSpace->m_dwZWrite = FALSE;
        if (!pSpace->GetMeshes().empty())
            pSpace->GetMeshes()[0]->m_bCullTest = false;
        pSpace->SetVisible(false, true);
        m_SpaceObjects.push_back(pSpace);
    }
}

void StarrySky::Update(double dFrameTime)
{
    // The Sun object turns the Moon with the same matrix, for the same day.
    const double dJulianDay = SkyClock::Instance().GetJulianDay();
    const D3DXMATRIX toWorld = SkyToWorld(dJulianDay);
    D3DXMATRIX translation;
    D3DXVECTOR3 vCamera(0.0f, 0.0f, 0.0f);
    if (m_pScene && m_pScene->GetCurrentCamera())
        vCamera = *m_pScene->GetCurrentCamera()->GetPosition();
    D3DXMatrixTranslation(&translation, vCamera.x, vCamera.y, vCamera.z);
    // D3DX multiplies row vectors, so the left factor acts first: the stars are turned, then moved
    // to the camera. Following the camera keeps them at a constant distance however far it
    // travels. Without a camera the field sits at the origin.
    D3DXMatrixMultiply(&m_StarFieldMatrix, &toWorld, &translation);

    for (GeomObject* pObject : m_SpaceObjects)
    {
        D3DXMATRIX scaling, rotated;
        D3DXMatrixScaling(&scaling, 10000.0f, 10000.0f, 10000.0f);
        // The box gets its own rotation, then its size, then the stars' turn and the camera's
        // position. The translation comes last, so the factor of 10000 does not scale it.
        D3DXMatrixMultiply(&rotated, &m_SpaceRotation, &scaling);
        D3DXMatrixMultiply(&pObject->m_LocalMatrix, &rotated, &m_StarFieldMatrix);
        pObject->ResetUpdated();
    }

    TwinklePhaseA() += (float)dFrameTime * m_fTwinkleSpeed;
    // Phase B gains a random one to two times what A gains, so the two drift apart unevenly: for a
    // frame time of 0.016 at speed 1, A grows by 0.016 and B by 0.016 to 0.032.
    TwinklePhaseB() += (RandomUnit() + 1.0f) * (float)dFrameTime * m_fTwinkleSpeed;
    if (m_pStarsVariable)
        m_pStarsVariable->SetVector(D3DXVECTOR4(m_fTwinkleAmbient, TwinklePhaseA(), TwinklePhaseB(), 1.0f));

    m_Sun.UpdateAt(dJulianDay);
}

void StarrySky::Render(const std::vector<RECT>* pSpaceAreas)
{
    Update(m_LocalTimer.GetFrameTime());
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    DWORD dwBias;
    // Direct3D expects the float's bit pattern in a DWORD, so the bits are copied, not converted:
    // -0.5 goes in as 0xBF000000, where a cast would lose the fraction.
    memcpy(&dwBias, &m_fMipMapLodBias, sizeof(dwBias));
    for (DWORD nSampler = 0; nSampler < 4; ++nSampler)
        pCache->SetSamplerState(nSampler, D3DSAMP_MIPMAPLODBIAS, dwBias);
    if (m_bSpaceVisible)
    {
        if (pSpaceAreas)
            DrawSpaceIn(*pSpaceAreas);
        else
            DrawSpace();
    }
    // The count also guards the buffers: BuildStars returns before creating any when no star
    // qualifies, and DrawStars uses both pointers without testing them.
    if (m_bStarsVisible && m_nStarCount != 0)
        DrawStars();
    pCache->PopStates();
}

void StarrySky::DrawSpace()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    for (GeomObject* pObject : m_SpaceObjects)
        for (unsigned nPart = 0; nPart < pObject->GetPartCount(); ++nPart)
        {
            // The objects stay hidden outside this call so that the scene's own pass leaves them
            // out; each is shown only while one of its parts renders.
            pObject->SetVisible(true, true);
            pObject->Render(pCache->GetDevice(), nPart);
            pObject->SetVisible(false, true);
        }
}

void StarrySky::DrawSpaceIn(const std::vector<RECT>& areas)
{
    DrawInAreas(CDeviceStateCache::Instance()->GetDevice(), areas, [this] { DrawSpace(); });
}

void StarrySky::DrawStars()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    if (!pDevice || !m_bHasTechnique || m_StarsTechnique.GetPasses().empty())
        return;
    pCache->SetTransform(D3DTS_WORLD, &m_StarFieldMatrix);
    // The frame matrix the effect reads, as a material writes it: world x
    // view x projection, transposed for the shader.
    D3DXMATRIX worldView, worldViewProjection, transposed;
    D3DXMatrixMultiply(&worldView, &m_StarFieldMatrix, &pCache->GetTransform(D3DTS_VIEW));
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &pCache->GetTransform(D3DTS_PROJECTION));
    // Only this copy is transposed; the patch test below needs the product as it was.
    D3DXMatrixTranspose(&transposed, &worldViewProjection);
    m_StarsTechnique.GetVariable("WorldViewProjectionMatrix").pVariable->SetMatrix(transposed);
    // A pass without shaders draws the vertices as they are stored; a
    // shader pass sets its own shader and declaration over these.
    pDevice->SetVertexShader(nullptr);
    pDevice->SetFVF(kStarVertexFvf);
    m_StarsTechnique.GetPasses()[0].Apply();

    m_pIndexBuffer->Update();
    m_pVertexBuffer->Update();
    if (!m_pIndexBuffer->GetBuffer() || !m_pVertexBuffer->GetBuffer())
        return;
    pDevice->SetIndices(m_pIndexBuffer->GetBuffer());
    pDevice->SetStreamSource(0, m_pVertexBuffer->GetBuffer(), m_pVertexBuffer->GetOffset(), sizeof(StarVertex));
    // The view's six planes in the star field's own space, and the runs of
    // patches whose spheres reach inside all of them, one draw a run.
    D3DXPLANE planes[6];
    ViewPlanes(worldViewProjection, planes);
    auto inView = [&planes](const StarPatch& patch) {
        for (const D3DXPLANE& p : planes)
            if (PlaneValue(p, patch.vCentre) < -patch.fRadius)
                return false;
        return true;
    };
    // The buffer's offset is in bytes and an index takes four, so an offset of 240 means index 60.
    const UINT nFirstIndex = m_pIndexBuffer->GetOffset() / 4;
    size_t i = 0;
    while (i < m_Patches.size())
    {
        if (!inView(m_Patches[i]))
        {
            ++i;
            continue;
        }
        const uint32_t nFirst = m_Patches[i].nFirst;
        uint32_t nCount = 0;
        // Patches follow one another in the index buffer without gaps, so neighbours in view join
        // into one draw. The first patch has already passed the test, so this loop moves on by at
        // least one.
        for (; i < m_Patches.size() && inView(m_Patches[i]); ++i)
            nCount += m_Patches[i].nCount;
        // A star has 6 indices and 2 triangles: a run from star 10 with 15 stars starts 60 indices
        // in and draws 30 triangles. The indices count from the buffer's first star, so the base
        // vertex is 0 and the full vertex range is named.
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_nVertexCount, nFirstIndex + 6 * nFirst, 2 * nCount);
    }
}
