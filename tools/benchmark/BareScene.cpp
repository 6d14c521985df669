// The bare drawing of scene packs (see the header). Only what the pack says is
// used: the first key frame of each object and the first mesh frame, the
// diffuse picture of each material and whether it is cut out by alpha or two
// sided. Animation, lights and effects are left out on purpose.
#include "BareScene.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <d3dx9tex.h>

#include "Scene/Scene.pb.h"

namespace
{
// Map kinds whose picture is the material's colour, in the order looked for.
const char* const kColourMapKinds[] = {"Diffuse", "DiffuseAlpha"};
// Map kinds that cut the surface out by alpha.
const char* const kAlphaMapKinds[] = {"Alpha", "DiffuseAlpha"};
// The map kind of baked light, multiplied over the colour.
const char kLightMapKind[] = "Light";
// Parent chains deeper than this are taken as loops and end there.
const int kMaxParentDepth = 64;

void MatrixFrom(const ScenePack::Matrix& message, D3DXMATRIX* pMatrix)
{
    D3DXMatrixIdentity(pMatrix);
    float* pValues = static_cast<float*>(*pMatrix);
    for (int i = 0; i < message.values_size() && i < 16; ++i)
        pValues[i] = message.values(i);
}

bool IsOneOf(const std::string& strKind, const char* const* ppKinds, size_t nKinds)
{
    for (size_t i = 0; i < nKinds; ++i)
        if (strKind == ppKinds[i])
            return true;
    return false;
}

template <class T>
void Release(T*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}
} // namespace

CBareScene::~CBareScene()
{
    for (DrawItem& item : m_Items)
    {
        Release(item.pVertices);
        Release(item.pIndices);
    }
    for (auto& texture : m_Textures)
        Release(texture.second);
}

bool CBareScene::AddPack(IDirect3DDevice9* pDevice, const std::string& strPath, std::string* pProblem)
{
    std::ifstream file(strPath, std::ios::binary);
    if (!file)
    {
        *pProblem = "cannot open " + strPath;
        return false;
    }
    const std::string strBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ScenePack::Scene pack;
    if (!pack.ParseFromString(strBytes))
    {
        *pProblem = "cannot parse " + strPath;
        return false;
    }
    if (m_Materials.empty())
        m_Materials.push_back(MaterialStates());
    AddTextures(pDevice, pack);
    AddMaterials(pack);
    AddObjects(pDevice, pack);
    for (const ScenePack::Camera& camera : pack.camera())
    {
        Node& node = m_Nodes[camera.object().name()];
        node.strParent = camera.object().parentname();
        if (camera.object().matrixframe_size() > 0)
            MatrixFrom(camera.object().matrixframe(0).matrix(), &node.local);
        else
            D3DXMatrixIdentity(&node.local);
        if (!m_bHaveCamera)
        {
            m_bHaveCamera = true;
            m_strCamera = camera.object().name();
            MatrixFrom(camera.projectionmatrix(), &m_CameraProjection);
        }
    }
    return true;
}

void CBareScene::AddTextures(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack)
{
    for (const ScenePack::TextureImage& image : pack.textureimage())
    {
        if (m_Textures.count(image.name()) != 0)
            continue;
        IDirect3DTexture9* pTexture = nullptr;
        if (FAILED(D3DXCreateTextureFromFileInMemory(pDevice, image.data().data(), static_cast<UINT>(image.data().size()),
                                                     &pTexture)))
            pTexture = nullptr;
        m_Textures[image.name()] = pTexture;
    }
}

void CBareScene::AddMaterials(const ScenePack::Scene& pack)
{
    for (const ScenePack::Material& material : pack.material())
    {
        MaterialStates states;
        states.bTwoSided = material.twosided();
        if (material.has_alpharef())
            states.dwAlphaRef = static_cast<DWORD>(material.alpharef()) & 0xFF;
        for (const ScenePack::TextureMap& map : material.texturemap())
        {
            if (IsOneOf(map.typename_(), kAlphaMapKinds, std::size(kAlphaMapKinds)))
                states.bAlphaTest = true;
            if (map.typename_() == kLightMapKind && states.pLightMap == nullptr && map.texture_size() > 0)
            {
                auto found = m_Textures.find(map.texture(0));
                if (found != m_Textures.end())
                    states.pLightMap = found->second;
                states.dwLightMapChannel = static_cast<DWORD>(std::max(map.texcoordchannel(), 0));
            }
            if (states.pTexture == nullptr && map.texture_size() > 0 &&
                IsOneOf(map.typename_(), kColourMapKinds, std::size(kColourMapKinds)))
            {
                auto found = m_Textures.find(map.texture(0));
                if (found != m_Textures.end())
                    states.pTexture = found->second;
            }
        }
        m_MaterialIndices[material.name()] = m_Materials.size();
        m_Materials.push_back(states);
    }
}

size_t CBareScene::MaterialIndex(const std::string& strName)
{
    auto found = m_MaterialIndices.find(strName);
    return found == m_MaterialIndices.end() ? 0 : found->second;
}

void CBareScene::AddObjects(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack)
{
    for (const ScenePack::GeomObject& object : pack.geomobject())
    {
        const ScenePack::ObjectProperties& properties = object.object();
        Node& node = m_Nodes[properties.name()];
        node.strParent = properties.parentname();
        if (properties.matrixframe_size() > 0)
            MatrixFrom(properties.matrixframe(0).matrix(), &node.local);
        else
            D3DXMatrixIdentity(&node.local);
        if (object.meshframe_size() == 0)
            continue;
        for (const ScenePack::Mesh& mesh : object.meshframe(0).mesh())
        {
            const DWORD dwFVF = static_cast<DWORD>(mesh.vertexformat());
            const UINT nStride = D3DXGetFVFVertexSize(dwFVF);
            const UINT nVertices = static_cast<UINT>(std::max(mesh.numvertices(), 0));
            const UINT nIndices = static_cast<UINT>(std::max(mesh.numindices(), 0));
            // The same checks the player makes: whole vertices, 16-bit
            // indices, whole triangles.
            if (nStride == 0 || nVertices == 0 || nIndices < 3 || nIndices % 3 != 0 ||
                mesh.vertices().size() != static_cast<size_t>(nVertices) * nStride ||
                mesh.indices().size() != static_cast<size_t>(nIndices) * 2)
                continue;

            DrawItem item;
            item.strOwner = properties.name();
            item.dwFVF = dwFVF;
            item.nStride = nStride;
            item.nVertices = nVertices;
            item.nTriangles = nIndices / 3;
            item.iMaterial = MaterialIndex(mesh.materialname());
            void* pData = nullptr;
            if (FAILED(pDevice->CreateVertexBuffer(static_cast<UINT>(mesh.vertices().size()), D3DUSAGE_WRITEONLY, dwFVF,
                                                   D3DPOOL_MANAGED, &item.pVertices, nullptr)) ||
                FAILED(item.pVertices->Lock(0, 0, &pData, 0)))
            {
                Release(item.pVertices);
                continue;
            }
            std::copy(mesh.vertices().begin(), mesh.vertices().end(), static_cast<char*>(pData));
            item.pVertices->Unlock();
            if (FAILED(pDevice->CreateIndexBuffer(static_cast<UINT>(mesh.indices().size()), D3DUSAGE_WRITEONLY,
                                                  D3DFMT_INDEX16, D3DPOOL_MANAGED, &item.pIndices, nullptr)) ||
                FAILED(item.pIndices->Lock(0, 0, &pData, 0)))
            {
                Release(item.pVertices);
                Release(item.pIndices);
                continue;
            }
            std::copy(mesh.indices().begin(), mesh.indices().end(), static_cast<char*>(pData));
            item.pIndices->Unlock();
            m_Items.push_back(item);
        }
    }
}

D3DXMATRIX CBareScene::WorldOf(const std::string& strName, int nDepth) const
{
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    auto found = m_Nodes.find(strName);
    if (found == m_Nodes.end())
        return world;
    world = found->second.local;
    if (!found->second.strParent.empty() && nDepth < kMaxParentDepth)
        world = world * WorldOf(found->second.strParent, nDepth + 1);
    return world;
}

void CBareScene::Finish()
{
    for (DrawItem& item : m_Items)
        item.world = WorldOf(item.strOwner, 0);
    if (m_bHaveCamera)
        m_CameraWorld = WorldOf(m_strCamera, 0);
    std::stable_sort(m_Items.begin(), m_Items.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.iMaterial < b.iMaterial; });
}

size_t CBareScene::GetTriangleCount() const
{
    size_t nTriangles = 0;
    for (const DrawItem& item : m_Items)
        nTriangles += item.nTriangles;
    return nTriangles;
}

bool CBareScene::GetFirstCamera(float fAspect, D3DXMATRIX* pView, D3DXMATRIX* pProjection) const
{
    (void)fAspect;
    if (!m_bHaveCamera)
        return false;
    // A camera looks down the negative Z axis of its placement, as the
    // player's cameras do.
    D3DXMATRIX placement = m_CameraWorld;
    placement._31 = -placement._31;
    placement._32 = -placement._32;
    placement._33 = -placement._33;
    placement._34 = -placement._34;
    D3DXMatrixInverse(pView, nullptr, &placement);
    *pProjection = m_CameraProjection;
    return true;
}

void CBareScene::SetMaterialStates(IDirect3DDevice9* pDevice, const MaterialStates& states)
{
    // Pixel stages: the picture (or white) as it is, times the baked light
    // map when there is one; no lighting.
    pDevice->SetTexture(0, states.pTexture);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, states.pTexture ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, states.pTexture ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    pDevice->SetTexture(1, states.pLightMap);
    pDevice->SetTextureStageState(1, D3DTSS_COLOROP, states.pLightMap ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, states.pLightMap ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    pDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    pDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, states.dwLightMapChannel);
    pDevice->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pDevice->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Rasteriser.
    pDevice->SetRenderState(D3DRS_CULLMODE, states.bTwoSided ? D3DCULL_NONE : D3DCULL_CCW);
    // Output merger: depth, and the cut-out of alpha-tested materials.
    pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, states.bAlphaTest ? TRUE : FALSE);
    pDevice->SetRenderState(D3DRS_ALPHAREF, states.dwAlphaRef);
    pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

void CBareScene::Draw(IDirect3DDevice9* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& projection) const
{
    pDevice->SetTransform(D3DTS_VIEW, &view);
    pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    size_t iMaterial = static_cast<size_t>(-1);
    for (const DrawItem& item : m_Items)
    {
        if (item.iMaterial != iMaterial)
        {
            iMaterial = item.iMaterial;
            SetMaterialStates(pDevice, m_Materials[iMaterial]);
        }
        pDevice->SetTransform(D3DTS_WORLD, &item.world);
        pDevice->SetFVF(item.dwFVF);
        pDevice->SetStreamSource(0, item.pVertices, 0, item.nStride);
        pDevice->SetIndices(item.pIndices);
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, item.nVertices, 0, item.nTriangles);
    }
}
