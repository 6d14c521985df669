#include "SceneTestSupport.h"

#include <cmath>
#include <sstream>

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
void SetClock(double dSeconds)
{
    CGlobalDebugTimer* pTimer = static_cast<CGlobalDebugTimer*>(GetGlobalTimer());
    pTimer->SetTimeExact(dSeconds);
}

ScenePack::ObjectProperties Properties(const std::string& strName, const std::vector<int>& times,
                                       const std::vector<D3DXMATRIX>& matrices, int nAnimTimeEnd)
{
    ScenePack::ObjectProperties properties;
    properties.set_name(strName);
    properties.set_animtimeend(nAnimTimeEnd);
    for (size_t i = 0; i < times.size(); ++i)
    {
        ScenePack::MatrixFrame* pFrame = properties.add_matrixframe();
        pFrame->set_time(times[i]);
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
        const float e = i < static_cast<int>(expected.size()) ? expected[i] : 0.0f;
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
