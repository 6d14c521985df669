// Stand-in for the effect library: the process-wide object that the application destroys at shutdown.
#pragma once

class EffectManager
{
public:
    EffectManager() = default;
    virtual ~EffectManager() = default;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;
};

// The library once something has made it; cleared before it is destroyed.
extern EffectManager* g_pEffectManager;
