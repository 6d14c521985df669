// The falling star's rig: when a star starts and ends, where it flies, and the
// rigs it has to live with (no centre dummy, no rig, a stopped swing).
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/Sky/FallingStar.h"
#include "Utils/Log.h"
#include "Utils/TuningControl.h"

namespace
{
const float kDegrees = 0.017453292f;

// A global timer that moves only when the test says so.
class ManualTimer : public CTimer
{
public:
    double GetTime() override { return m_dTime; }
    double m_dTime = 100.0;
};

// The rig as the packs hold it: centre dummy -> swing dummy -> star, the
// centre placed away from the origin.
struct Rig
{
    explicit Rig(bool bWithCentre = true, bool bWithSwing = true) : scene(nullptr)
    {
        Object* pParent = nullptr;
        if (bWithCentre)
        {
            pCentre = new Object("Dummy_FallingStar_center01");
            D3DXMatrixTranslation(&pCentre->m_LocalMatrix, 100.0f, 200.0f, 300.0f);
            scene.AddObject(pCentre);
            pParent = pCentre;
        }
        if (bWithSwing)
        {
            pSwing = new Object("Dummy_FallingStar01");
            if (pParent)
                pParent->AddChild(pSwing);
            scene.AddObject(pSwing);
            pParent = pSwing;
        }
        pStar = new GeomObject("FallingStar01");
        if (pParent)
            pParent->AddChild(pStar);
        scene.AddObject(pStar);
    }

    void Tune(float fSpeed, float fTimeMin, float fTimeMax, float fTiltMin = 50.0f, float fTiltMax = 70.0f)
    {
        *tuning.DefineValue("FallingStar.Speed", 0) = fSpeed;
        *tuning.DefineValue("FallingStar.TimeBetweenStarsMin", 0) = fTimeMin;
        *tuning.DefineValue("FallingStar.TimeBetweenStarsMax", 0) = fTimeMax;
        *tuning.DefineValue("FallingStar.AngleDispersionMin", 0) = fTiltMin;
        *tuning.DefineValue("FallingStar.AngleDispersionMax", 0) = fTiltMax;
    }

    // One frame as the player runs it: time on, the tree, then the star.
    void Frame(double dStep)
    {
        timer.m_dTime += dStep;
        scene.GetRootObject()->UpdateTree();
        star.Update();
    }

    ManualTimer timer;
    TuningControl tuning;
    Scene scene;
    FallingStar star{&timer};
    Object* pCentre = nullptr;
    Object* pSwing = nullptr;
    GeomObject* pStar = nullptr;
};

// The Z turn of a matrix that should be a pure turn about Z (no move).
float ZTurnOf(const D3DXMATRIX& m)
{
    EXPECT_NEAR(1.0f, m._33, 1e-5f);
    EXPECT_NEAR(0.0f, m._41, 1e-3f);
    EXPECT_NEAR(0.0f, m._42, 1e-3f);
    EXPECT_NEAR(0.0f, m._43, 1e-3f);
    return std::atan2(m._12, m._11);
}

TEST(FallingStar, StartsAfterTheWaitAndEndsAfterAThirdOfATurn)
{
    const struct
    {
        float speed, wait;
    } cases[] = {
        {-0.8f, 5.0f}, // the shipped speed: about 2.6 s a star
        {2.0f, 3.0f},  // the other way round: the angle's size counts
    };
    for (const auto& c : cases)
    {
        std::srand(7);
        Rig rig;
        rig.Tune(c.speed, c.wait, c.wait);
        rig.star.Init(rig.scene, rig.tuning);
        EXPECT_FALSE(rig.star.IsFlying());
        EXPECT_FALSE(rig.pStar->IsVisible());
        // Equal minimum and maximum: exactly that wait.
        EXPECT_DOUBLE_EQ(c.wait, rig.star.GetCountdown());

        const double dStep = 0.02;
        const double dFlight = 2.0943952 / std::fabs(c.speed);
        double dStart = -1, dEnd = -1, dNextStart = -1;
        for (double t = 0; t < 2 * (c.wait + dFlight) + 1 && dNextStart < 0; t += dStep)
        {
            const bool bWasFlying = rig.star.IsFlying();
            rig.Frame(dStep);
            const double dNow = t + dStep;
            if (!bWasFlying && rig.star.IsFlying())
                (dStart < 0 ? dStart : dNextStart) = dNow;
            if (bWasFlying && !rig.star.IsFlying())
            {
                dEnd = dNow;
                // A new wait of the tuned length from the end.
                EXPECT_NEAR(c.wait, rig.star.GetCountdown(), 1e-4);
            }
            // The star shows exactly while it flies.
            EXPECT_EQ(rig.star.IsFlying(), rig.pStar->IsVisible()) << c.speed << " at " << dNow;
        }
        EXPECT_NEAR(c.wait, dStart, 1.5 * dStep) << c.speed;
        EXPECT_NEAR(dStart + dFlight, dEnd, 2.5 * dStep) << c.speed;
        EXPECT_NEAR(dEnd + c.wait, dNextStart, 2.5 * dStep) << c.speed;
    }
}

TEST(FallingStar, EachStarGetsATiltAndADirectionOfItsOwn)
{
    std::srand(11);
    Rig rig;
    // No wait and a fast swing: a star every few frames.
    rig.Tune(-40.0f, 0.0f, 0.0f, 50.0f, 70.0f);
    const D3DXMATRIX centre = rig.pCentre->m_LocalMatrix;
    D3DXMATRIX inverseCentre;
    D3DXMatrixInverse(&inverseCentre, nullptr, &centre);
    rig.star.Init(rig.scene, rig.tuning);

    int nStarts = 0, nNegative = 0;
    float fMinDirection = 10, fMaxDirection = -10;
    for (int i = 0; i < 400 && nStarts < 40; ++i)
    {
        const bool bWasFlying = rig.star.IsFlying();
        rig.Frame(0.02);
        if (bWasFlying || !rig.star.IsFlying())
            continue;
        ++nStarts;
        // The swing dummy: a pure turn about Z by 50-70 degrees either way.
        const float fTilt = ZTurnOf(rig.pSwing->m_LocalMatrix);
        EXPECT_GE(std::fabs(fTilt), 50.0f * kDegrees - 1e-4f);
        EXPECT_LE(std::fabs(fTilt), 70.0f * kDegrees + 1e-4f);
        nNegative += fTilt < 0;
        // The centre dummy: its set-up placement turned about Z.
        D3DXMATRIX turn;
        D3DXMatrixMultiply(&turn, &inverseCentre, &rig.pCentre->m_LocalMatrix);
        const float fDirection = ZTurnOf(turn);
        fMinDirection = std::min(fMinDirection, fDirection);
        fMaxDirection = std::max(fMaxDirection, fDirection);
    }
    ASSERT_GE(nStarts, 20);
    EXPECT_GT(nNegative, 0);
    EXPECT_LT(nNegative, nStarts);
    // Directions spread over the whole compass.
    EXPECT_LT(fMinDirection, -1.5f);
    EXPECT_GT(fMaxDirection, 1.5f);
}

TEST(FallingStar, RigsAndTuningItHasToLiveWith)
{
    {
        // No centre dummy: stars still fly.
        std::srand(3);
        Rig rig(false, true);
        rig.Tune(-0.8f, 1.0f, 2.0f);
        const size_t nLogMark = g_Log.GetText().size();
        rig.star.Init(rig.scene, rig.tuning);
        EXPECT_NE(std::string::npos, g_Log.GetText().find("the scene has no \"Dummy_FallingStar_center01\"", nLogMark));
        EXPECT_GE(rig.star.GetCountdown(), 1.0);
        EXPECT_LE(rig.star.GetCountdown(), 2.0);
        bool bFlew = false;
        for (int i = 0; i < 200 && !bFlew; ++i)
        {
            rig.Frame(0.02);
            bFlew = rig.star.IsFlying() && rig.pStar->IsVisible();
        }
        EXPECT_TRUE(bFlew);
    }
    {
        // A stopped swing would never end a star: none starts, and a star in
        // flight when the swing stops ends at once.
        Rig rig;
        rig.Tune(0.0f, 0.5f, 0.5f);
        rig.star.Init(rig.scene, rig.tuning);
        for (int i = 0; i < 1000; ++i)
        {
            rig.Frame(0.02);
            ASSERT_FALSE(rig.star.IsFlying()) << "frame " << i;
            ASSERT_FALSE(rig.pStar->IsVisible()) << "frame " << i;
        }
        // Turned on live, stars fly again and end.
        rig.tuning.NotifyChange("FallingStar.Speed", -20.0f);
        bool bFlew = false;
        for (int i = 0; i < 100 && !bFlew; ++i)
        {
            rig.Frame(0.02);
            bFlew = rig.star.IsFlying() && rig.pStar->IsVisible();
        }
        ASSERT_TRUE(bFlew);
        rig.tuning.NotifyChange("FallingStar.Speed", 0.0f);
        rig.Frame(0.02);
        EXPECT_FALSE(rig.star.IsFlying());
        EXPECT_FALSE(rig.pStar->IsVisible());
        // A new wait is drawn, and a later swing starts its star after it.
        rig.tuning.NotifyChange("FallingStar.Speed", -20.0f);
        bFlew = false;
        for (int i = 0; i < 100 && !bFlew; ++i)
        {
            rig.Frame(0.02);
            bFlew = rig.star.IsFlying();
        }
        EXPECT_TRUE(bFlew);
    }
    {
        // No rig: nothing is set up, the star is left alone.
        Rig rig(true, false);
        const size_t nLogMark = g_Log.GetText().size();
        rig.star.Init(rig.scene, rig.tuning);
        EXPECT_NE(std::string::npos, g_Log.GetText().find("No falling star: the scene has no \"Dummy_FallingStar01\"", nLogMark));
        EXPECT_EQ(nullptr, rig.star.GetSwingModifier());
        EXPECT_FALSE(rig.tuning.HasKey("FallingStar.Speed"));
        for (int i = 0; i < 10; ++i)
            rig.Frame(1.0);
        EXPECT_FALSE(rig.star.IsFlying());
        EXPECT_TRUE(rig.pStar->IsVisible());
    }
    {
        // Missing keys: the shipped defaults (speed -2, no wait).
        Rig rig;
        rig.star.Init(rig.scene, rig.tuning);
        EXPECT_FLOAT_EQ(-2.0f, *rig.tuning.GetValueRef("FallingStar.Speed"));
        EXPECT_FLOAT_EQ(-2.0f, rig.star.GetSwingModifier()->m_fSpeed);
        rig.Frame(0.02);
        EXPECT_TRUE(rig.star.IsFlying());
    }
}
} // namespace
