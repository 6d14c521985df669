// Stand-in for the materials: the depth bias that passes after the first one
// draw with, and the technique that tuned effect values go to.
#pragma once

#include <string>

class Technique;

class Material
{
public:
    static void SetMultipassDepthBias(float fBias) { s_fMultipassDepthBias = fBias; }
    static float GetMultipassDepthBias() { return s_fMultipassDepthBias; }

    // The technique the material draws with; none until an effect is chosen.
    Technique* GetCurrentTechnique() const { return m_pCurrentTechnique; }
    void SetCurrentTechnique(Technique* pTechnique) { m_pCurrentTechnique = pTechnique; }

    // A tuned component of an effect variable changed (bound by
    // Technique::BindTuningValues).
    void OnTuningValueChanged(const std::string& strName, int nComponent, float fValue);

private:
    static float s_fMultipassDepthBias;
    Technique* m_pCurrentTechnique = nullptr;
};
