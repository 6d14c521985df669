// Stand-in for the materials' texture maps: the process-wide settings the application framework fills.
#pragma once

class Map
{
public:
    // Adjusts the size of a texture about to be made from an image.
    class CTextureSizeModifier
    {
    public:
        virtual ~CTextureSizeModifier() = default;
        virtual void AdjustTextureSize(const char* pszTextureName, unsigned& nWidth, unsigned& nHeight) = 0;
    };

    // Consulted by every map that makes a texture; none when null.
    static CTextureSizeModifier* s_pTextureSizeModifier;

    // Mip levels each map kind creates its textures with.
    static int s_nDiffuseMipLevels;
    static int s_nDiffuseAlphaMipLevels;
    static int s_nLightMipLevels;
    static int s_nAlphaMipLevels;
};
