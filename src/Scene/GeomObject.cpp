// Construction from a pack, the parts, and the draw of one mesh with the
// object's transform, render-state overrides and light exclusions.
#include "Scene/GeomObject.h"

#include <cfloat>

#include "Effects/Material.h"
#include "Effects/MaterialEffectBinding.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/GeomObjectPart.h"
#include "Scene/GeometryHelpers.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"

GeomObject::GeomObject(const std::string& strName) : Object(strName)
{
    InitFields();
    ComputeLocalBox();
}

GeomObject::GeomObject(const ScenePack::GeomObject& message, Scene* pScene) : Object(message.object())
{
    InitFields();
    if (message.meshframe_size() > 0)
    {
        // Only the first frame's meshes are built; an object with more frames
        // keeps its meshes in their pack order.
        const bool bSingleFrame = message.meshframe_size() == 1;
        const ScenePack::MeshFrame& frame = message.meshframe(0);
        for (int i = 0; i < frame.mesh_size(); ++i)
        {
            std::string strProblem;
            if (!Mesh::CheckMessage(frame.mesh(i), &strProblem))
            {
                LogPrintf(&g_Log, "ERROR: object %s, mesh %d left out: %s\n", m_strName.c_str(), i,
                          strProblem.c_str());
                continue;
            }
            // The index is the mesh's place among those kept, not its pack index: if mesh 1 of 3
            // is left out, pack mesh 2 gets index 1.
            AddMesh(new Mesh(frame.mesh(i), pScene, this, static_cast<unsigned>(m_Meshes.size()), bSingleFrame));
        }
    }
    // AddMesh already updates the box for each mesh; this call serves an object that ends up with
    // none.
    ComputeLocalBox();
}

GeomObject::~GeomObject()
{
    // Gives back the reference AddMesh took for each mesh.
    for (Mesh* pMesh : m_Meshes)
        RefCounterRelease(pMesh);
    m_Parts.clear();
}

void GeomObject::InitFields()
{
    m_bHasExcludedLights = false;
    m_bVisible = true;
    m_bAmbientOverride = false;
    m_dwAmbient = 0;
    m_bSrcBlendOverride = false;
    m_dwSrcBlend = 0;
    m_bDestBlendOverride = false;
    m_dwDestBlend = 0;
    m_bAlphaBlendOverride = false;
    m_bAlphaBlend = false;
    m_bFogOverride = false;
    m_bFog = true;
    m_dwZWrite = 1;
    m_bZTest = true;
    m_bOccludable = true;
}

void GeomObject::ComputeLocalBox()
{
    // The inverted start lets the first mesh set both corners. Without meshes the box stays
    // inverted, with its minimum above its maximum.
    m_vLocalBoxMin = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    m_vLocalBoxMax = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (const Mesh* pMesh : m_Meshes)
    {
        D3DXVECTOR3 lo, hi;
        pMesh->GetBoundsMin(&lo, identity);
        pMesh->GetBoundsMax(&hi, identity);
        D3DXVec3Minimize(&m_vLocalBoxMin, &m_vLocalBoxMin, &lo);
        D3DXVec3Maximize(&m_vLocalBoxMax, &m_vLocalBoxMax, &hi);
    }
}

void GeomObject::AddMesh(Mesh* pMesh)
{
    RefCounterAcquire(pMesh);
    // A mesh that already has an owner keeps it and its index. The index set here is the position
    // the mesh is about to take, so this must come before the push_back.
    if (!pMesh->GetOwner())
        pMesh->SetOwner(this, static_cast<unsigned>(m_Meshes.size()));
    m_Meshes.push_back(pMesh);
    ComputeLocalBox();
}

RenderQueueObjectPart* GeomObject::GetPart(unsigned nIndex)
{
    // Parts are made on demand, filling every index up to the one asked for; the index is not
    // checked against the meshes here, but Render does so. Each part is allocated on its own, so
    // pointers returned earlier stay valid when the vector grows.
    while (m_Parts.size() <= nIndex)
        m_Parts.push_back(std::make_shared<GeomObjectPart>(this, static_cast<unsigned>(m_Parts.size())));
    return m_Parts[nIndex].get();
}

bool GeomObject::HasFlaggedMaterial() const
{
    if (m_Meshes.empty())
        return false;
    // The first mesh alone decides for the whole object.
    const Material* pMaterial = m_Meshes[0]->GetMaterial();
    return pMaterial && (pMaterial->IsMapPresent(kSlotDiffuseAlpha) || pMaterial->IsMapPresent(kSlotAlpha));
}

unsigned GeomObject::GetVertexCount() const
{
    unsigned nCount = 0;
    for (const Mesh* pMesh : m_Meshes)
        nCount += static_cast<WORD>(pMesh->GetVertexCount());
    return nCount;
}

unsigned GeomObject::GetFaceCount() const
{
    unsigned nCount = 0;
    for (const Mesh* pMesh : m_Meshes)
        nCount += pMesh->GetTriangleCount();
    return nCount;
}

void GeomObject::SetVisible(bool bVisible, bool bRecursive)
{
    m_bVisible = bVisible;
    if (!bRecursive)
        return;
    // The recursion goes through geometry objects only; a child of another type ends it, so
    // geometry below such a child keeps its visibility.
    for (Object* pChild : m_Children)
        if (pChild->GetType() == kGeomObject)
            static_cast<GeomObject*>(pChild)->SetVisible(bVisible, true);
}

void GeomObject::Render(IDirect3DDevice9* pDevice, unsigned nPart)
{
    if (m_Meshes.empty() || !m_bVisible || nPart >= m_Meshes.size())
        return;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetTransform(D3DTS_WORLD, &m_WorldMatrix);
    Mesh* pMesh = m_Meshes[nPart];
    // These tests come before PushStates, so their early returns leave the state stack balanced.
    // The view test goes first and spares meshes out of view the occlusion test.
    if (pMesh->m_bCullTest)
    {
        if (!pMesh->IsVisible(true))
            return;
        pMesh->TestOcclusion(pCache->GetDevice());
        if (pMesh->m_bOccluded)
            return;
    }
    // The overrides and light switches hold for this one draw. PopStates ends the overrides, while
    // the lights are restored separately from the list that SwitchOffLights filled.
    pCache->PushStates();
    ApplyRenderStates(pCache);
    std::vector<Light*> switchedOff;
    SwitchOffLights(&switchedOff);
    pMesh->Draw(pDevice);
    SwitchOnLights(switchedOff);
    pCache->PopStates();
}

void GeomObject::SwitchOnLights(const std::vector<Light*>& switchedOff)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pCacheDevice = pCache->GetDevice();
    for (Light* pLight : switchedOff)
    {
        const int nSlot = pLight->m_nDeviceLightIndex;
        if (!pLight->m_bEnabled || nSlot < 0 || nSlot >= CDeviceStateCache::kLightSlots)
            continue;
        // A light can be in the list twice, once as excluded and once as out of range. The flag
        // makes the second entry do nothing, so the count of enabled lights rises only once.
        if (!pCache->m_Lights[nSlot].bEnabled && pCacheDevice && SUCCEEDED(pCacheDevice->LightEnable(nSlot, TRUE)))
        {
            pCache->m_Lights[nSlot].bEnabled = 1;
            ++pCache->m_nEnabledLights;
        }
    }
}

bool GeomObject::RenderSolid(IDirect3DDevice9* pDevice, unsigned nPart)
{
    // A billboard stays with the scene's own pass, where it turns to the
    // camera.
    if (m_Meshes.empty() || !m_bVisible || nPart >= m_Meshes.size() || m_bBillboard || !m_dwZWrite)
        return false;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetTransform(D3DTS_WORLD, &m_WorldMatrix);
    Mesh* pMesh = m_Meshes[nPart];
    // The same tests as Render: a mesh it leaves out is not drawn.
    if (pMesh->m_bCullTest)
    {
        if (!pMesh->IsVisible(true))
            return false;
        pMesh->TestOcclusion(pCache->GetDevice());
        if (pMesh->m_bOccluded)
            return false;
    }
    pCache->PushStates();
    ApplyRenderStates(pCache);
    std::vector<Light*> switchedOff;
    SwitchOffLights(&switchedOff);
    const bool bDrawn = pMesh->DrawSolid(pDevice);
    SwitchOnLights(switchedOff);
    pCache->PopStates();
    return bDrawn;
}

void GeomObject::ApplyRenderStates(CDeviceStateCache* pCache)
{
    // Depth writing is set for each draw, while the other states change only when the object asks
    // and otherwise keep their current values. Call this between PushStates and PopStates, or the
    // changes leak into later draws.
    pCache->SetRenderState(D3DRS_ZWRITEENABLE, m_dwZWrite);
    if (!m_bZTest)
        pCache->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    if (m_bAmbientOverride)
        pCache->SetRenderState(D3DRS_AMBIENT, m_dwAmbient);
    if (m_bSrcBlendOverride)
        pCache->SetRenderState(D3DRS_SRCBLEND, m_dwSrcBlend);
    if (m_bDestBlendOverride)
        pCache->SetRenderState(D3DRS_DESTBLEND, m_dwDestBlend);
    if (m_bFogOverride)
        pCache->SetRenderState(D3DRS_FOGENABLE, m_bFog ? 1 : 0);
    if (m_bAlphaBlendOverride)
        pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, m_bAlphaBlend ? 1 : 0);
}

void GeomObject::SwitchOffLights(std::vector<Light*>* pSwitchedOff)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    auto switchOff = [&](Light* pLight) {
        const int nSlot = pLight->m_nDeviceLightIndex;
        // The slot range is checked before the cache's table is indexed. Flag and count change
        // only after the device call succeeds, so they keep matching the device.
        if (nSlot >= 0 && nSlot < CDeviceStateCache::kLightSlots && pCache->m_Lights[nSlot].bEnabled && pDevice
            && SUCCEEDED(pDevice->LightEnable(nSlot, FALSE)))
        {
            pCache->m_Lights[nSlot].bEnabled = 0;
            --pCache->m_nEnabledLights;
        }
        pSwitchedOff->push_back(pLight);
    };

    if (m_bHasExcludedLights)
        for (Light* pLight : m_ExcludedLights)
            if (pLight->m_bEnabled)
                switchOff(pLight);

    // Only materials that draw light by light can leave out the lights whose
    // range misses the object; one that draws all lights at once needs them all.
    bool bBlocked = false;
    // One mesh whose material is not per-light blocks the range test for the whole object,
    // whichever part is being drawn. Meshes without a material do not block it, and the exclusions
    // above apply either way.
    for (const Mesh* pMesh : m_Meshes)
        if (pMesh->GetMaterial() && !pMesh->GetMaterial()->GetBinding().IsPerLight())
            bBlocked = true;
    if (bBlocked || !pCache->m_pCurrentLightSet)
        return;
    // The sphere of the light's range is tested against the box of the whole object, not of the
    // part being drawn, so a light that reaches any part's bounds stays on for all of them.
    for (Light* pLight : pCache->m_pCurrentLightSet->GetLights())
        if (pLight->m_bEnabled
            && !SphereTouchesTransformedBox(m_vLocalBoxMin, m_vLocalBoxMax, pLight->m_fRange, m_WorldMatrix,
                                            *pLight->GetPosition()))
            switchOff(pLight);
}
