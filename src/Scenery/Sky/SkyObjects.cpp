// Showing, hiding and drawing the objects of the sky passes.
#include "Scenery/Sky/SkyObjects.h"

#include "Scene/GeomObject.h"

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
    pObject->SetVisible(false, true);
}
