// Stand-in for the scene graph's camera: the view matrix and axes that the application's listener and keys use.
#pragma once

#include "Scene/Object.h"

class Camera : public Object
{
public:
    explicit Camera(const std::string& strName);

    int GetType() const override { return kCamera; }
    // Whether the camera used the key; a plain camera takes none.
    virtual bool HandlesKey(int nKey);

    // The widest viewport a perspective camera keeps its horizontal extent
    // for; values not above float precision are ignored.
    static void SetWidestAspectRatio(float fRatio);
    static float GetWidestAspectRatio() { return s_fWidestAspectRatio; }

    // The view matrix from the (rigid) world matrix, then the normalised up
    // vector (second column) and the right vector (first column).
    void UpdateViewMatrix();

    D3DMATRIX m_ViewMatrix;
    D3DVECTOR m_vUp;
    D3DVECTOR m_vRight;
    // The scene's y and z axes are exchanged for this camera.
    bool m_bExchangeYZ;

private:
    static float s_fWidestAspectRatio;
};
