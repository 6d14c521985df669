// A geometry object as a glow source.
#include "Scenery/Sky/GeomObjectGlowSource.h"

#include "Scene/GeomObject.h"
#include "Scene/Scene.h"

// Passes the glow's questions and draws on to one scene object, and builds a matching tree of
// adapters as the glow walks down through the children. The object pointer is used unchecked, so
// it must be valid and outlive the adapter; the scene may be null.
GeomObjectGlowSource::GeomObjectGlowSource(GeomObject* pObject, Scene* pScene) : m_pObject(pObject), m_pScene(pScene)
{
}

GeomObjectGlowSource::~GeomObjectGlowSource() = default;

bool GeomObjectGlowSource::IsVisible() const
{
    return m_pObject->IsVisible();
}

void GeomObjectGlowSource::SetVisibleFlag(bool bVisible)
{
    m_pObject->m_bVisible = bVisible;
}

void GeomObjectGlowSource::SetVisible(bool bVisible, bool bRecursive)
{
    m_pObject->SetVisible(bVisible, bRecursive);
}

int GeomObjectGlowSource::GetChildCount() const
{
    // Counts children of every type, so GetGeomChild can return null for an index below this
    // count.
    return static_cast<int>(m_pObject->GetChildren().size());
}

GlowSource* GeomObjectGlowSource::GetGeomChild(int nIndex)
{
    const std::vector<Object*>& children = m_pObject->GetChildren();
    if (nIndex < 0 || nIndex >= static_cast<int>(children.size()) ||
        children[nIndex]->GetType() != Object::kGeomObject)
        return nullptr;
    // Slots match the object's child indices; shrinking destroys the adapters past the new end.
    if (m_Children.size() != children.size())
        m_Children.resize(children.size());
    GeomObject* pChild = static_cast<GeomObject*>(children[nIndex]);
    // A different child in this slot gets a new adapter, which ends pointers returned earlier for
    // it.
    if (!m_Children[nIndex] || m_Children[nIndex]->GetObject() != pChild)
        m_Children[nIndex].reset(new GeomObjectGlowSource(pChild, m_pScene));
    return m_Children[nIndex].get();
}

int GeomObjectGlowSource::GetPartCount() const
{
    return static_cast<int>(m_pObject->GetPartCount());
}

void GeomObjectGlowSource::Render(IDirect3DDevice9* pDevice, int nPart)
{
    // Unchecked, -1 would become part 4294967295 in the cast.
    if (nPart >= 0)
        m_pObject->Render(pDevice, static_cast<unsigned>(nPart));
}

void GeomObjectGlowSource::ProjectToScreen(float& fMinX, float& fMinY, float& fMaxX, float& fMaxY)
{
    m_pObject->ProjectToScreen(m_pScene ? m_pScene->GetCurrentCamera() : nullptr, fMinX, fMinY, fMaxX, fMaxY);
}
