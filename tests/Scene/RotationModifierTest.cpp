// Rotation modifiers on the test-mode clock: speed, axis and mode, the stop
// at speed 0 and the resume from the same angle, random start phases; and the
// object information that puts objects into the debug labels.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Graphics/DebugFont.h"
#include "Scene/Object.h"
#include "Scene/ObjectInformation.h"
#include "Scene/RotationModifier.h"
#include "SceneTestSupport.h"

using namespace SceneTest;

namespace
{
// Two pi rounded to float and written out as a double. It lies about 1.7e-7 above the double
// value, well inside the 1e-5 tolerance used with it.
const double kFullTurn = 6.2831854820251465;

// A modifier at angle 0 at global time 0.
void StartAtZero(CRotationModifier& modifier, float fSpeed)
{
    // The clock must be set before ResetTime, which makes the current time the moment of angle 0
    // and so drops the random start phase.
    SetClock(0.0);
    modifier.SetSpeed(fSpeed);
    modifier.ResetTime();
}

// Axis 0 is X, 1 is Y, and any other value falls through to Z.
D3DXMATRIX Rotation(int nAxis, float fAngle)
{
    D3DXMATRIX r;
    if (nAxis == 0)
        D3DXMatrixRotationX(&r, fAngle);
    else if (nAxis == 1)
        D3DXMatrixRotationY(&r, fAngle);
    else
        D3DXMatrixRotationZ(&r, fAngle);
    return r;
}

// With Direct3D's row vectors, a acts first and b second.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}
} // namespace

TEST(RotationModifier, TurnsByTheModeAboutTheChosenAxis)
{
    Object parent("Parent");
    Object child("Child");
    parent.AddChild(&child);
    parent.m_WorldMatrix = Translation(0, 10, 0);
    child.m_LocalMatrix = Translation(3, 0, 0);
    const D3DXMATRIX world = Product(child.m_LocalMatrix, parent.m_WorldMatrix);

    struct Case
    {
        int nAxis;
        int nMode;
        D3DXMATRIX (*expected)(const D3DXMATRIX& r, const D3DXMATRIX& local, const D3DXMATRIX& parent);
    };
    // With an angle of 0.5, kOwnFrame spins the child in place at (3, 10, 0), kWorldAxes about X
    // swings it to about (3, 8.78, 4.79), and kParentAxes about Y carries it round the parent to
    // about (2.63, 10, -1.44). Axis 3 or mode 7 must leave the world matrix as it was.
    const Case cases[] = {
        {2, CRotationModifier::kOwnFrame, [](const D3DXMATRIX& r, const D3DXMATRIX& l, const D3DXMATRIX& p) { return Product(r, Product(l, p)); }},
        {0, CRotationModifier::kWorldAxes, [](const D3DXMATRIX& r, const D3DXMATRIX& l, const D3DXMATRIX& p) { return Product(Product(l, p), r); }},
        {1, CRotationModifier::kParentAxes, [](const D3DXMATRIX& r, const D3DXMATRIX& l, const D3DXMATRIX& p) { return Product(Product(l, r), p); }},
        {3, CRotationModifier::kOwnFrame, [](const D3DXMATRIX&, const D3DXMATRIX& l, const D3DXMATRIX& p) { return Product(l, p); }},
        {2, 7, [](const D3DXMATRIX&, const D3DXMATRIX& l, const D3DXMATRIX& p) { return Product(l, p); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "axis " << c.nAxis << ", mode " << c.nMode);
        CRotationModifier modifier;
        modifier.m_nAxis = c.nAxis;
        modifier.m_nMode = c.nMode;
        StartAtZero(modifier, 0.5f);
        // Apply turns the matrix it finds here, so each case starts again from the unturned
        // product.
        child.m_WorldMatrix = world;
        SetClock(1.0);
        modifier.Apply(&child);
        // Only keeps the helper's argument in range: the expectation for axis 3 ignores the
        // rotation.
        const int nAxis = c.nAxis <= 2 ? c.nAxis : 0;
        EXPECT_TRUE(MatricesNear(child.m_WorldMatrix, c.expected(Rotation(nAxis, 0.5f), child.m_LocalMatrix,
                                                                  parent.m_WorldMatrix), 1e-5f));
    }
}

TEST(RotationModifier, TheAngleRunsWithTheSpeedStopsAtZeroAndResumes)
{
    Object object("Cloud");
    CRotationModifier modifier;
    StartAtZero(modifier, 0.5f);
    SetClock(2.0);
    modifier.Apply(&object);
    EXPECT_NEAR(modifier.GetAngle(), 1.0f, 1e-6f);
    // Past a full turn the angle starts again from 0.
    SetClock(13.0);
    modifier.Apply(&object);
    // 13 s at 0.5 give 6.5, which wraps to about 0.2168.
    EXPECT_NEAR(modifier.GetAngle(), 6.5 - kFullTurn, 1e-5);

    modifier.SetSpeed(0.0f);
    D3DXMatrixIdentity(&object.m_WorldMatrix);
    SetClock(20.0);
    modifier.Apply(&object);
    EXPECT_TRUE(MatricesNear(object.m_WorldMatrix, Translation(0, 0, 0), 0.0f)) << "no turn while stopped";
    // Set at clock 20, so the seven stopped seconds add nothing: one second at -0.2 takes 0.2168
    // to about 0.0168.
    modifier.SetSpeed(-0.2f);
    SetClock(21.0);
    modifier.Apply(&object);
    EXPECT_NEAR(modifier.GetAngle(), 6.5 - kFullTurn - 0.2, 1e-5) << "resumed from where it stood, turning back";

    modifier.ResetTime();
    SetClock(22.0);
    modifier.Apply(&object);
    // fmod keeps the sign of its first argument, so the expected angle is -0.2 and not 6.08.
    EXPECT_NEAR(modifier.GetAngle(), std::fmod(-0.2, kFullTurn), 1e-6);
}

TEST(RotationModifier, ModifiersStartAtRandomPhases)
{
    std::srand(1);
    // The clock stands still for the whole test, so differing angles can't come from elapsed time.
    SetClock(0.0);
    CRotationModifier first;
    CRotationModifier second;
    Object object("Object");
    first.Apply(&object);
    second.Apply(&object);
    EXPECT_NE(first.GetAngle(), second.GetAngle());
    EXPECT_EQ(first.m_nAxis, 2);
    EXPECT_EQ(first.m_nMode, CRotationModifier::kWorldAxes);
    std::string strName;
    first.GetName(strName);
    EXPECT_EQ(strName, "Undefined");
}

namespace
{
// Registers nothing itself: the base class's constructor and destructor do it. They run before the
// members below exist and after they are gone, so neither can reach these overrides.
class Labelled : public CObjectInformation
{
public:
    const std::string& GetName() const override { return m_strName; }
    unsigned GetVertexCount() const override { return 0; }
    unsigned GetFaceCount() const override { return 0; }
    const D3DXVECTOR3* GetPosition() const override { return &m_vPosition; }
    bool HitTest(unsigned, unsigned, float*) override { return false; }
    bool IsVisible() const override { return true; }

    std::string m_strName = "Labelled";
    D3DXVECTOR3 m_vPosition = D3DXVECTOR3(0, 0, 0);
};
} // namespace

TEST(ObjectInformation, ObjectsJoinTheDebugLabelsWhileTheyLive)
{
    // The list is shared, so counts are taken relative to what it already holds.
    const size_t nBefore = GetDebugFont()->GetObjects().size();
    {
        Labelled first;
        Labelled second;
        // An assertion that ends the test, because back() on an empty list is undefined.
        ASSERT_EQ(GetDebugFont()->GetObjects().size(), nBefore + 2);
        EXPECT_EQ(GetDebugFont()->GetObjects().back(), &second);
    }
    EXPECT_EQ(GetDebugFont()->GetObjects().size(), nBefore);
}
