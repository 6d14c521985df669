// Frame costs of the screenshot test run. The test run draws a fixed sequence
// of frames in fixed time steps without pacing, so its frame times are the
// player's unpaced cost along a camera path that repeats from run to run. The
// statistics cover the frames after the first screenshot (the seconds before
// it warm the caches up) and go to the log in one line at the end of the run,
// where scripts/benchmark.sh reads them: frame times, the process's CPU time,
// the state cache's passed and filtered calls and the device's draw calls.
//
// With VELLUMAR_FRAME_VIEWS naming a file, the camera's view and projection of
// every measured frame are written there too (16 + 16 floats a frame), so
// that the benchmark's bare drawing program can draw the same frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

class CFrameStatistics
{
public:
    CFrameStatistics() = default;
    ~CFrameStatistics();
    CFrameStatistics(const CFrameStatistics&) = delete;
    CFrameStatistics& operator=(const CFrameStatistics&) = delete;

    // From now on every draw call of the device's kind is counted (the
    // device's function table is shared by all its devices). Once per process.
    static void CountDrawCalls(IDirect3DDevice9* pDevice);
    static uint64_t GetDrawCalls();

    // The measured range starts: frames from here on are counted.
    void Start();
    bool IsStarted() const { return m_bStarted; }
    void BeginFrame();
    // The frame's view and projection go to the views file, when one is asked for.
    void EndFrame(const D3DXMATRIX& view, const D3DXMATRIX& projection);

    // "<label>: frames ..." with every figure, or an empty text when no frame
    // was measured.
    std::string Summary(const char* pszLabel = "Test run statistics") const;

    // The value at a fraction (0..1) of the sorted values, interpolated
    // between the nearest two (0.5 is the median); 0 for no values.
    static double Percentile(std::vector<double> values, double fFraction);

    // The process's user and kernel time in seconds, all threads.
    static double ProcessCpuSeconds();

private:
    bool m_bStarted = false;
    int64_t m_nFrequency = 0;
    int64_t m_nFrameStart = 0;
    std::vector<double> m_FrameMilliseconds;
    // Snapshots at the frame's start, sums over the measured frames (the
    // screenshots between them are left out).
    double m_dCpuAtFrameStart = 0.0;
    uint64_t m_nPassedAtFrameStart = 0;
    uint64_t m_nFilteredAtFrameStart = 0;
    uint64_t m_nDrawsAtFrameStart = 0;
    double m_dCpuSeconds = 0.0;
    uint64_t m_nPassed = 0;
    uint64_t m_nFiltered = 0;
    uint64_t m_nDraws = 0;
    FILE* m_pViews = nullptr;
};
