// The textures a scene's maps made, by (name, map id): one image used by many
// materials gives one texture per map id. The cache holds one reference to
// each texture and gives them back when it goes.
#pragma once

#include <map>
#include <string>
#include <utility>

#include <d3d9.h>

class MapTextureCache
{
public:
    explicit MapTextureCache(IDirect3DDevice9* pDevice) : m_pDevice(pDevice) {}
    MapTextureCache(const MapTextureCache&) = delete;
    MapTextureCache& operator=(const MapTextureCache&) = delete;
    ~MapTextureCache()
    {
        for (auto& entry : m_Textures)
            if (entry.second)
                entry.second->Release();
    }

    IDirect3DDevice9* GetDevice() const { return m_pDevice; }

    IDirect3DTexture9* Find(const std::string& strName, int nMapId) const
    {
        auto it = m_Textures.find(std::make_pair(strName, nMapId));
        return it == m_Textures.end() ? nullptr : it->second;
    }
    // Takes over the caller's reference.
    void Add(const std::string& strName, int nMapId, IDirect3DTexture9* pTexture)
    {
        IDirect3DTexture9*& slot = m_Textures[std::make_pair(strName, nMapId)];
        if (slot && slot != pTexture)
            slot->Release();
        slot = pTexture;
    }
    size_t GetCount() const { return m_Textures.size(); }

private:
    IDirect3DDevice9* m_pDevice;
    std::map<std::pair<std::string, int>, IDirect3DTexture9*> m_Textures;
};
