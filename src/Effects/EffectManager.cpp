// Stand-in for the effect library: the process-wide object that the application destroys at shutdown.
#include "Effects/EffectManager.h"

EffectManager* g_pEffectManager = nullptr;
