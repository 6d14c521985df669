/*
 * Gives scene tests a clock that stands still between calls, and builds small inputs whose right
 * answers are easy to work out. A static object picks the timer mode before main runs, and
 * SetClock depends on that choice when it casts the global timer. The pack messages come from one
 * builder: the moving variant only makes its translation matrices and hands them on. Both matrix
 * comparisons likewise end in one element-by-element loop.
 */
#include "SceneTestSupport.h"

#include <cmath>
#include <sstream>

#include "Scene/Mesh.h"
#include "Utils/Timer.h"
#include "Utils/Timers/GlobalDebugTimer.h"

namespace
{
// The scene-object tests run on the test-mode clock, chosen before any
// timer exists.
struct TestModeClock
{
    TestModeClock() { g_TimerMode = 1; }
} g_TestModeClock;
} // namespace

namespace SceneTest
{
Mesh* BoxMesh(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi)
{
    std::vector<D3DXVECTOR3> p;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
    // 101) is (hi.x, lo.y, hi.z). The index list below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        p.emplace_back((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    // Two triangles a face, in the order low z, high z, low y, high y, low x, high x. With lo
    // below hi on each axis, the cross product of a triangle's first two edges points out of the
    // box.
    const std::vector<WORD> indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // Nothing here keeps the pointer, so the caller takes ownership.
    return new Mesh(D3DFVF_XYZ, p.data(), 8, indices.data(), static_cast<unsigned>(indices.size()));
}

void SetClock(double dSeconds)
{
    // The cast is unchecked: it holds only while the timer mode set above makes the global timer
    // this type.
    CGlobalDebugTimer* pTimer = static_cast<CGlobalDebugTimer*>(GetGlobalTimer());
    pTimer->SetTimeExact(dSeconds);
}

ScenePack::ObjectProperties Properties(const std::string& strName, const std::vector<int>& times,
                                       const std::vector<D3DXMATRIX>& matrices, int nAnimTimeEnd)
{
    ScenePack::ObjectProperties properties;
    properties.set_name(strName);
    properties.set_animtimeend(nAnimTimeEnd);
    // times sets the number of keys, so matrices must have at least as many entries.
    for (size_t i = 0; i < times.size(); ++i)
    {
        ScenePack::MatrixFrame* pFrame = properties.add_matrixframe();
        pFrame->set_time(times[i]);
        // The matrix reads as 16 floats row by row, which puts a translation in values 12 to 14.
        const float* pValues = matrices[i];
        for (int k = 0; k < 16; ++k)
            pFrame->mutable_matrix()->add_values(pValues[k]);
    }
    return properties;
}

ScenePack::ObjectProperties MovingProperties(const std::string& strName, const std::vector<int>& times,
                                             int nAnimTimeEnd)
{
    std::vector<D3DXMATRIX> matrices;
    for (int t : times)
        matrices.push_back(Translation(static_cast<float>(t), 0.0f, 0.0f));
    return Properties(strName, times, matrices, nAnimTimeEnd);
}

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

::testing::AssertionResult MatricesNear(const D3DXMATRIX& actual, const std::vector<float>& expected, float fTolerance)
{
    const float* a = actual;
    for (int i = 0; i < 16; ++i)
    {
        // Elements missing from a short list are expected to be zero.
        const float e = i < static_cast<int>(expected.size()) ? expected[i] : 0.0f;
        // The allowance grows with the expected value: at tolerance 0.001 it is 0.001 around 0 and
        // 0.101 around 100. Negating <= instead of writing > makes a NaN fail.
        if (!(std::fabs(a[i] - e) <= fTolerance * (1.0f + std::fabs(e))))
        {
            std::ostringstream text;
            text << "element _" << (i / 4 + 1) << (i % 4 + 1) << " is " << a[i] << ", expected " << e << "\n  actual:";
            for (int k = 0; k < 16; ++k)
                text << ' ' << a[k];
            text << "\n  expected:";
            for (int k = 0; k < 16 && k < static_cast<int>(expected.size()); ++k)
                text << ' ' << expected[k];
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatricesNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float fTolerance)
{
    const float* e = expected;
    return MatricesNear(actual, std::vector<float>(e, e + 16), fTolerance);
}
} // namespace SceneTest
