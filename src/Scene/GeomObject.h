// A scene object that carries meshes and can be drawn: each mesh is one
// render-queue part. Around the draw of one mesh it sets its world
// transform and its own render-state overrides, and switches off the device
// lights that must not reach it (lights that exclude it by name and, when
// every material draws light by light, lights whose range misses its box).
// It also answers geometric questions: its world box, the nearest ray hit,
// the screen rectangle its box covers.
//
// Files of the class:
//   GeomObject.cpp         construction from a pack, the draw, overrides and lights
//   GeomObjectQueries.cpp  bounds, ray hits, the screen rectangle, the pick test
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Scene/Object.h"
#include "Scene/ObjectInformation.h"
#include "Scene/RenderQueueObject.h"

namespace ScenePack
{
class GeomObject;
}

class Camera;
class CDeviceStateCache;
class GeomObjectPart;
class Light;
class Mesh;
class Scene;

class GeomObject : public Object, public CObjectInformation, public RenderQueueObject
{
public:
    // Meshes from the first mesh frame; a mesh whose data does not hold
    // together is left out with a log line that names the object.
    GeomObject(const ScenePack::GeomObject& message, Scene* pScene);
    // Without meshes (the scene's root); its local box is the empty one.
    explicit GeomObject(const std::string& strName);
    // Lets go of its meshes and parts.
    ~GeomObject() override;

    // Object
    int GetType() const override { return kGeomObject; }
    bool HasFlaggedMaterial() const override;
    void PrepareFrame() override {}
    bool IsVisible() const override { return m_bVisible; }
    const D3DXVECTOR3* GetPosition() const override { return Object::GetPosition(); }
    void ResetUpdated() override { Object::ResetUpdated(); }

    // CObjectInformation
    const std::string& GetName() const override { return m_strName; }
    unsigned GetVertexCount() const override;
    unsigned GetFaceCount() const override;
    bool HitTest(unsigned x, unsigned y, float* pfDistance) override;

    // RenderQueueObject: one part per mesh, made on first request.
    unsigned GetPartCount() override { return static_cast<unsigned>(m_Meshes.size()); }
    RenderQueueObjectPart* GetPart(unsigned nIndex) override;

    // Draws mesh number nPart with the object's transform, overrides and lights.
    void Render(IDirect3DDevice9* pDevice, unsigned nPart);
    // Render, for a mesh that covers what it draws (see Mesh::DrawSolid);
    // false when it draws nothing: hidden, culled, a billboard, no depth
    // write, or a mesh that does not cover what it draws.
    bool RenderSolid(IDirect3DDevice9* pDevice, unsigned nPart);

    // Recursion reaches geometry children only (and nothing below others).
    void SetVisible(bool bVisible, bool bRecursive);
    // World-space box of the meshes (and, recursive, geometry children).
    void GetBoundingBoxMin(float out[3], bool bRecursive) const;
    void GetBoundingBoxMax(float out[3], bool bRecursive) const;
    // The hit nearest to the origin over all meshes; hit unchanged on a miss.
    // Hits behind the origin count unless bInFrontOnly (a ray cast down onto
    // the ground from a point under a roof wants the ground, not the roof).
    bool IntersectRay(float hit[3], const float origin[3], const float direction[3],
                      bool bInFrontOnly = false) const;
    // The screen rectangle of the object's world box for the camera (no far
    // plane); minimum above maximum when nothing of it is on screen.
    void ProjectToScreen(Camera* pCamera, float& fMinX, float& fMinY, float& fMaxX, float& fMaxY) const;

    // Takes a reference to the mesh (for objects built in code).
    void AddMesh(Mesh* pMesh);
    const std::vector<Mesh*>& GetMeshes() const { return m_Meshes; }

    // Lights that exclude this object by name, filled by the scene loader.
    std::vector<Light*> m_ExcludedLights; // not owned
    bool m_bHasExcludedLights;
    bool m_bVisible;
    // Render-state overrides, applied only while their flag is set; the
    // z-write value always.
    bool m_bAmbientOverride;
    D3DCOLOR m_dwAmbient;
    bool m_bSrcBlendOverride;
    DWORD m_dwSrcBlend;
    bool m_bDestBlendOverride;
    DWORD m_dwDestBlend;
    bool m_bAlphaBlendOverride;
    bool m_bAlphaBlend;
    bool m_bFogOverride;
    bool m_bFog;
    DWORD m_dwZWrite;
    // Cleared for a glow that lies over whatever is already drawn, nearer
    // or not (the light scattered in the eye or the lens).
    bool m_bZTest;
    // Cleared on occluders: the occlusion test skips the object's meshes.
    bool m_bOccludable;
    // Box of all meshes in the object's own frame.
    D3DXVECTOR3 m_vLocalBoxMin;
    D3DXVECTOR3 m_vLocalBoxMax;

protected:
    void ApplyRenderStates(CDeviceStateCache* pCache);
    // Switches off, for one draw, the lights that must not reach the object;
    // returns them (a light may be listed twice).
    void SwitchOffLights(std::vector<Light*>* pSwitchedOff);
    // Switches those lights on again (those still enabled in the scene).
    void SwitchOnLights(const std::vector<Light*>& switchedOff);

    std::vector<Mesh*> m_Meshes; // one reference each
    std::vector<std::shared_ptr<GeomObjectPart>> m_Parts;

private:
    void InitFields();
    void ComputeLocalBox();
};
