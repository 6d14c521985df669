// The shot rotation of the screensaver's view: the scene's cameras in
// numbered groups; each shot moves on to the next group, picks one of its
// cameras (see CRandomSelector), starts or resumes that camera's path and
// lasts the camera's shot length. Every shot rises out of black over the
// black time and falls back to black over its last black time.
#pragma once

#include <memory>
#include <vector>

#include "Scenery/Cameras/CameraInfo.h"
#include "Scenery/Cameras/RandomSelector.h"
#include "Utils/Timers/LocalTimer.h"

class Camera;
class CTimer;

class CCameraSelector
{
public:
    typedef CRandomSelector<TCameraInfo> CameraGroup;

    // The start group is the C library generator's first draw (modulo 10),
    // made before the program seeds the generator. No global timer means the
    // process-wide one.
    explicit CCameraSelector(CTimer* pGlobalTimer = nullptr);

    // Appends the entry to its group, making the groups up to it. Entries
    // that cannot make a shot (group below 1, no length, a path speed that
    // is no number) are logged and left out.
    void AddCamera(const TCameraInfo& entry);

    // Per frame: starts the next shot once the current one has run out.
    // Returns the current shot's camera, none when it has none.
    Camera* Update();

    // 0..1: the current shot's fade in and out at the present time.
    float GetBrightness();

    // The first shot comes from that group (counted from 1) when the
    // selector has it; otherwise from the group after the start index.
    void StartWithGroup(int nGroup);

    void SetBlackTime(float fSeconds) { m_fBlackTime = fSeconds; }
    float GetBlackTime() const { return m_fBlackTime; }
    // The index of the group the last shot came from; the next shot comes
    // from the group after it.
    int GetCurrentGroup() const { return m_nCurrentGroup; }
    void SetCurrentGroup(int nIndex) { m_nCurrentGroup = nIndex; }
    size_t GetGroupCount() const { return m_Groups.size(); }
    const CameraGroup& GetGroup(size_t nIndex) const { return *m_Groups[nIndex]; }
    const TCameraInfo& GetCurrentShot() const { return m_CurrentShot; }
    float GetShotLength() const { return m_fShotLength; }

private:
    void StartShot(const TCameraInfo& shot);

    std::vector<std::shared_ptr<CameraGroup>> m_Groups; // group g at index g - 1
    int m_nCurrentGroup;
    TCameraInfo m_CurrentShot;
    CLocalTimer m_ShotTimer; // time since the current shot began
    float m_fShotLength = 0.0f;
    float m_fBlackTime = 1.0f;
};
