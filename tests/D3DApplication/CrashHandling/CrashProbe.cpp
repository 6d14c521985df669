// A screensaver application that crashes during its start-up, once its log
// is open and the crash handling is installed (in the settings step). Started
// again by its crash handling with "/SHOWEXCEPTION", it goes through the same
// start-up, which shows the report dialog. It has no scene and needs no device.
#include "TestScreensaverApp.h"

namespace
{
const char kProbeProductName[] = "VellumarCrashProbe";
volatile int* volatile g_pNowhere = nullptr;

class CrashingApp : public TestScreensaverApp
{
public:
    CrashingApp() : TestScreensaverApp(GetCommandLineA(), kProbeProductName) {}

    HRESULT ReadSettings() override
    {
        if (!HasSwitch(GetCommandLineA(), "/SHOWEXCEPTION"))
            *g_pNowhere = 1; // an access violation, as a real fault would be
        return TestScreensaverApp::ReadSettings();
    }
};
} // namespace

int main()
{
    CrashingApp app;
    app.Create(GetModuleHandleA(nullptr)); // does not come back
    return 3;
}
