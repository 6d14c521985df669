// One camera of the shot rotation: the scene camera, how fast its key-frame
// path plays, how long one shot with it lasts, its group, how often it was
// chosen and whether a shot continues its path where the last one stopped.
#pragma once

class Camera;

struct TCameraInfo
{
    Camera* m_pCamera = nullptr; // not owned: the scene's
    float m_fSpeed = 1.0f;
    float m_fDuration = 10.0f; // seconds
    int m_nGroup = 1;          // counted from 1
    int m_nShown = 0;
    bool m_bResume = false;
};
