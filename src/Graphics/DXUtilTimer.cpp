/*
 * Answers timer commands from one process-wide stopwatch, built on first use over the performance
 * counter if that reports a frequency, else over the millisecond multimedia clock.
 */
#include "Graphics/DXUtil.h"

#include <mmsystem.h>

#include "Graphics/Stopwatch.h"

namespace
{

int64_t ReadPerformanceCounter()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

int64_t ReadMultimediaMilliseconds()
{
    return static_cast<int64_t>(timeGetTime());
}

CStopwatch& ApplicationStopwatch()
{
    // Chosen once, so all readings count in the same ticks.
    static CStopwatch s_stopwatch = [] {
        LARGE_INTEGER frequency;
        if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
            return CStopwatch(ReadPerformanceCounter, frequency.QuadPart);
        return CStopwatch(ReadMultimediaMilliseconds, 1000);
    }();
    return s_stopwatch;
}

} // namespace

float DXUtil::Timer(int command)
{
    return ApplicationStopwatch().Command(command);
}
