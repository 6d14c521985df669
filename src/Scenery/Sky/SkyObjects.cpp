// Showing, hiding and drawing the objects of the sky passes.
#include "Scenery/Sky/SkyObjects.h"

#include "Graphics/DeviceStateCache.h"
#include "Scene/GeomObject.h"

// Shows, hides and draws scene objects part by part. DrawHiddenObject wraps DrawObjectParts in a
// show and a hide, and DrawInAreas can repeat such a draw for each scissor rectangle. A null
// object is simply skipped.
void SetObjectTreeVisible(Object* pObject, bool bVisible)
{
    if (!pObject)
        return;
    if (pObject->GetType() == Object::kGeomObject)
    {
        static_cast<GeomObject*>(pObject)->SetVisible(bVisible, true);
        return;
    }
    for (Object* pChild : pObject->GetChildren())
        if (pChild->GetType() == Object::kGeomObject)
            static_cast<GeomObject*>(pChild)->SetVisible(bVisible, true);
}

void DrawObjectParts(IDirect3DDevice9* pDevice, GeomObject* pObject)
{
    if (!pObject)
        return;
    const unsigned nParts = pObject->GetPartCount();
    for (unsigned nPart = 0; nPart < nParts; ++nPart)
        pObject->Render(pDevice, nPart);
}

void DrawHiddenObject(IDirect3DDevice9* pDevice, GeomObject* pObject)
{
    if (!pObject)
        return;
    pObject->SetVisible(true, true);
    DrawObjectParts(pDevice, pObject);
    // The object ends up hidden even if it was visible before the call.
    pObject->SetVisible(false, true);
}

void DrawInAreas(IDirect3DDevice9* pDevice, const std::vector<RECT>& areas, const std::function<void()>& draw)
{
    RECT saved = {};
    // The old rectangle is read before anything is pushed, so a failure leaves nothing to undo.
    if (areas.empty() || !pDevice || FAILED(pDevice->GetScissorRect(&saved)))
        return;
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    pCache->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    pCache->BeginDeferredRestores();
    for (const RECT& area : areas)
    {
        pDevice->SetScissorRect(&area);
        draw();
    }
    // Closed before PopStates, the reverse of the opening order.
    pCache->EndDeferredRestores();
    pCache->PopStates();
    pDevice->SetScissorRect(&saved);
}
