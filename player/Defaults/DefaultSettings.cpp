// The player's defaults that depend on the graphics hardware: quality,
// desktop resolution, display mode, sound and music volumes.
#include "VellumarApp.h"

#include "Scenery/Defaults/HardwareDefaults.h"

void CVellumarApp::SetDefaultSettings()
{
    CScreensaverApp::SetDefaultSettings();

    // Before the device list exists (the first reading at start) the adapter
    // is unknown and the modest defaults apply; the reading after it knows.
    const DWORD dwVideoMemory = m_pD3D != nullptr ? QueryDirectDrawVideoMemory() : 0;
    SetHardwareDefaults(m_Settings, MakeHardwareFacts(m_Adapters[0].d3dAdapterIdentifier, m_d3dCaps, dwVideoMemory));
}
