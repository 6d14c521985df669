// A scene geometry object seen as a glow source: the glow draws it into its
// own target and measures its screen rectangle through the scene's current
// camera. Geometry children get adapters of their own, made on first use.
#pragma once

#include <memory>
#include <vector>

#include "Graphics/GlowSource.h"

class GeomObject;
class Scene;

class GeomObjectGlowSource : public GlowSource
{
public:
    // Neither is owned; the scene gives the camera of each frame.
    GeomObjectGlowSource(GeomObject* pObject, Scene* pScene);
    ~GeomObjectGlowSource() override;

    bool IsVisible() const override;
    void SetVisibleFlag(bool bVisible) override;
    void SetVisible(bool bVisible, bool bRecursive) override;
    int GetChildCount() const override;
    GlowSource* GetGeomChild(int nIndex) override;
    int GetPartCount() const override;
    void Render(IDirect3DDevice9* pDevice, int nPart) override;
    void ProjectToScreen(float& fMinX, float& fMinY, float& fMaxX, float& fMaxY) override;

    GeomObject* GetObject() const { return m_pObject; }

private:
    GeomObject* m_pObject;
    Scene* m_pScene;
    std::vector<std::unique_ptr<GeomObjectGlowSource>> m_Children;
};
