// Stand-in for the crash report dialog and its mail: the report copy of the player ends at once, sending nothing.
#include "D3DApplication/CrashHandling/CrashReportDialog.h"

#include <windows.h>

void ShowCrashReportDialog(const std::vector<std::string>& /*files*/)
{
    ExitProcess(1);
}
