// The music tests' entry point. After the tests the process ends at once:
// under Wine a process that has used DirectShow (GStreamer) and DirectSound
// can now and then hang in its exit, after every test has passed and every
// object of ours was released and its threads joined.
#include <gtest/gtest.h>

#include <cstdio>

#include <windows.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int nResult = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(nResult));
    return nResult;
}
