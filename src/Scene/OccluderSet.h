// A scene's occluders: invisible quads (geometry objects whose name holds
// "Occluder") that hide what lies completely behind them. Every frame the
// quads that reach into the camera frustum become occluder volumes: the
// quad's plane and four planes through the camera position and its edges.
#pragma once

#include <vector>

#include <d3dx9math.h>

#include "Scene/OccluderQuad.h"

class Camera;
class GeomObject;

class OccluderSet
{
public:
    OccluderSet();

    // A quad from the bounding box of the object's first mesh; an object
    // without meshes adds nothing.
    void AddOccluder(GeomObject* pObject);
    // Rebuilds the volumes for the camera, after its activation. Without a
    // camera there is nothing to hide from: no volumes.
    void Update(Camera* pCamera);

    bool IsActive() const { return m_bActive; }
    const std::vector<OccluderQuad>& GetQuads() const { return m_Quads; }
    const std::vector<OccluderQuad>& GetVolumes() const { return m_Volumes; }

private:
    std::vector<OccluderQuad> m_Quads;
    std::vector<OccluderQuad> m_Volumes;
    bool m_bActive;
    const D3DXPLANE* m_pFrustumPlanes;
    D3DXVECTOR3 m_vCameraPosition;
    Camera* m_pCamera; // not owned
};
