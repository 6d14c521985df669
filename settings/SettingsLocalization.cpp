// The settings program's texts: its own copy of Languages.xml, resource 11,
// read before WinMain runs.
#include "SettingsResources.h"
#include "Utils/Localization.h"

Localization g_Localization = InitLocalization(IDR_LANGUAGES);
