// The moment the shipped tuning freezes the sky at, against the shipped main
// pack: the sky clock stands still, and at its moment the Moon stands above
// the ridges and trees at dusk, more than half lit, lit from where the
// pack's sun billboard stands (below the horizon, in the Sun's own
// direction), and inside the view of every star-gazing shot (group 5)
// for a good part of it, whichever of them the player picks.
// A change of the clock's keys or of those shots' paths that loses the Moon
// shows here. The shipped Moon, the planets pack's sphere at the tuned size,
// spans about as much of the sky as in life.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>
#include <d3dx9math.h>

#include "MoonInScene.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/SunObject.h"
#include "Utils/TuningControl.h"

namespace
{
const float kRadToDeg = 57.2957795f;

// The bytes of one of this program's resources; empty when it has none.
std::string OwnResource(LPCSTR pszName, LPCSTR pszType)
{
    HRSRC hResource = FindResourceA(nullptr, pszName, pszType);
    HGLOBAL hData = hResource ? LoadResource(nullptr, hResource) : nullptr;
    const void* pData = hData ? LockResource(hData) : nullptr;
    return pData ? std::string(static_cast<const char*>(pData), SizeofResource(nullptr, hResource)) : std::string();
}

D3DXMATRIX MatrixOf(const ScenePack::Matrix& message)
{
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i)
        static_cast<float*>(m)[i] = i < message.values_size() ? message.values(i) : 0.0f;
    return m;
}

float ElevationOf(const D3DXVECTOR3& v)
{
    return std::asin(v.z / D3DXVec3Length(&v)) * kRadToDeg;
}

float AzimuthOf(const D3DXVECTOR3& v)
{
    const float f = std::atan2(v.y, v.x) * kRadToDeg;
    return f < 0.0f ? f + 360.0f : f;
}

float AngleBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const float f = D3DXVec3Dot(&a, &b) / (D3DXVec3Length(&a) * D3DXVec3Length(&b));
    return std::acos(std::max(-1.0f, std::min(1.0f, f))) * kRadToDeg;
}

// Whether the direction lies inside the view of a camera placed by the
// matrix (it looks down its local -Z, rows right, up, backward) with the
// projection, a margin (share of the half-width) inside its edges.
bool InView(const D3DXMATRIX& placement, const D3DXMATRIX& projection, const D3DXVECTOR3& vDirection)
{
    const D3DXVECTOR3 vRight(placement._11, placement._12, placement._13);
    const D3DXVECTOR3 vUp(placement._21, placement._22, placement._23);
    const D3DXVECTOR3 vForward(-placement._31, -placement._32, -placement._33);
    const float fAhead = D3DXVec3Dot(&vDirection, &vForward);
    if (fAhead <= 0.0f)
        return false;
    // Screen coordinates -1..1: the projection's _11 and _22 scale x / z, y / z.
    const float x = D3DXVec3Dot(&vDirection, &vRight) / fAhead * projection._11;
    const float y = D3DXVec3Dot(&vDirection, &vUp) / fAhead * projection._22;
    const float kInside = 0.9f;
    return std::fabs(x) < kInside && std::fabs(y) < kInside;
}

// The sky clock as the player sets it, put back afterwards.
class ClockFromTuning
{
public:
    explicit ClockFromTuning(TuningControl& tuning) { SkyClock::Instance().BindTuning(tuning); }
    ~ClockFromTuning()
    {
        SkyClock::Instance().SetOffset(0, 0, 0);
        SkyClock::Instance().SetSpeed(1);
    }
};

// The Moon object's placement as the sky code sets it from the tuning.
D3DXMATRIX PlacedMoon(TuningControl& tuning)
{
    MoonInScene moon(tuning);
    moon.Sun().Update();
    return moon.Placement();
}
} // namespace

TEST(TunedSky, TheShippedMomentShowsTheLitMoonToTheStarGazingShots)
{
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlFile());
    ScenePack::Scene pack;
    ASSERT_TRUE(pack.ParseFromString(OwnResource("VELLUMAR.SSS", MAKEINTRESOURCEA(10))));

    ClockFromTuning clock(tuning);
    // The sky stands at one moment while the cameras fly.
    EXPECT_EQ(0.0, SkyClock::Instance().GetSpeed());

    // Where the sky code puts the Moon's object and where it lights it from.
    const D3DXMATRIX moon = PlacedMoon(tuning);
    const D3DXVECTOR3 vMoon(moon._41, moon._42, moon._43);
    const D3DXVECTOR3 vLightFrom = SunInWorld(SkyClock::Instance().GetJulianDay());

    // Above the far ridges and the trees round the clearing, at dusk: the
    // Sun below the horizon.
    EXPECT_GT(ElevationOf(vMoon), 18.0f);
    EXPECT_LT(ElevationOf(vLightFrom), -3.0f);
    // More than half lit: farther than a right angle from the Sun.
    EXPECT_GT(AngleBetween(vMoon, vLightFrom), 90.0f);
    // Lit from the sun billboard: the Sun that lights the Moon stands
    // within a few degrees of its compass direction and as far below the
    // horizon, so the scene's sunset glow is where the Sun went down.
    D3DXVECTOR3 vBillboard(0, 0, 0);
    for (const ScenePack::GeomObject& object : pack.geomobject())
        if (object.object().name() == "bb_Sun01" && object.object().matrixframe_size() > 0)
        {
            const D3DXMATRIX m = MatrixOf(object.object().matrixframe(0).matrix());
            vBillboard = D3DXVECTOR3(m._41, m._42, m._43);
        }
    ASSERT_GT(D3DXVec3Length(&vBillboard), 0.0f) << "no sun billboard in the pack";
    const float fCompass = std::fabs(std::remainder(AzimuthOf(vLightFrom) - AzimuthOf(vBillboard), 360.0f));
    EXPECT_LT(fCompass, 5.0f) << "the Moon is lit from azimuth " << AzimuthOf(vLightFrom)
                              << ", the sun billboard stands at " << AzimuthOf(vBillboard);
    EXPECT_NEAR(ElevationOf(vBillboard), ElevationOf(vLightFrom), 1.0f);
    // So on screen the Moon's lit limb faces the billboard.
    D3DXVECTOR3 vView;
    D3DXVec3Normalize(&vView, &vMoon);
    auto Across = [&](const D3DXVECTOR3& v) {
        D3DXVECTOR3 vUnit, vOut;
        D3DXVec3Normalize(&vUnit, &v);
        vOut = vUnit - vView * D3DXVec3Dot(&vUnit, &vView);
        D3DXVec3Normalize(&vOut, &vOut);
        return vOut;
    };
    EXPECT_LT(AngleBetween(Across(vLightFrom), Across(vBillboard)), 20.0f);

    // In view for a third of every star-gazing shot or more.
    int nShots = 0;
    for (const ScenePack::Camera& camera : pack.camera())
    {
        const std::string& name = camera.object().name();
        if (name.compare(0, 9, "Camera05_") != 0 || camera.object().matrixframe_size() == 0)
            continue;
        ++nShots;
        const D3DXMATRIX projection = MatrixOf(camera.projectionmatrix());
        int nInView = 0;
        for (const ScenePack::MatrixFrame& frame : camera.object().matrixframe())
            nInView += InView(MatrixOf(frame.matrix()), projection, vMoon) ? 1 : 0;
        const float fShare = (float)nInView / camera.object().matrixframe_size();
        EXPECT_GT(fShare, 1.0f / 3.0f) << name << " sees the Moon (azimuth " << AzimuthOf(vMoon) << ", elevation "
                                       << ElevationOf(vMoon) << ") in " << fShare * 100.0f << " % of its frames";
    }
    EXPECT_GT(nShots, 0) << "no star-gazing shot in the pack";
}

TEST(TunedSky, TheShippedMoonSpansLittleMoreThanInLife)
{
    // Half a degree in life. At 3 degrees (the sphere's radius 30 at size
    // 60000) it hung over the ranges as a big disc no one took for the Moon;
    // a little larger than in life still shows its seas.
    TuningControl tuning;
    ASSERT_TRUE(tuning.LoadControlFile());
    ScenePack::Scene pack;
    ASSERT_TRUE(pack.ParseFromString(OwnResource("PLANETS.SSS", MAKEINTRESOURCEA(10))));
    float fRadius = 0.0f;
    for (const ScenePack::GeomObject& object : pack.geomobject())
        if (object.object().name() == "PLANET_Moon")
            for (const ScenePack::MeshFrame& frame : object.meshframe())
                for (const ScenePack::Mesh& mesh : frame.mesh())
                {
                    // Each vertex starts with its place (three floats).
                    const size_t nStride = mesh.vertices().size() / std::max(1, mesh.numvertices());
                    for (size_t i = 0; nStride >= 12 && i + 12 <= mesh.vertices().size(); i += nStride)
                    {
                        D3DXVECTOR3 v;
                        memcpy(&v, mesh.vertices().data() + i, sizeof(v));
                        fRadius = std::max(fRadius, D3DXVec3Length(&v));
                    }
                }
    ASSERT_GT(fRadius, 0.0f) << "no Moon sphere in the planets pack";

    ClockFromTuning clock(tuning);
    const D3DXMATRIX m = PlacedMoon(tuning);
    const D3DXVECTOR3 vMoon(m._41, m._42, m._43), vRow(m._11, m._12, m._13);
    const float fAcross =
        2.0f * std::atan(fRadius * D3DXVec3Length(&vRow) / D3DXVec3Length(&vMoon)) * kRadToDeg;
    EXPECT_GT(fAcross, 0.5f);
    EXPECT_LT(fAcross, 1.0f);
}
