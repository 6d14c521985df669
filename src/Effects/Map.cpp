// Stand-in for the materials' texture maps: the process-wide settings the application framework fills.
#include "Effects/Map.h"

Map::CTextureSizeModifier* Map::s_pTextureSizeModifier = nullptr;
int Map::s_nDiffuseMipLevels = 0;
int Map::s_nDiffuseAlphaMipLevels = 0;
int Map::s_nLightMipLevels = 0;
int Map::s_nAlphaMipLevels = 0;
