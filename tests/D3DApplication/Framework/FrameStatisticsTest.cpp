// The test run's frame statistics: percentiles, the draw-call counter hooked
// into Wine's real device, and the views file the bare drawing replays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "D3DApplication/Framework/FrameStatistics.h"
#include "Support/TempFolder.h"
#include "Support/TestDevice.h"

namespace
{

struct PercentileCase
{
    std::vector<double> values;
    double fFraction;
    double fExpected;
};

TEST(FrameStatistics, PercentilesInterpolateBetweenTheNearestValues)
{
    const PercentileCase cases[] = {
        {{}, 0.5, 0.0},
        {{7.0}, 0.95, 7.0},
        {{4.0, 1.0, 3.0, 2.0}, 0.5, 2.5}, // unsorted, even count
        {{5.0, 1.0, 3.0}, 0.5, 3.0},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 0.95, 20.0},
        {{1.0, 2.0}, 1.5, 2.0}, // fractions past the ends are clamped
    };
    for (const PercentileCase& c : cases)
        EXPECT_DOUBLE_EQ(c.fExpected, CFrameStatistics::Percentile(c.values, c.fFraction)) << c.fFraction;
}

TEST(FrameStatistics, CountsEveryDrawCallOfWinesDeviceAndRecordsTheViews)
{
    TestDevice::Options options;
    TestDevice device(options);
    IDirect3DDevice9* pDevice = device.GetDevice();
    ASSERT_NE(nullptr, pDevice);

    TempFolder folder("frame statistics");
    const std::string strViews = folder / "views.bin";
    _putenv_s("VELLUMAR_FRAME_VIEWS", strViews.c_str());

    CFrameStatistics::CountDrawCalls(pDevice);
    CFrameStatistics::CountDrawCalls(pDevice); // a second call must not hook the hook
    struct Vertex
    {
        float x, y, z, rhw;
        DWORD color;
    };
    const Vertex vertices[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {50, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 50, 0.5f, 1, 0xFFFFFFFF}};
    const WORD indices[3] = {0, 1, 2};
    D3DXMATRIX view, projection;
    D3DXMatrixTranslation(&view, 1.0f, 2.0f, 3.0f);
    D3DXMatrixScaling(&projection, 4.0f, 5.0f, 6.0f);
    {
        CFrameStatistics statistics;
        statistics.BeginFrame(); // before the start: not counted
        statistics.EndFrame(view, projection);
        EXPECT_EQ("", statistics.Summary());
        statistics.Start();
        for (int iFrame = 0; iFrame < 2; ++iFrame)
        {
            statistics.BeginFrame();
            ASSERT_TRUE(SUCCEEDED(pDevice->BeginScene()));
            pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(Vertex));
            pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, vertices,
                                            sizeof(Vertex));
            pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);                // no stream: fails, still a call
            pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1); // no indices: likewise
            pDevice->EndScene();
            pDevice->Present(nullptr, nullptr, nullptr, nullptr);
            statistics.EndFrame(view, projection);
        }
        const std::string strSummary = statistics.Summary();
        EXPECT_NE(std::string::npos, strSummary.find("frames 2,")) << strSummary;
        EXPECT_NE(std::string::npos, strSummary.find("draw calls per frame 4.0")) << strSummary;
    }
    _putenv_s("VELLUMAR_FRAME_VIEWS", "");

    FILE* pFile = std::fopen(strViews.c_str(), "rb");
    ASSERT_NE(nullptr, pFile);
    std::vector<float> floats(100);
    const size_t nRead = std::fread(floats.data(), sizeof(float), floats.size(), pFile);
    std::fclose(pFile);
    ASSERT_EQ(64u, nRead); // two frames of view and projection
    EXPECT_FLOAT_EQ(3.0f, floats[14]);      // the view's z translation
    EXPECT_FLOAT_EQ(6.0f, floats[16 + 10]); // the projection's z scale
    EXPECT_FLOAT_EQ(1.0f, floats[32 + 12]); // the second frame's view
}

} // namespace
