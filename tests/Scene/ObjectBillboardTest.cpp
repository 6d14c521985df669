// Billboards: which names make them, and the three turns toward the
// billboard camera.
#include <cmath>

#include <gtest/gtest.h>

#include "Scene/Camera.h"
#include "Scene/Object.h"
#include "SceneTestSupport.h"

using namespace SceneTest;

namespace
{
// Vectors are rows in D3DX, so rows 0 to 2 of a world matrix are the object's axes in world space,
// with their scale, and row 3 is its position.
D3DXVECTOR3 Row(const D3DXMATRIX& m, int nRow)
{
    return D3DXVECTOR3(m(nRow, 0), m(nRow, 1), m(nRow, 2));
}

::testing::AssertionResult VectorsNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected)
{
    const D3DXVECTOR3 d = actual - expected;
    // The bound is on the length of the difference, not on each component.
    if (D3DXVec3Length(&d) <= 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

D3DXVECTOR3 Normalized(D3DXVECTOR3 v)
{
    // The vector is a copy, so it can be normalised in place without touching the caller's.
    D3DXVec3Normalize(&v, &v);
    return v;
}

// A billboard camera placed by the matrix, for the duration of a test.
class BillboardCamera
{
public:
    explicit BillboardCamera(const D3DXMATRIX& placement) : m_Camera("Viewer")
    {
        m_Camera.m_WorldMatrix = placement;
        // The view matrix is derived from the world matrix, so this has to follow the placement.
        m_Camera.UpdateViewMatrix();
        g_pBillboardCamera = &m_Camera;
    }
    // The global points at a member of this object and would dangle once the test's scope ends.
    ~BillboardCamera() { g_pBillboardCamera = nullptr; }
    Camera m_Camera;
};
} // namespace

TEST(ObjectBillboards, NamesBeginningBb3RollTowardTheCamera)
{
    struct Case
    {
        const char* pszName;
        bool bRoll;
    };
    // The prefix is case sensitive and must stand at the very start of the name. It sets the
    // billboard and roll flags together, while the upright flag is set whatever the name.
    const Case cases[] = {{"bb3Sprite", true}, {"bb3", true}, {"bb", false}, {"bB3x", false}, {"Xbb3", false}};
    for (const Case& c : cases)
    {
        Object object(MovingProperties(c.pszName, {0}, 0));
        EXPECT_EQ(object.m_bBillboard, c.bRoll) << c.pszName;
        EXPECT_EQ(object.m_bRoll, c.bRoll) << c.pszName;
        EXPECT_TRUE(object.m_bUpright) << c.pszName;
    }
    Object made("bb3Made");
    EXPECT_FALSE(made.m_bBillboard) << "only pack objects read their names";
}

TEST(ObjectBillboards, UprightTurnPointsLocalYAtTheCameraAboutTheOwnZAxis)
{
    Object parent("Parent");
    Object sun(MovingProperties("bb_Sun01", {0}, 0));
    sun.m_LocalMatrix = Translation(5, 5, 0);
    // A name starting with "bb_" doesn't set the flag, so the test sets it by hand.
    sun.m_bBillboard = true;
    parent.AddChild(&sun);
    BillboardCamera viewer(Translation(8, 9, 3));
    // Called on the parent, because an update computes the world matrices of descendants, not that
    // of its own object.
    parent.UpdateTree();
    // The camera is (3, 4, 3) away. Dropping Z leaves (3, 4) of length 5, hence (0.6, 0.8).
    EXPECT_TRUE(VectorsNear(Row(sun.m_WorldMatrix, 1), D3DXVECTOR3(0.6f, 0.8f, 0.0f)));
    EXPECT_TRUE(VectorsNear(Row(sun.m_WorldMatrix, 2), D3DXVECTOR3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(VectorsNear(Row(sun.m_WorldMatrix, 3), D3DXVECTOR3(5.0f, 5.0f, 0.0f)));
}

TEST(ObjectBillboards, FullTurnFacesTheCameraKeepingScaleAndPosition)
{
    Object parent("Parent");
    Object sprite(MovingProperties("bb2_Cloud", {0}, 0));
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    const D3DXMATRIX move = Translation(1, 2, 3);
    // Scale first, then move; the other order would double the position to (2, 4, 6).
    D3DXMatrixMultiply(&sprite.m_LocalMatrix, &scale, &move);
    sprite.m_bBillboard = true;
    // Pack objects start out upright, so the full turn has to be asked for by clearing this flag.
    sprite.m_bUpright = false;
    parent.AddChild(&sprite);
    BillboardCamera viewer(Translation(1, 2, 13));
    parent.UpdateTree();
    // Toward the camera d = +Z; with the camera's up +Y: r = d x up = -X, z = r x d = +Y.
    EXPECT_TRUE(VectorsNear(Row(sprite.m_WorldMatrix, 0), D3DXVECTOR3(-2, 0, 0)));
    // Local Y takes the direction to the camera. Its length of 2 shows that the turn puts the
    // scale back on the unit axes.
    EXPECT_TRUE(VectorsNear(Row(sprite.m_WorldMatrix, 1), D3DXVECTOR3(0, 0, 2)));
    EXPECT_TRUE(VectorsNear(Row(sprite.m_WorldMatrix, 2), D3DXVECTOR3(0, 2, 0)));
    EXPECT_TRUE(VectorsNear(Row(sprite.m_WorldMatrix, 3), D3DXVECTOR3(1, 2, 3)));
}

TEST(ObjectBillboards, RollKeepsTheFacingAndFollowsTheCameraUp)
{
    Object parent("Parent");
    Object star(MovingProperties("bb3Star", {0}, 0));
    parent.AddChild(&star);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 6.0f);
    D3DXMATRIX placement;
    const D3DXMATRIX back = Translation(0, 0, -10);
    D3DXMatrixMultiply(&placement, &turn, &back);
    // The camera sits on the star's Z axis, where the upright turn has no direction to go by, so
    // the axis checked below comes from the roll.
    BillboardCamera viewer(placement);
    parent.UpdateTree();
    const D3DXMATRIX& v = viewer.m_Camera.m_ViewMatrix;
    // The rotation part of a view matrix is the inverse of the camera's own, so the camera's up
    // axis stands in the second column, not the second row.
    const D3DXVECTOR3 up(v._12, v._22, v._32);
    EXPECT_TRUE(VectorsNear(up, D3DXVECTOR3(-0.5f, std::sqrt(3.0f) / 2.0f, 0.0f))) << "the camera's up in world space";
    // Local Y is the opposite of the camera's up, flattened into the XY plane: with a 30 degree
    // roll, about (0.5, -0.866, 0).
    EXPECT_TRUE(VectorsNear(Row(star.m_WorldMatrix, 1), -Normalized(D3DXVECTOR3(up.x, up.y, 0.0f))));
    EXPECT_TRUE(VectorsNear(Row(star.m_WorldMatrix, 2), D3DXVECTOR3(0, 0, 1)));
}

TEST(ObjectBillboards, WithoutACameraOrWithTheCameraOnTheAxisThePlacementStays)
{
    Object parent("Parent");
    Object sun(MovingProperties("bb_Sun", {0}, 0));
    sun.m_bBillboard = true;
    sun.m_LocalMatrix = Translation(1, 2, 3);
    parent.AddChild(&sun);
    // Cleared here so that the first half doesn't depend on what ran before.
    g_pBillboardCamera = nullptr;
    parent.UpdateTree();
    EXPECT_TRUE(MatricesNear(sun.m_WorldMatrix, Translation(1, 2, 3), 0.0f));
    // Straight above: no direction in the XY plane to turn to.
    BillboardCamera viewer(Translation(1, 2, 30));
    // The world matrix is built again from the local one, so this checks the new camera and not a
    // result left from the first update.
    parent.UpdateTree();
    EXPECT_TRUE(MatricesNear(sun.m_WorldMatrix, Translation(1, 2, 3), 0.0f));
}
