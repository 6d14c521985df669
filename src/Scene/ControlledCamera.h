// Stand-in for the user-steered camera: one process-wide camera that starts
// where another one stands and sees as it does.
#pragma once

#include "Scene/Camera.h"

class CControlledCamera : public Camera
{
public:
    // The process-wide controlled camera, made on the first call from the
    // given camera (or at the origin without one).
    static CControlledCamera* Instance(Camera* pStartCamera);

private:
    CControlledCamera();
};
