// The diffuse-alpha map: its alpha texture, and the merge with the diffuse
// map's colours (the combine failure names what differs).
#include "Effects/DiffuseAlphaMap.h"

#include <cstdio>

#include "Effects/AlphaMap.h"
#include "Effects/MapImages.h"
#include "Scene/Scene.pb.h"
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
    if (AdoptDiffuseImages(entry, *pDiffuse))
        return;
    LoadFromScenePack(entry, images, cache, pDiffuse->GetName());
    if (m_bLoaded)
        CombineTextures(*pDiffuse);
}

bool DiffuseAlphaMap::AdoptDiffuseImages(const ScenePack::TextureMap& entry, const DiffuseMap& diffuse)
{
    // A DDS image is made into a texture whole, in its own format, by either
    // map kind; when the mask names the diffuse map's own DDS images (a
    // picture that carries its alpha), the merge would make each texture a
    // second time and copy the same colours into it. The pack's clouds, mist
    // and smoke are such pictures: 9 MB made twice at every start.
    const std::vector<std::string>& names = diffuse.GetImageNames();
    if (s_nDiffuseAlphaMipLevels != s_nDiffuseMipLevels || !m_Textures.empty() || names.empty() ||
        names.size() != diffuse.GetTextures().size() || static_cast<int>(names.size()) != entry.texture_size())
        return false;
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (names[i] != entry.texture(static_cast<int>(i)) || !MapImages::IsDdsName(names[i]))
            return false;
    }
    ReadEntrySettings(entry, diffuse.GetName());
    m_Textures = diffuse.GetTextures();
    m_ImageNames = names;
    m_bLoaded = false; // nothing made
    return true;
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
