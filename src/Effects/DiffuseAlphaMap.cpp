// The diffuse-alpha map: its alpha texture, and the merge with the diffuse
// map's colours (the combine failure names what differs).
#include "Effects/DiffuseAlphaMap.h"

#include <cstdio>

#include "Effects/AlphaMap.h"
#include "Graphics/SurfacePixels.h"
#include "Utils/Log.h"

IDirect3DTexture9* DiffuseAlphaMap::LoadTexture(IDirect3DDevice9*, const void* pData, uint32_t nLength,
                                                const MapLoadRequest& request)
{
    return AlphaMap::LoadAlphaTexture(pData, nLength, request, MapImages::FC_DiffuseAlpha, s_nDiffuseAlphaMipLevels,
                            (m_nAddressModes & 1) != 0);
}

void DiffuseAlphaMap::LoadWithDiffuse(const ScenePack::TextureMap& entry, const MapImageTable& images,
                                      MapTextureCache& cache, const DiffuseMap* pDiffuse)
{
    if (!pDiffuse)
    {
        LoadFromScenePack(entry, images, cache);
        return;
    }
    LoadFromScenePack(entry, images, cache, pDiffuse->GetName());
    if (m_bLoaded)
        CombineTextures(*pDiffuse);
}

void DiffuseAlphaMap::CombineTextures(const DiffuseMap& diffuse)
{
    const std::vector<IDirect3DTexture9*>& sources = diffuse.GetTextures();
    if (sources.size() != m_Textures.size() || m_Textures.empty())
        return;
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        IDirect3DTexture9* pOwn = m_Textures[i];
        IDirect3DTexture9* pSource = sources[i];
        if (pOwn && pSource && CopyTextureConvert(pOwn, pSource))
            continue;
        std::string strLine = "Can't combine two textures: '" + m_strName + "' and '" + diffuse.GetName() + "'. ";
        if (pOwn && pSource)
        {
            char szPart[160];
            if (pOwn->GetLevelCount() != pSource->GetLevelCount())
            {
                snprintf(szPart, sizeof(szPart), "There are have different mipmap levels: %u and %u. ",
                         static_cast<unsigned>(pOwn->GetLevelCount()), static_cast<unsigned>(pSource->GetLevelCount()));
                strLine += szPart;
            }
            D3DSURFACE_DESC own = {}, source = {};
            pOwn->GetLevelDesc(0, &own);
            pSource->GetLevelDesc(0, &source);
            if (own.Width != source.Width || own.Height != source.Height)
            {
                snprintf(szPart, sizeof(szPart), "There are have different sizes: (%u, %u) and (%u, %u).",
                         own.Width, own.Height, source.Width, source.Height);
                strLine += szPart;
            }
        }
        LogPrintf(&g_Log, "%s\n", strLine.c_str());
    }
}
