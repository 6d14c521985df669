// The real player (or the stand-in helper program) run by a test as a
// separate process: where the build put them (the suite defines
// VELLUMAR_PLAYER_EXE and VELLUMAR_PLAYER_TEST_HELPER_EXE), and where the
// player's log goes (the current folder, see
// PlayerRegistry::LogIntoCurrentFolder).
#pragma once

#include <string>

#include "Support/ChildProcess.h"
#include "Support/TestFiles.h"

namespace PlayerFiles
{
using TestFiles::CurrentFolder;
using TestFiles::FromBuildPath;
using TestFiles::ReadWholeFile;
using TestFiles::WaitForFileText;

inline std::string PlayerPath()
{
    return FromBuildPath(VELLUMAR_PLAYER_EXE);
}

inline std::string HelperPath()
{
    return FromBuildPath(VELLUMAR_PLAYER_TEST_HELPER_EXE);
}

inline std::string PlayerLogPath()
{
    return CurrentFolder() + "\\Vellumar.log";
}
} // namespace PlayerFiles

class PlayerProcess : public ChildProcess
{
public:
    // The log line of the first frame: from then on input counts.
    static constexpr const char* kFirstFrameLogLine = "Total video memory used:";

    // The player unless another program is given.
    bool Start(const std::string& arguments, DWORD dwCreationFlags = 0, const std::string& program = std::string())
    {
        return ChildProcess::Start(program.empty() ? PlayerFiles::PlayerPath() : program, arguments,
                                   dwCreationFlags);
    }
};
