// The screensaver switches as Windows and users write them.
#include <cstdint>

#include <gtest/gtest.h>

#include "ScreensaverCommandLine.h"

struct CommandLineCase
{
    const char* pszCommandLine;
    ScreensaverMode mode;
    int32_t number;
};

class ScreensaverCommandLineTable : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(ScreensaverCommandLineTable, GivesModeAndWindow)
{
    const CommandLineCase& c = GetParam();
    ScreensaverCommand command = ParseScreensaverCommandLine(c.pszCommandLine);
    EXPECT_EQ(command.mode, c.mode) << c.pszCommandLine;
    EXPECT_EQ(command.number, c.number) << c.pszCommandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ScreensaverCommandLineTable,
    ::testing::Values(
        // Opened from the shell: no switch at all.
        CommandLineCase{"saver.scr", ModeSettings, 0}, CommandLineCase{"saver.scr ", ModeSettings, 0},
        CommandLineCase{"", ModeSettings, 0},
        CommandLineCase{"saver.scr /c", ModeSettings, 0}, CommandLineCase{"saver.scr /c:0012", ModeSettings, 12},
        CommandLineCase{"saver.scr /c1234", ModeSettings, 1234}, CommandLineCase{"saver.scr /C 1234", ModeSettings, 1234},
        CommandLineCase{"saver.scr /p 1234", ModePreview, 1234},
        // The name's blanks inside quotes do not end it; its slashes and dashes are not switches.
        CommandLineCase{"\"C:\\Program Files\\my-saver\\Vellumar 3D Screensaver.scr\" /p 1234", ModePreview, 1234},
        CommandLineCase{"C:\\WINDOWS\\SYSTEM32\\VELLUM~1.SCR /p 65802", ModePreview, 65802},
        // Windows writes a handle as the decimal of its 32-bit value, signed or
        // unsigned: both forms give the same value; one that fits neither form
        // names no window.
        CommandLineCase{"saver.scr /p:-77", ModePreview, -77},
        CommandLineCase{"saver.scr /p -131805", ModePreview, -131805},
        CommandLineCase{"saver.scr /p 4294835491", ModePreview, -131805},
        CommandLineCase{"saver.scr /p 4294836515", ModePreview, -130781},
        CommandLineCase{"saver.scr /c:2147483647", ModeSettings, 2147483647},
        CommandLineCase{"saver.scr /c:2147483648", ModeSettings, INT32_MIN},
        CommandLineCase{"saver.scr /c -2147483648", ModeSettings, INT32_MIN},
        CommandLineCase{"saver.scr /c 4294967295", ModeSettings, -1},
        CommandLineCase{"saver.scr /p 00000000004294835491", ModePreview, -131805},
        CommandLineCase{"saver.scr /p 4294967296", ModePreview, 0},
        CommandLineCase{"saver.scr /p -2147483649", ModePreview, 0},
        CommandLineCase{"saver.scr /p 99999999999999999999999", ModePreview, 0},
        CommandLineCase{"saver.scr /a 4321", ModeChangePassword, 4321},
        CommandLineCase{"saver.scr /s", ModeRun, 0}, CommandLineCase{"saver.scr /S", ModeRun, 0},
        CommandLineCase{"saver.scr -S", ModeRun, 0}, CommandLineCase{"saver.scr -s", ModeRun, 0},
        CommandLineCase{"saver.scr /x", ModeRun, 0}, CommandLineCase{"saver.scr - s", ModeRun, 0},
        // A switch sign at the very end of the text.
        CommandLineCase{"saver.scr /", ModeRun, 0}, CommandLineCase{"saver.scr -", ModeRun, 0},
        CommandLineCase{"saver.scr /t", ModeNone, 0}, CommandLineCase{"saver.scr /T 99", ModeNone, 0},
        // The first dash anywhere counts.
        CommandLineCase{"saver.scr foo-bar", ModeRun, 0}, CommandLineCase{"saver.scr foo", ModeSettings, 0},
        // A name whose quote is never closed: nothing follows it.
        CommandLineCase{"\"C:\\saver.scr /s", ModeSettings, 0},
        CommandLineCase{"\"saver.scr\"/p 5", ModePreview, 5}));

TEST(ScreensaverCommandLine, NoTextIsTheSettingsDialog)
{
    ScreensaverCommand command = ParseScreensaverCommandLine(nullptr);
    EXPECT_EQ(command.mode, ModeSettings);
    EXPECT_EQ(command.number, 0);
}
