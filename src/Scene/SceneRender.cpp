// One frame of a scene: the tree, the camera, the occluder volumes and the
// device lights brought up to date, then the render queue sorted and drawn.
#include "Scene/Scene.h"

#include <algorithm>

#include "Graphics/DeviceStateCache.h"
#include "Scene/Camera.h"
#include "Scene/GeomObject.h"
#include "Scene/LightSet.h"
#include "Scene/OccluderSet.h"
#include "Scene/RenderQueueObject.h"

bool CompareRenderQueueParts(const RenderQueueObjectPart* a, const RenderQueueObjectPart* b)
{
    if (a->m_nGroupKey != b->m_nGroupKey)
        return a->m_nGroupKey < b->m_nGroupKey;
    if (a->m_nBatchKey != b->m_nBatchKey)
        return a->m_nBatchKey < b->m_nBatchKey;
    // A comparison with a NaN is false either way round, so a NaN key never
    // comes first; std::sort needs a strict weak order, which NaN keys break,
    // and the keys computed here are never NaN.
    return a->m_fDistanceKey < b->m_fDistanceKey;
}

void Scene::PrepareFrame()
{
    if (m_pCurrentCamera)
    {
        g_pBillboardCamera = m_pCurrentCamera;
        g_pProjectionCamera = m_pCurrentCamera;
        g_pEnvironmentCamera = m_pCurrentCamera;
    }
    m_pRootObject->UpdateTree();
    if (m_pCurrentCamera)
        m_pCurrentCamera->Activate(m_pDevice);
    m_pOccluderSet->Update(m_pCurrentCamera);
    for (RenderQueueObjectPart* pPart : m_RenderQueue)
        pPart->ComputeSortKeys();
}

int Scene::RenderSolid()
{
    PrepareFrame();
    m_pLightSet->Update();
    // The main pass's order, so that surfaces tied in depth keep their
    // winner.
    std::sort(m_RenderQueue.begin(), m_RenderQueue.end(), CompareRenderQueueParts);
    m_nSolidPass = m_nSolidPass + 1 == 0 ? 1 : m_nSolidPass + 1;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->BeginDeferredRestores();
    int nDrawn = 0;
    for (RenderQueueObjectPart* pPart : m_RenderQueue)
        if (pPart->DrawSolid())
        {
            pPart->m_nSolidPass = m_nSolidPass;
            ++nDrawn;
        }
    pCache->EndDeferredRestores();
    m_bSolidPassPending = true;
    return nDrawn;
}

void Scene::Render()
{
    PrepareFrame();
    m_pLightSet->Update();
    // The queue keeps its order into the next frame, so this mostly meets an
    // already sorted list.
    std::sort(m_RenderQueue.begin(), m_RenderQueue.end(), CompareRenderQueueParts);
    // Every part pushes, sets much the states the one before it set, and
    // pops: restored values wait for the next draw (Mesh::Draw flushes them
    // right before it), so only the states that differ reach the device.
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->BeginDeferredRestores();
    for (RenderQueueObjectPart* pPart : m_RenderQueue)
        if (!m_bSolidPassPending || pPart->m_nSolidPass != m_nSolidPass)
            pPart->Draw();
    pCache->EndDeferredRestores();
    m_bSolidPassPending = false;
}
