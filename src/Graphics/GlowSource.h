// What the glow post effect needs of a scene object that it makes glow: its
// visible flag, its geometry children, its parts and its screen extent. The
// scene's geometry objects provide it; the glow reaches nothing else of the
// scene, so it can be built and tested without one.
#pragma once

#include <d3d9.h>

class GlowSource
{
public:
    virtual ~GlowSource() = default;

    // The object's own visible flag.
    virtual bool IsVisible() const = 0;
    // A plain write of the flag: no children, no notification.
    virtual void SetVisibleFlag(bool bVisible) = 0;
    // Sets the flag; with bRecursive also that of every geometry child,
    // recursively (other children are skipped).
    virtual void SetVisible(bool bVisible, bool bRecursive) = 0;

    virtual int GetChildCount() const = 0;
    // Child i when it is a geometry object, else none.
    virtual GlowSource* GetGeomChild(int nIndex) = 0;

    virtual int GetPartCount() const = 0;
    // Draws one part with the WORLD transform of the object.
    virtual void Render(IDirect3DDevice9* pDevice, int nPart) = 0;

    // The extent of the object's bounding box on screen, in pixels of the
    // current viewport, seen through the scene's current camera. Minima
    // start at the largest float and maxima at the smallest positive normal
    // float; both stay so when nothing of the box is in view.
    virtual void ProjectToScreen(float& fMinX, float& fMinY, float& fMaxX, float& fMaxY) = 0;
};
