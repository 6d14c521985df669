// The player's entry point: builds the one application object, creates it
// and runs it, then releases what the run left behind.
#include <windows.h>

#include "D3DApplication/Framework/AppErrorCodes.h"
#include "VellumarApp.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE /*hPrevInstance*/, LPSTR lpCmdLine, int /*nCmdShow*/)
{
    int exitCode = kStartupFailureExitCode;
    {
        CVellumarApp application(lpCmdLine);
        HRESULT hr = application.Create(hInstance);
        // A failed start must not look like a normal end to whoever started us.
        if (SUCCEEDED(hr))
            exitCode = application.Run();
        application.ReleaseAfterRun();
    }
    return exitCode;
}
