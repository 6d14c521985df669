/*
 * Turns the cameras of a scene into entries of a camera selector. AddSceneCameras walks the
 * scene's name map, sets the projection on each camera object, has its name split into a
 * CameraName and hands both to MakeCameraInfo, whose result joins the selector. Unusable numbers
 * do not stop this path: they travel on in the entry as 0 or as a speed that is no number.
 */
#include "Scenery/Cameras/SceneCameras.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <regex>

#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scenery/Cameras/CameraSelector.h"
#include "Utils/Log.h"

namespace
{
int ReadNumber(const std::string& strDigits)
{
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // turn a good number into 0.
    errno = 0;
    const unsigned long long nValue = std::strtoull(strDigits.c_str(), nullptr, 10);
    // 2147483647 is kept, 2147483648 gives 0.
    if (errno == ERANGE || nValue > static_cast<unsigned long long>(INT_MAX))
        return 0;
    return static_cast<int>(nValue);
}
} // namespace

bool ParseCameraName(const std::string& strName, CameraName* pName)
{
    static const std::regex kPattern("Camera(\\d+)_(\\d+)(c(\\d+))?.*", std::regex::ECMAScript);
    std::smatch match;
    // The whole name must match, but the closing .* takes any ending. "Camera2_15c60_b" gives
    // group 2, a shot of 15 s and a path of 60 s; in "Camera2_15close" no digit follows the c, so
    // it is part of the ending and bResume stays false. On a mismatch *pName is untouched.
    if (!std::regex_match(strName, match, kPattern))
        return false;
    pName->nGroup = ReadNumber(match[1].str());
    pName->nShotSeconds = ReadNumber(match[2].str());
    pName->bResume = match[3].matched;
    pName->nPathSeconds = pName->bResume ? ReadNumber(match[4].str()) : 0;
    return true;
}

TCameraInfo MakeCameraInfo(Camera* pCamera, const CameraName& name)
{
    // Key times as the pack stores them: unsigned milliseconds.
    const float fRange = static_cast<float>(static_cast<unsigned>(pCamera->m_nAnimTimeEnd)) -
                         static_cast<float>(static_cast<unsigned>(pCamera->m_nAnimTimeStart));
    TCameraInfo info;
    info.m_pCamera = pCamera;
    // A path of 0 seconds has no speed: the entry gets one that is no
    // number, which the selector refuses.
    const int nPathSeconds = name.bResume ? name.nPathSeconds : name.nShotSeconds;
    // The factor turns milliseconds into seconds, so the speed is key seconds per second of play:
    // a range of 30000 over 15 s gives 2.0.
    info.m_fSpeed = nPathSeconds > 0 ? fRange / static_cast<float>(nPathSeconds) * 0.001f
                                     : std::numeric_limits<float>::quiet_NaN();
    info.m_fDuration = static_cast<float>(name.nShotSeconds);
    info.m_nGroup = name.nGroup;
    info.m_nShown = 0;
    info.m_bResume = name.bResume;
    return info;
}

size_t AddSceneCameras(const Scene& scene, const CameraProjection& projection, CCameraSelector& selector)
{
    for (const auto& item : scene.GetObjectNameMap())
    {
        // The cast below relies on this check, since the map holds other kinds of objects too.
        if (item.second->GetType() != Object::kCamera)
            continue;
        Camera* pCamera = static_cast<Camera*>(item.second);
        pCamera->SetAspectRatio(projection.fAspectRatio);
        pCamera->SetNearPlane(projection.fNearPlane);
        pCamera->SetFarPlane(projection.fFarPlane);

        CameraName name;
        if (!ParseCameraName(pCamera->GetName(), &name))
        {
            LogPrintf(&g_Log, "FAILED to match camera name: %s\n", pCamera->GetName().c_str());
            continue;
        }
        selector.AddCamera(MakeCameraInfo(pCamera, name));
    }
    return selector.GetGroupCount();
}
