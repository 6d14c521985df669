// Stand-in for the materials: the depth bias that passes after the first one draw with.
#include "Effects/Material.h"

float Material::s_fMultipassDepthBias = 0.0f;
