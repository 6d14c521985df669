// Stand-in for the crash report dialog and its mail: the report copy of the player ends at once, sending nothing.
#pragma once

#include <string>
#include <vector>

// Would offer to send the files; ends the process with exit code 1.
[[noreturn]] void ShowCrashReportDialog(const std::vector<std::string>& files);
