// Environment maps: a cube texture from a DDS cube file or from six face
// images (with the first image also as a plain texture for sphere mapping),
// the camera-space reflection transform, and the process-wide registry that
// lets materials naming the same images share one cube.
#include "Effects/EnvironmentMap.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include <d3dx9.h>

#include "Effects/MapImages.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/ResourceManager.h"
#include "Graphics/TextureMemory.h"
#include "Scene/Camera.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

namespace
{

// Map name -> cube. Every entry holds its own reference, so a map releasing
// its cube can never leave the registry pointing at a freed texture.
std::unordered_map<std::string, IDirect3DCubeTexture9*>& CubeRegistry()
{
    // Built on first use, so it exists whenever the first map asks for it, whatever the order of
    // static initialisation.
    static std::unordered_map<std::string, IDirect3DCubeTexture9*> registry;
    return registry;
}

// Turns world directions, whose up is z, into cube directions, whose up is y. The rotation takes
// (x, y, z) to (x, z, -y) and the scaling turns the last sign, so the result is (x, z, y): world
// up (0, 0, 1) becomes (0, 1, 0).
const D3DXMATRIX& CubeOrientation()
{
    static const D3DXMATRIX orientation = [] {
        D3DXMATRIX rotation, scaling, result;
        D3DXMatrixRotationX(&rotation, -1.5707964f);
        D3DXMatrixScaling(&scaling, 1.0f, 1.0f, -1.0f);
        D3DXMatrixMultiply(&result, &rotation, &scaling);
        return result;
    }();
    return orientation;
}

// Takes the x and y of a camera-space normal from -1..1 to texture coordinates 0..1, with v
// running downwards: (0, 0) lands on the centre (0.5, 0.5) and (1, 1) on (1, 0).
const D3DXMATRIX kSphereMap(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f,
                            0.0f, 1.0f);

} // namespace

// The copy holds its own reference to the current cube but shares the NamedCube entries, so a cube
// that one copy makes on demand is there for the others too.
EnvironmentMap::EnvironmentMap(const EnvironmentMap& other)
    : Map(other), m_pCubeTexture(other.m_pCubeTexture), m_NamedCubes(other.m_NamedCubes),
      m_bCubeComplete(other.m_bCubeComplete)
{
    if (m_pCubeTexture)
        m_pCubeTexture->AddRef();
}

EnvironmentMap::~EnvironmentMap()
{
    if (m_pCubeTexture)
        m_pCubeTexture->Release();
}

// Runs when the last map sharing the entry lets go of it. An entry that was never asked for, or
// failed, has no cube to release.
EnvironmentMap::NamedCube::~NamedCube()
{
    if (pCube)
        pCube->Release();
}

// The caller owns the one reference of the returned cube. Null means failure, which has already
// been logged.
IDirect3DCubeTexture9* EnvironmentMap::MakeCube(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                                const std::string& strName)
{
    IDirect3DCubeTexture9* pCube = nullptr;
    const HRESULT hr = D3DXCreateCubeTextureFromFileInMemory(pDevice, pData, nLength, &pCube);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "Error creating EnvironmentMap %s: %s\n", strName.c_str(), GetErrorName(hr));
        return nullptr;
    }
    CDeviceStateCache::Instance()->AddLoadedTextureMemory(GetCubeTextureMemorySize(pCube));
    CResourceManager::Instance()->AddTexture(strName.c_str(), pCube);
    return pCube;
}

// Makes a listed cube the first time it is asked for, from the file bytes that LoadTexture kept.
// The pointer stays owned by the entry, so a caller that keeps it must add a reference, as SetCube
// does.
IDirect3DCubeTexture9* EnvironmentMap::FindCube(const std::string& strName)
{
    for (const std::shared_ptr<NamedCube>& pNamed : m_NamedCubes)
    {
        if (pNamed->strName != strName)
            continue;
        if (!pNamed->pCube && !pNamed->strImage.empty())
        {
            pNamed->pCube = MakeCube(pNamed->pDevice, pNamed->strImage.data(),
                                     static_cast<uint32_t>(pNamed->strImage.size()), strName);
            std::string().swap(pNamed->strImage); // made or failed: tried once
        }
        return pNamed->pCube;
    }
    return nullptr;
}

IDirect3DCubeTexture9* EnvironmentMap::ChooseCube(const std::string& strName)
{
    if (m_NamedCubes.empty())
        return m_pCubeTexture;
    // The front entry is made at load time and is listed only if that worked, so this fallback is
    // never null.
    if (strName.empty())
        return m_NamedCubes.front()->pCube;
    if (IDirect3DCubeTexture9* pCube = FindCube(strName))
        return pCube;
    // Update asks again on each call; remembering the name keeps one missing cube from filling the
    // log. Only the latest name is kept.
    if (strName != m_strMissingCube)
    {
        // A path that names a cube the pack lacks still has a mirror.
        LogPrintf(&g_Log, "Warning: environment map %s has no cube %s; it shows its own\n", m_strName.c_str(),
                  strName.c_str());
        m_strMissingCube = strName;
    }
    return m_NamedCubes.front()->pCube;
}

void EnvironmentMap::SetCube(IDirect3DCubeTexture9* pCube)
{
    if (pCube == m_pCubeTexture)
        return;
    // The new cube is referenced before the old one is released. Null is allowed and leaves the
    // map without a cube.
    if (pCube)
        pCube->AddRef();
    if (m_pCubeTexture)
        m_pCubeTexture->Release();
    m_pCubeTexture = pCube;
    m_bChanged = true;
}

void EnvironmentMap::RegisterCube(const std::string& strName, IDirect3DCubeTexture9* pCube)
{
    // A new name gets a null slot, which the checks below rely on. pCube must not be null.
    IDirect3DCubeTexture9*& slot = CubeRegistry()[strName];
    if (slot == pCube)
        return;
    pCube->AddRef();
    if (slot)
        slot->Release();
    slot = pCube;
}

// Returns a borrowed pointer: the registry keeps its reference, and the caller adds its own
// through SetCube.
IDirect3DCubeTexture9* EnvironmentMap::FindRegisteredCube(const std::string& strName)
{
    auto it = CubeRegistry().find(strName);
    return it == CubeRegistry().end() ? nullptr : it->second;
}

void EnvironmentMap::ReleaseCubeRegistry()
{
    for (auto& entry : CubeRegistry())
        entry.second->Release();
    // Without this, later lookups would hand out pointers whose reference is gone.
    CubeRegistry().clear();
}

bool EnvironmentMap::AfterEntryTexture(unsigned nIndex)
{
    // A table of DDS cubes loads on to its last.
    if (nIndex != 0 || !m_NamedCubes.empty())
        return false;
    // Asked after the first image, because that one also supplies the map's own plain texture.
    // With six images it has already begun a new cube, which SetCube drops in favour of the
    // registered one.
    IDirect3DCubeTexture9* pCube = FindRegisteredCube(m_strName);
    if (!pCube)
        return false;
    SetCube(pCube);
    // Makes LoadTexture skip face images that still arrive, which would otherwise be written into
    // the shared cube.
    m_bCubeComplete = true;
    return true;
}

// Has to agree with GetTextureTransformFlags and the matrix from Update: without a cube, the
// normal feeds the sphere map; with one, a reflection vector, or for a level mirror the position,
// which seen from the eye is the view ray.
DWORD EnvironmentMap::GetTexCoordIndex() const
{
    if (!m_pCubeTexture)
        return D3DTSS_TCI_CAMERASPACENORMAL;
    return m_bLevelMirror ? D3DTSS_TCI_CAMERASPACEPOSITION : D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
}

DWORD EnvironmentMap::GetTextureTransformFlags() const
{
    // A cube is addressed by a direction of three components, the flat sphere map by two.
    return m_pCubeTexture ? D3DTTFF_COUNT3 : D3DTTFF_COUNT2;
}

IDirect3DBaseTexture9* EnvironmentMap::GetTexture()
{
    if (m_pCubeTexture)
        return m_pCubeTexture;
    return m_Textures.empty() ? nullptr : m_Textures.front();
}

void EnvironmentMap::Update(float fTime, float fElapsed)
{
    Map::Update(fTime, fElapsed);
    // With a single named cube there is nothing to choose, as LoadTexture has already set it.
    if (m_NamedCubes.size() > 1)
        SetCube(ChooseCube(g_pEnvironmentCamera ? g_pEnvironmentCamera->GetEnvironmentCube() : std::string()));
    if (!m_pCubeTexture)
    {
        m_Transform = kSphereMap;
        m_bChanged = true;
        return;
    }
    if (!g_pEnvironmentCamera)
        return;
    D3DXMATRIX inverse;
    // A view matrix that can't be inverted gives null; the identity then keeps the transform
    // defined.
    if (!D3DXMatrixInverse(&inverse, nullptr, &g_pEnvironmentCamera->m_ViewMatrix))
        D3DXMatrixIdentity(&inverse);
    // Only directions are transformed, so the camera's place must not shift them.
    inverse._41 = inverse._42 = inverse._43 = 0.0f;
    if (m_bLevelMirror)
    {
        // The eye's ray in the world, its height turned over (the world's up
        // is its z).
        D3DXMATRIX flip;
        D3DXMatrixScaling(&flip, 1.0f, 1.0f, -1.0f);
        D3DXMatrixMultiply(&inverse, &inverse, &flip);
    }
    // Row vectors meet the left matrix first: camera to world, with the flip if there is one, then
    // world to cube.
    D3DXMatrixMultiply(&m_Transform, &inverse, &CubeOrientation());
    m_bChanged = true;
}

// Called once per image. It returns a texture only for the first face image, as the plain texture;
// DDS cubes and the other faces end up in members and give null.
IDirect3DTexture9* EnvironmentMap::LoadTexture(IDirect3DDevice9* pDevice, const void* pData, uint32_t nLength,
                                               const MapLoadRequest& request)
{
    const size_t nDot = request.strName.rfind('.');
    std::string strExtension = nDot == std::string::npos ? request.strName : request.strName.substr(nDot + 1);
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 may be.
    std::transform(strExtension.begin(), strExtension.end(), strExtension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    CDeviceStateCache* pState = CDeviceStateCache::Instance();
    const std::string strDamage = MapImages::DdsHeaderDamage(pData, nLength);
    if (!strDamage.empty())
    {
        LogPrintf(&g_Log, "Error creating EnvironmentMap %s: its DDS header is damaged (%s)\n",
                  request.strName.c_str(), strDamage.c_str());
        return nullptr;
    }

    if (strExtension == "DDS")
    {
        std::shared_ptr<NamedCube> pNamed = std::make_shared<NamedCube>();
        pNamed->strName = request.strName;
        pNamed->pDevice = pDevice;
        if (m_NamedCubes.empty())
        {
            // The map's own, drawn by every camera that names none: made now.
            pNamed->pCube = MakeCube(pDevice, pData, nLength, request.strName);
            // Leaves before the entry is listed, so the next DDS image, if there is one, becomes
            // the map's own cube.
            if (!pNamed->pCube)
                return nullptr;
            SetCube(pNamed->pCube);
            // Only the first cube is registered, under the map's name. By now the entry, the map
            // and the registry each hold a reference.
            RegisterCube(m_strName, pNamed->pCube);
        }
        else
            pNamed->strImage.assign(static_cast<const char*>(pData), nLength);
        m_NamedCubes.push_back(std::move(pNamed));
        m_bCubeComplete = true;
        return nullptr;
    }

    if (m_bCubeComplete)
        return nullptr;
    // With seven images, number 0 is only the plain texture and 1 to 6 become faces 0 to 5. With
    // six, number 0 serves as both the plain texture and face 0.
    const bool bSeparatePlain = request.nTextureCount > 6;
    const int nFace = bSeparatePlain ? static_cast<int>(request.nIndex) - 1 : static_cast<int>(request.nIndex);
    const D3DFORMAT format = MapImages::ChooseFormat(MapImages::FC_Opaque);

    IDirect3DTexture9* pPlain = nullptr;
    if (request.nIndex == 0)
    {
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            pDevice, pData, nLength, request.nWidth, request.nHeight, 1, 0, format, D3DPOOL_MANAGED,
            D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr, &pPlain);
        if (FAILED(hr))
        {
            // A failed plain texture doesn't end the call: with six images the same data is still
            // tried as face 0.
            pPlain = nullptr;
            LogPrintf(&g_Log, "Error in %s, line %u\n", __FILE__, static_cast<unsigned>(__LINE__));
            LogPrintf(&g_Log, "Error creating EnvironmentMap %s: %s\n", request.strName.c_str(), GetErrorName(hr));
        }
        else
        {
            pState->AddLoadedTextureMemory(GetTextureMemorySize(pPlain));
            CResourceManager::Instance()->AddTexture(request.strName.c_str(), pPlain);
        }
        if (bSeparatePlain)
            return pPlain;
    }
    if (nFace < 0 || nFace > 5)
        return pPlain;

    if (!m_pCubeTexture)
    {
        IDirect3DCubeTexture9* pCube = nullptr;
        // A face needs an edge: without a requested size take the image's own width.
        UINT nEdge = request.nWidth;
        if (nEdge == 0)
        {
            D3DXIMAGE_INFO info = {};
            nEdge = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(pData, nLength, &info)) ? info.Width : 0;
        }
        if (nEdge == 0 || FAILED(D3DXCreateCubeTexture(pDevice, nEdge, 1, 0, format, D3DPOOL_MANAGED, &pCube)))
        {
            LogPrintf(&g_Log, "Warning: Can't create cube environment map!\n");
            // Stops the remaining faces from trying again and repeating the warning; the map falls
            // back to its plain texture.
            m_bCubeComplete = true;
            return pPlain;
        }
        pState->AddCreatedTextureMemory(GetCubeTextureMemorySize(pCube)); // all six faces;
        CResourceManager::Instance()->AddTexture(request.strName.c_str(), pCube);
        SetCube(pCube);
        // SetCube has added the map's own reference, so the one from creation is given back.
        pCube->Release();
    }
    IDirect3DSurface9* pSurface = nullptr;
    HRESULT hr = m_pCubeTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(nFace), 0, &pSurface);
    if (SUCCEEDED(hr))
        hr = D3DXLoadSurfaceFromFileInMemory(pSurface, nullptr, nullptr, pData, nLength, nullptr, D3DX_DEFAULT, 0,
                                             nullptr);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "Error in %s, line %u\n", __FILE__, static_cast<unsigned>(__LINE__));
        LogPrintf(&g_Log, "Error: %s\n", GetErrorName(hr));
    }
    // GetCubeMapSurface adds a reference to the surface. The pointer is still null if that call
    // was what failed.
    if (pSurface)
        pSurface->Release();
    m_bChanged = true;
    if (nFace == 5)
    {
        m_bCubeComplete = true;
        // Registered only at the last face, so other maps never pick up a cube that is still being
        // filled. This counts on the faces arriving in order.
        RegisterCube(m_strName, m_pCubeTexture);
    }
    return pPlain;
}
