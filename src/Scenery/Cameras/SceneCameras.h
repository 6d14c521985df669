// The scene's cameras as shots of the rotation. A camera takes part when its
// whole name reads "Camera<group>_<seconds>[c<seconds>]...": the group
// (counted from 1), the shot length, and for a camera whose path continues
// across its shots, the time its whole path takes; otherwise every shot
// plays the whole path once over the shot length.
#pragma once

#include <string>

#include "Scenery/Cameras/CameraInfo.h"

class Camera;
class CCameraSelector;
class Scene;

struct CameraName
{
    int nGroup = 0;
    int nShotSeconds = 0;
    bool bResume = false;
    int nPathSeconds = 0; // with bResume only
};

// False when the name does not make a camera of the rotation. A number too
// large for an int reads as 0, which the selector refuses.
bool ParseCameraName(const std::string& strName, CameraName* pName);

// The rotation's entry for the camera: its path's key range (the pack's
// animation times) spread over the shot or the path time.
TCameraInfo MakeCameraInfo(Camera* pCamera, const CameraName& name);

struct CameraProjection
{
    float fAspectRatio;
    float fNearPlane;
    float fFarPlane;
};

// Every camera of the scene, in name order, gets the projection; those whose
// names match join the selector, the others are logged. Returns the number
// of groups the selector has afterwards.
size_t AddSceneCameras(const Scene& scene, const CameraProjection& projection, CCameraSelector& selector);
