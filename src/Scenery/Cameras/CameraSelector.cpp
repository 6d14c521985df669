#include "Scenery/Cameras/CameraSelector.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Scene/Camera.h"
#include "Utils/Log.h"

namespace
{
const double kPi = 3.14159265358979323846;
// A camera whose shot is over is held practically still where it stands, so
// that a resuming camera continues from there.
const float kHeldSpeed = 0.0001f;

unsigned KeyTime(int nPackTime)
{
    return static_cast<unsigned>(nPackTime);
}
} // namespace

CCameraSelector::CCameraSelector(CTimer* pGlobalTimer)
    : m_nCurrentGroup(std::rand() % 10), m_ShotTimer(1.0f, 0.0, pGlobalTimer)
{
}

void CCameraSelector::AddCamera(const TCameraInfo& entry)
{
    // A shot of no length would start again on every frame, and a path
    // length of 0 seconds gives a speed that is no number.
    if (entry.m_nGroup < 1 || !(entry.m_fDuration > 0.0f) || !std::isfinite(entry.m_fSpeed))
    {
        LogPrintf(&g_Log, "Bad camera %s.\n", entry.m_pCamera != nullptr ? entry.m_pCamera->GetName().c_str() : "");
        return;
    }
    while (m_Groups.size() < static_cast<size_t>(entry.m_nGroup))
        m_Groups.push_back(std::make_shared<CameraGroup>());
    m_Groups[entry.m_nGroup - 1]->Add(entry);
}

void CCameraSelector::StartWithGroup(int nGroup)
{
    // The first shot's advance moves on by one group.
    if (nGroup > 0 && static_cast<size_t>(nGroup) <= m_Groups.size())
        m_nCurrentGroup = nGroup - 2;
}

Camera* CCameraSelector::Update()
{
    if (m_ShotTimer.GetTime() < m_fShotLength)
        return m_CurrentShot.m_pCamera;

    if (m_CurrentShot.m_pCamera != nullptr && m_CurrentShot.m_pCamera->IsAnimationStarted(true))
        m_CurrentShot.m_pCamera->SetAnimationSpeed(kHeldSpeed);
    m_ShotTimer.SetTime(0.0f);

    if (m_Groups.empty())
    {
        // Nothing to rotate through: one endless shot that rises out of the
        // splash picture once and keeps whatever camera the scene has.
        m_fShotLength = std::numeric_limits<float>::infinity();
        return nullptr;
    }

    m_nCurrentGroup = static_cast<int>((static_cast<unsigned>(m_nCurrentGroup) + 1u) % static_cast<unsigned>(m_Groups.size()));
    CameraGroup& group = *m_Groups[m_nCurrentGroup];
    const int nChosen = group.Choose();
    TCameraInfo shot; // an empty group (a gap in the numbers) gives the default shot
    if (nChosen >= 0)
    {
        ++group.GetEntry(nChosen).m_nShown;
        shot = group.GetEntry(nChosen);
    }
    else
    {
        ++shot.m_nShown;
    }
    StartShot(shot);
    // One line a shot: what the screen showed when, for anyone reading a log.
    LogPrintf(&g_Log, "Camera shot: %s, %g s\n",
              shot.m_pCamera != nullptr ? shot.m_pCamera->GetName().c_str() : "(none)", m_fShotLength);
    return m_CurrentShot.m_pCamera;
}

void CCameraSelector::StartShot(const TCameraInfo& shot)
{
    m_CurrentShot = shot;
    m_fShotLength = shot.m_fDuration;
    Camera* pCamera = shot.m_pCamera;
    if (pCamera == nullptr)
        return;

    const float fFirst = static_cast<float>(KeyTime(pCamera->m_nAnimTimeStart));
    const float fLast = static_cast<float>(KeyTime(pCamera->m_nAnimTimeEnd));
    const unsigned nFirst = static_cast<unsigned>(fFirst);
    const unsigned nLast = static_cast<unsigned>(fLast);
    if (!shot.m_bResume)
    {
        pCamera->StartAnimation(0.0f, nFirst, nLast, shot.m_fSpeed, -1, true, false);
    }
    else if (pCamera->IsAnimationStarted(true))
    {
        // Continues from where its last shot held it.
        pCamera->SetAnimationSpeed(shot.m_fSpeed);
    }
    else
    {
        const float fStart = fFirst + (static_cast<float>(std::rand()) / 32767.0f) * (fLast - fFirst);
        pCamera->StartAnimation(fStart, nFirst, nLast, shot.m_fSpeed, -1, true, false);
    }
}

float CCameraSelector::GetBrightness()
{
    const double t = m_ShotTimer.GetTime();
    const double b = m_fBlackTime;
    const double d = m_fShotLength;
    double v = 1.0;
    // No black time: no ramps at all.
    if (b > 0.0)
    {
        if (t <= b)
            v = t / b;
        else if (t > d - b)
            v = 1.0 - (t - (d - b)) / b;
    }
    if (v < 0.0)
        v = 0.0;
    if (v > 1.0)
        v = 1.0;
    return static_cast<float>((std::sin(kPi * v - kPi / 2.0) + 1.0) / 2.0);
}
