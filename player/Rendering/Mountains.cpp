// The background mountains: taken out of the main scene's drawing at load
// and drawn in a pass of their own, between their own fog and the scene's.
// Once out of the scene's name map the scene no longer deletes them: the
// application owns them from then on.
#include "VellumarApp.h"

#include <regex>

#include "Graphics/DeviceStateCache.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Utils/Log.h"

void CVellumarApp::InitBackgrounds()
{
    DeleteMountains();
    if (m_pMainScene == nullptr)
        return;
    const std::regex mountainName("Mountain.*");
    for (const auto& entry : m_pMainScene->GetObjectNameMap())
    {
        Object* pObject = entry.second;
        if (pObject->GetType() == Object::kGeomObject && std::regex_match(entry.first, mountainName))
            m_Mountains.push_back(static_cast<GeomObject*>(pObject));
    }
    // A pack without them still runs; the log says what it lacks.
    if (m_Mountains.empty())
        LogPrintf(&g_Log, "No object \"Mountain*\" in the scene: no background mountains\n");
    // After the walk: removing changes the map being walked.
    for (GeomObject* pMountain : m_Mountains)
        m_pMainScene->RemoveObject(pMountain);
}

namespace
{
// Opaque, as the scene's opaque parts are drawn: neither blended nor
// alpha-tested by what the frame before left set (their pictures cover
// what they draw, so only the cost changes).
void SetOpaque(CDeviceStateCache* pCache)
{
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}
} // namespace

void CVellumarApp::DrawMountains(bool bOpaque)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    if (bOpaque)
        SetOpaque(pCache);
    // The ranges' passes set much the same states: restored values wait for
    // the next draw (Mesh::Draw flushes them), as in the scene's own passes.
    pCache->BeginDeferredRestores();
    size_t nIndex = 0;
    for (GeomObject* pMountain : m_Mountains)
    {
        for (unsigned nPart = 0; nPart < pMountain->GetPartCount(); ++nPart, ++nIndex)
            if (nIndex >= m_MountainsDrawnSolid.size() || !m_MountainsDrawnSolid[nIndex])
                pMountain->Render(m_pd3dDevice, nPart);
    }
    pCache->EndDeferredRestores();
    m_MountainsDrawnSolid.clear();
    pCache->PopStates();
}

int CVellumarApp::DrawMountainsSolid()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    SetOpaque(pCache);
    // The landscape went first; where a mountain's foot meets the ground at
    // the same depth, the ground must keep the pixel, as it did when it was
    // drawn over the mountains.
    pCache->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    m_MountainsDrawnSolid.clear();
    // Each range's first pass is weighed (set, read, popped) before it is
    // drawn: without the wait every state of it went to the device four
    // times a range, set and restored for the weighing and again for the draw.
    pCache->BeginDeferredRestores();
    int nDrawn = 0;
    for (GeomObject* pMountain : m_Mountains)
    {
        for (unsigned nPart = 0; nPart < pMountain->GetPartCount(); ++nPart)
        {
            const bool bDrawn = pMountain->RenderSolid(m_pd3dDevice, nPart);
            m_MountainsDrawnSolid.push_back(bDrawn ? 1 : 0);
            nDrawn += bDrawn ? 1 : 0;
        }
    }
    pCache->EndDeferredRestores();
    pCache->PopStates();
    return nDrawn;
}

void CVellumarApp::DeleteMountains()
{
    for (GeomObject* pMountain : m_Mountains)
    {
        // Out of the tree first: the root's children are not owned, and a
        // frame drawn after this must not reach a deleted object.
        if (Object* pParent = pMountain->GetParent())
            pParent->RemoveChild(pMountain);
        delete pMountain;
    }
    m_Mountains.clear();
}
