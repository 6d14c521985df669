// Stand-in for the materials: the depth bias that passes after the first one draw with.
#pragma once

class Material
{
public:
    static void SetMultipassDepthBias(float fBias) { s_fMultipassDepthBias = fBias; }
    static float GetMultipassDepthBias() { return s_fMultipassDepthBias; }

private:
    static float s_fMultipassDepthBias;
};
