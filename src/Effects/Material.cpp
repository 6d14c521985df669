// Stand-in for the materials: the depth bias of later passes and tuned effect values.
#include "Effects/Material.h"

#include "Engine/Technique.h"

float Material::s_fMultipassDepthBias = 0.0f;

void Material::OnTuningValueChanged(const std::string& strName, int nComponent, float fValue)
{
    if (m_pCurrentTechnique)
        m_pCurrentTechnique->SetTunedComponent(strName, nComponent, fValue);
}
