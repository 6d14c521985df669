// A scene object that places the eye: its world matrix is the camera's
// placement (the camera looks along the negative Z axis of it, Y up), its
// projection comes from the pack and follows the screen's shape. Activation
// sets the device's view and projection and publishes the camera and its
// frustum planes process-wide.
//
// Files of the class:
//   Camera.cpp         construction, projection, view matrix, activation
//   CameraGlobals.cpp  the process-wide camera pointers, planes and reference aspect ratio
#pragma once

#include <string>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Scene/Object.h"

namespace ScenePack
{
class Camera;
}

class Camera : public Object
{
public:
    enum
    {
        kPlaneLeft,
        kPlaneRight,
        kPlaneTop,
        kPlaneBottom,
        kPlaneNear,
        kPlaneFar,
        kPlaneCount
    };

    // The placement path from the pack object, the projection recovered from
    // the pack's matrix.
    explicit Camera(const ScenePack::Camera& message);
    // A camera made in code, at the origin: perspective, 45 degrees
    // vertically, 4:3, near 1, far 10000.
    explicit Camera(const std::string& strName);
    // A camera that goes away takes itself out of the process-wide pointers
    // (and its planes with it).
    ~Camera() override;

    int GetType() const override { return kCamera; }
    const D3DXVECTOR3* GetPosition() const override;

    // Makes this the active camera: view and projection into the device
    // (through the state cache), frustum planes into the camera and the
    // process-wide copy. The device argument is not used.
    virtual void Activate(IDirect3DDevice9* pDevice);
    // Sets the local position, then updates the camera's subtree.
    virtual void SetPosition(float x, float y, float z);
    // View matrix from the world matrix; up (second column) and right (first
    // column) from the view matrix.
    virtual void UpdateViewMatrix();
    // Whether the camera used the key; a plain camera takes none.
    virtual bool HandlesKey(int nKey);

    void UpdateProjectionMatrix();
    void SetNearPlane(float fNear);
    void SetFarPlane(float fFar);
    void SetAspectRatio(float fAspectRatio);

    D3DXVECTOR3 GetViewDirection();
    D3DXVECTOR3 GetUpVector();

    // The environment cube a level mirror shows while this camera draws, from
    // the pack object's metadata ("environmentCube": image name); empty for
    // the mirror's own cube. A cube is right from one eye only: a camera path
    // names the one cast from its own eye's mirror image.
    const std::string& GetEnvironmentCube() const { return m_strEnvironmentCube; }
    void SetEnvironmentCube(const std::string& strName) { m_strEnvironmentCube = strName; }
    // Takes what the camera's pack metadata (a JSON object) names; anything
    // else is logged and ignored.
    void ReadMetadata(const std::string& strText);

    D3DXPLANE m_FrustumPlanes[kPlaneCount];
    bool m_bOrthographic;
    D3DXMATRIX m_ProjectionMatrix;
    D3DXMATRIX m_ViewMatrix;
    D3DXVECTOR3 m_vUp;
    float m_fFieldOfView; // vertical, radians
    float m_fNearPlane;
    float m_fFarPlane;
    float m_fAspectRatio; // width over height
    float m_fOrthoWidth;
    float m_fOrthoHeight;

    // Kept for the application's listener and keys: the right vector and
    // whether the scene's y and z axes are exchanged for this camera.
    D3DXVECTOR3 m_vRight;
    bool m_bExchangeYZ;

private:
    void SetDefaults();

    std::string m_strEnvironmentCube;
};

// The camera last activated, none at start and after its camera is gone.
extern Camera* g_pActiveCamera;
// Its six frustum planes (left, right, top, bottom, near, far): positive on
// the inside, not normalised; all zero while there is no active camera.
extern D3DXPLANE g_FrustumPlanes[Camera::kPlaneCount];
// The widest screen shape (width over height) for which a perspective camera
// keeps its vertical field of view; wider screens keep this one's
// horizontal extent.
extern float g_ReferenceAspectRatio;
// The cameras that the scene's drawing publishes for billboards, projection
// maps and environment maps; none until a scene with a camera is drawn.
extern Camera* g_pBillboardCamera;
extern Camera* g_pProjectionCamera;
extern Camera* g_pEnvironmentCamera;

// Values not above float precision are ignored.
void SetReferenceAspectRatio(float fRatio);
// Clears every process-wide pointer that holds the camera (and the planes
// when it was the active one).
void ForgetCamera(const Camera* pCamera);
