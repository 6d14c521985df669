// The player's process-wide Localization. Kept alone in this file so that a
// program defining its own g_Localization does not pull this one in.
#include "Utils/Localization.h"

Localization g_Localization = InitLocalization(Localization::kPlayerResourceId);
