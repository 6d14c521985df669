// The outside screensaver manager's named events across two processes under
// Wine: the test plays the manager (it creates the four events), a separate
// program plays the player. The player tells the manager about input with
// the restart event, switches the monitor off when the manager's power-off
// event is set and says so with the stop event, and says that input switched
// it on again with the start event.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "Support/ChildProcess.h"
#include "Support/TestFiles.h"

namespace
{
const char kStopTimer[] = "Corvanta screensaver manager event stop timer";
const char kStartTimer[] = "Corvanta screensaver manager event start timer";
const char kRestartTimer[] = "Corvanta screensaver manager event restart timer";
const char kMonitorPowerOff[] = "Corvanta screensaver manager event monitor power off";
const DWORD kPatience = 60000;

// A manual-reset event the test owns, closed at the end.
class ManagerEvent
{
public:
    explicit ManagerEvent(const char* pszName) : m_hEvent(CreateEventA(nullptr, TRUE, FALSE, pszName)) {}
    ~ManagerEvent()
    {
        if (m_hEvent != nullptr)
            CloseHandle(m_hEvent);
    }
    HANDLE Get() const { return m_hEvent; }
    bool IsSet() const { return WaitForSingleObject(m_hEvent, 0) == WAIT_OBJECT_0; }
    bool WaitSet() const { return WaitForSingleObject(m_hEvent, kPatience) == WAIT_OBJECT_0; }

private:
    HANDLE m_hEvent;
};
} // namespace

TEST(ManagerEvents, ThePlayerProcessAnswersTheManagersEvents)
{
    ManagerEvent stop(kStopTimer), start(kStartTimer), restart(kRestartTimer), powerOff(kMonitorPowerOff);
    ASSERT_NE(nullptr, stop.Get());
    ASSERT_NE(nullptr, start.Get());
    ASSERT_NE(nullptr, restart.Get());
    ASSERT_NE(nullptr, powerOff.Get());

    ChildProcess peer;
    ASSERT_TRUE(peer.Start(TestFiles::ProgramFolder() + "\\PowerManagerPeer.exe", ""));

    // Input while the monitor is on restarts the manager's timer, nothing else.
    ASSERT_TRUE(restart.WaitSet()) << "the player never restarted the manager's timer";
    EXPECT_FALSE(stop.IsSet());
    EXPECT_FALSE(start.IsSet());

    // The manager switches the monitor off.
    ASSERT_TRUE(SetEvent(powerOff.Get()));
    ASSERT_TRUE(stop.WaitSet()) << "the player did not stop the manager's timer when the monitor went off";
    ResetEvent(powerOff.Get());

    // Input switches it on again and starts the manager's timer.
    ASSERT_TRUE(start.WaitSet()) << "the player did not start the manager's timer when input came";

    DWORD dwExitCode = 0;
    ASSERT_TRUE(peer.WaitForExit(kPatience, dwExitCode)) << "the player side did not end";
    EXPECT_EQ(0u, dwExitCode);
}
