// The bare drawing of scene packs (see the header). Only what the pack says is
// used: the first key frame of each object and the first mesh frame, each
// material's colours, its maps' pictures and coordinate sets, whether it is
// cut out by alpha and whether it is two sided; the fog and ambient light come
// from the player's tuning text. Animation and texture animation are left out
// on purpose.
#include "BareScene.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <d3dx9tex.h>

#include "Scene/Scene.pb.h"
#include "Utils/TuningControl.h"

namespace
{
// Map kinds whose picture is the material's colour, in the order looked for.
const char* const kColourMapKinds[] = {"Diffuse", "DiffuseAlpha"};
// The map kind that makes a surface see-through, blended over what is behind.
const char kAlphaMapKind[] = "Alpha";
// The map kind of baked light, multiplied over the colour.
const char kLightMapKind[] = "Light";
// The map kind of the mirrored sky: a cube picture.
const char kEnvironmentMapKind[] = "Environment";
// Objects the player draws first, under the mountains' own fog.
const char kMountainPrefix[] = "Mountain";
// Texture stages the player's effects may leave set.
const DWORD kStages = 4;
// How the player's effects read their maps' mip levels: from the nearest one
// (a software renderer pays for every level it reads).
const DWORD kMipFilter = D3DTEXF_POINT;
// Parent chains deeper than this are taken as loops and end there.
const int kMaxParentDepth = 64;

// Starts from identity and overwrites only the values the message holds, so a short or empty
// message still gives a usable matrix and values past the sixteenth are ignored. The order is
// D3DX's row by row, with the translation in values 12 to 14.
void MatrixFrom(const ScenePack::Matrix& message, D3DXMATRIX* pMatrix)
{
    D3DXMatrixIdentity(pMatrix);
    float* pValues = static_cast<float*>(*pMatrix);
    for (int i = 0; i < message.values_size() && i < 16; ++i)
        pValues[i] = message.values(i);
}

D3DCOLORVALUE ColourFrom(const ScenePack::Color& message)
{
    return D3DCOLORVALUE{message.r(), message.g(), message.b(), message.a()};
}

// Clamps each channel to 0..1 before scaling, so an over-bright colour cannot spill into the
// neighbouring byte. Adding 0.5 rounds to nearest: 0.5 becomes 128.0 and is stored as 128. Alpha
// is always opaque.
D3DCOLOR PackedColour(float r, float g, float b)
{
    auto channel = [](float f) { return static_cast<DWORD>(std::min(std::max(f, 0.0f), 1.0f) * 255.0f + 0.5f); };
    return D3DCOLOR_ARGB(0xFF, channel(r), channel(g), channel(b));
}

// SetRenderState takes a DWORD even for float states, so the bits must pass unconverted: 1.0f goes
// in as 0x3F800000, where a plain cast would give 1. Copying with memcpy avoids reading a float
// through a DWORD pointer.
DWORD FloatBits(float fValue)
{
    DWORD dwBits;
    std::memcpy(&dwBits, &fValue, sizeof(dwBits));
    return dwBits;
}

// The pack's address modes of a map: two bits each for U and V, counted
// from wrap.
DWORD AddressU(const ScenePack::TextureMap& map)
{
    // U sits in bits 2 and 3, V in bits 4 and 5. A value of 24 gives U (24 >> 2) & 3 = 2, which is
    // clamp, and V (24 >> 4) & 3 = 1, which is mirror. The mask keeps the result within the four
    // modes from wrap to border.
    return ((static_cast<DWORD>(map.addressmodes()) >> 2) & 3) + D3DTADDRESS_WRAP;
}

DWORD AddressV(const ScenePack::TextureMap& map)
{
    return ((static_cast<DWORD>(map.addressmodes()) >> 4) & 3) + D3DTADDRESS_WRAP;
}

bool IsOneOf(const std::string& strKind, const char* const* ppKinds, size_t nKinds)
{
    for (size_t i = 0; i < nKinds; ++i)
        if (strKind == ppKinds[i])
            return true;
    return false;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. Accepting null
// matters here: textures that failed to load are stored as null, and a buffer may never have been
// made.
template <class T>
void Release(T*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}
} // namespace

// Only the items and the two texture maps own device objects. The pointers in m_Materials are
// borrowed from those maps and must not be released as well.
CBareScene::~CBareScene()
{
    for (DrawItem& item : m_Items)
    {
        Release(item.pVertices);
        Release(item.pIndices);
    }
    for (auto& texture : m_Textures)
        Release(texture.second);
    for (auto& cube : m_CubeTextures)
        Release(cube.second);
}

// The steps build on one another: materials look up the textures made just before, and meshes look
// up material indices. Packs add to the same tables, so a pack can use textures and materials of
// earlier ones. A file that fails to open or parse returns before anything is added.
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
    // Slot 0 is the fallback that MaterialIndex returns for unknown names, so it must exist before
    // the first real material is added, and only once across packs.
    if (m_Materials.empty())
        m_Materials.push_back(MaterialStates());
    AddTextures(pDevice, pack);
    AddMaterials(pDevice, pack);
    AddLights(pack);
    AddObjects(pDevice, pack);
    for (const ScenePack::Camera& camera : pack.camera())
    {
        // Every camera becomes a node, even when it is not the first, because other objects may
        // name it as their parent.
        Node& node = m_Nodes[camera.object().name()];
        node.strParent = camera.object().parentname();
        if (camera.object().matrixframe_size() > 0)
            MatrixFrom(camera.object().matrixframe(0).matrix(), &node.local);
        else
            D3DXMatrixIdentity(&node.local);
        // The first camera over all packs wins. Only its name is kept here, since its parent may
        // come in a later pack; Finish works out the placement.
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
        // The first picture of a name wins across packs. Making it again would overwrite the
        // stored pointer and lose the only reference to the earlier texture, which materials may
        // already use.
        if (m_Textures.count(image.name()) != 0)
            continue;
        IDirect3DTexture9* pTexture = nullptr;
        if (FAILED(D3DXCreateTextureFromFileInMemory(pDevice, image.data().data(), static_cast<UINT>(image.data().size()),
                                                     &pTexture)))
            pTexture = nullptr;
        // A picture that cannot be decoded is stored as null, so the name counts as known and a
        // material using it is treated as having no picture.
        m_Textures[image.name()] = pTexture;
    }
}

void CBareScene::AddMaterials(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack)
{
    // Only the first texture name of a map is used. A map without one, an unknown name and a
    // failed picture all give null, which the choice of look below relies on.
    auto texture = [this](const ScenePack::TextureMap& map) -> IDirect3DTexture9* {
        auto found = map.texture_size() > 0 ? m_Textures.find(map.texture(0)) : m_Textures.end();
        return found == m_Textures.end() ? nullptr : found->second;
    };
    // A light or alpha map goes to stage 1, read through its own coordinate
    // set and address modes.
    auto useSecondMap = [&texture](MaterialStates& states, Look look, const ScenePack::TextureMap& map) {
        states.look = look;
        states.pSecond = texture(map);
        // A negative channel would turn into a huge index when cast to DWORD, so it is raised to
        // 0.
        states.dwSecondChannel = static_cast<DWORD>(std::max(map.texcoordchannel(), 0));
        states.dwSecondAddressU = AddressU(map);
        states.dwSecondAddressV = AddressV(map);
    };
    for (const ScenePack::Material& material : pack.material())
    {
        MaterialStates states;
        states.bTwoSided = material.twosided();
        // Keeps the low eight bits, the range the alpha test compares with. Without a reference
        // the value is 0, and since the test is greater-or-equal, nothing is cut out.
        states.dwAlphaRef = material.has_alpharef() ? static_cast<DWORD>(material.alpharef()) & 0xFF : 0;
        states.colours.Diffuse = ColourFrom(material.diffuse());
        states.colours.Ambient = ColourFrom(material.ambient());
        states.colours.Specular = ColourFrom(material.specular());
        states.colours.Emissive = ColourFrom(material.emissive());
        states.colours.Power = material.power();
        // The first map of each kind is remembered and the look is chosen once all maps are seen,
        // so their order in the material does not decide it. A material with a picture, an alpha
        // map and a light map becomes kBlended, and its light map is not drawn.
        const ScenePack::TextureMap* pLight = nullptr;
        const ScenePack::TextureMap* pAlpha = nullptr;
        const ScenePack::TextureMap* pEnvironment = nullptr;
        for (const ScenePack::TextureMap& map : material.texturemap())
        {
            // Testing the pointer rather than a flag lets a later colour map step in when an
            // earlier one has no usable picture.
            if (states.pTexture == nullptr && IsOneOf(map.typename_(), kColourMapKinds, std::size(kColourMapKinds)))
            {
                states.pTexture = texture(map);
                states.dwAddressU = AddressU(map);
                states.dwAddressV = AddressV(map);
            }
            else if (map.typename_() == kLightMapKind && pLight == nullptr)
                pLight = &map;
            else if (map.typename_() == kAlphaMapKind && pAlpha == nullptr)
                pAlpha = &map;
            else if (map.typename_() == kEnvironmentMapKind && pEnvironment == nullptr)
                pEnvironment = &map;
        }
        // The player's effects by the maps they need, the most specific
        // first, as its effect choice goes.
        if (states.pTexture == nullptr)
            states.look = kPlain;
        else if (pAlpha != nullptr)
            useSecondMap(states, kBlended, *pAlpha);
        else if (pLight != nullptr)
            useSecondMap(states, kLightMapped, *pLight);
        else if (pEnvironment != nullptr && pEnvironment->texture_size() > 0)
        {
            states.look = kMirroring;
            const std::string& strCube = pEnvironment->texture(0);
            // Each cube name is tried once. The outcome is kept even when it is null, so further
            // materials with that name share it without decoding again.
            if (m_CubeTextures.count(strCube) == 0)
            {
                IDirect3DCubeTexture9* pCube = nullptr;
                for (const ScenePack::TextureImage& image : pack.textureimage())
                {
                    if (image.name() == strCube &&
                        FAILED(D3DXCreateCubeTextureFromFileInMemory(pDevice, image.data().data(),
                                                                     static_cast<UINT>(image.data().size()), &pCube)))
                        pCube = nullptr;
                }
                m_CubeTextures[strCube] = pCube;
            }
            states.pCube = m_CubeTextures[strCube];
        }
        else
            states.look = kDiffuse;
        // The size before the push is the index the new entry gets: with only the fallback
        // present, the first material becomes 1. A repeated name points to the newest entry, while
        // meshes already loaded keep the older index.
        m_MaterialIndices[material.name()] = m_Materials.size();
        m_Materials.push_back(states);
    }
}

void CBareScene::AddLights(const ScenePack::Scene& pack)
{
    // The device's kinds in the pack's order of kinds.
    const D3DLIGHTTYPE kTypes[] = {D3DLIGHT_POINT, D3DLIGHT_SPOT, D3DLIGHT_DIRECTIONAL};
    for (const ScenePack::Light& message : pack.light())
    {
        D3DLIGHT9 light = {};
        // A kind outside the table, including a negative one that the cast makes huge, is taken as
        // directional instead of reading past the array.
        light.Type = kTypes[std::min<size_t>(static_cast<size_t>(message.type()), std::size(kTypes) - 1)];
        light.Diffuse = ColourFrom(message.diffuse());
        light.Specular = ColourFrom(message.specular());
        light.Ambient = ColourFrom(message.ambient());
        // Light strength is divided by the sum of the attenuation terms. A constant term of 1 with
        // zero linear and quadratic terms gives 1 / 1, no fading; all three at zero would leave
        // nothing to divide by.
        light.Range = message.has_range() ? message.range() : 1.0e6f;
        light.Falloff = message.falloff();
        light.Attenuation0 = message.has_attenconst() ? message.attenconst() : 1.0f;
        light.Attenuation1 = message.attenlinear();
        light.Attenuation2 = message.attenquad();
        light.Theta = message.theta();
        light.Phi = message.phi();
        m_Lights.push_back(light);
        // Runs parallel to m_Lights: Finish pairs the two by index, so both must grow together.
        m_LightOwners.push_back(message.object().name());
        // Lights, cameras and objects share one table of nodes by name, so any of them can be a
        // parent. Without a key frame the matrix must be set to identity, as a new node does not
        // start as one and a repeated name would keep its former placement.
        Node& node = m_Nodes[message.object().name()];
        node.strParent = message.object().parentname();
        if (message.object().matrixframe_size() > 0)
            MatrixFrom(message.object().matrixframe(0).matrix(), &node.local);
        else
            D3DXMatrixIdentity(&node.local);
    }
}

size_t CBareScene::MaterialIndex(const std::string& strName)
{
    auto found = m_MaterialIndices.find(strName);
    return found == m_MaterialIndices.end() ? 0 : found->second;
}

void CBareScene::AddObjects(IDirect3DDevice9* pDevice, const ScenePack::Scene& pack)
{
    // A pack's ambient colour lights each of its objects, as the player's
    // scene has it; a pack without one leaves them to the tuned colour.
    const bool bPackAmbient = pack.has_environment();
    // An environment without an ambient colour still overrides the tuned one, with black. Only a
    // pack with no environment at all leaves bPackAmbient false.
    const D3DCOLOR dwPackAmbient =
        pack.has_environment() && pack.environment().has_ambient()
            ? PackedColour(pack.environment().ambient().r(), pack.environment().ambient().g(),
                           pack.environment().ambient().b())
            : D3DCOLOR_ARGB(0xFF, 0, 0, 0);
    for (const ScenePack::GeomObject& object : pack.geomobject())
    {
        const ScenePack::ObjectProperties& properties = object.object();
        Node& node = m_Nodes[properties.name()];
        node.strParent = properties.parentname();
        if (properties.matrixframe_size() > 0)
            MatrixFrom(properties.matrixframe(0).matrix(), &node.local);
        else
            D3DXMatrixIdentity(&node.local);
        // This comes after the node is stored, because an object without meshes can still be the
        // parent that places others.
        if (object.meshframe_size() == 0)
            continue;
        for (const ScenePack::Mesh& mesh : object.meshframe(0).mesh())
        {
            const DWORD dwFVF = static_cast<DWORD>(mesh.vertexformat());
            // The stride follows from the vertex format, not from the pack. Position, normal and
            // one 2D coordinate set make 12 + 12 + 8 = 32 bytes, so 24 vertices must bring exactly
            // 768 bytes; 36 indices must bring 72 bytes and make 12 triangles. A mesh that fails
            // is left out and the rest still load.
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
            // Matches the start of the name, case included. A name shorter than the prefix
            // compares unequal, so it needs no length check.
            item.bMountain = properties.name().compare(0, std::strlen(kMountainPrefix), kMountainPrefix) == 0;
            item.bAmbientOverride = bPackAmbient;
            item.dwAmbient = dwPackAmbient;
            void* pData = nullptr;
            // Lock is reached only when the buffer was made. The managed pool keeps a system
            // memory copy, so the buffers need not be filled again after a device reset.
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
                // DrawItem has no destructor, so an item dropped here must give up both buffers by
                // hand, including the vertex buffer already filled.
                Release(item.pVertices);
                Release(item.pIndices);
                continue;
            }
            std::copy(mesh.indices().begin(), mesh.indices().end(), static_cast<char*>(pData));
            item.pIndices->Unlock();
            // The copy in m_Items now owns the buffers, and the destructor releases them. Its
            // world matrix is not set until Finish runs.
            m_Items.push_back(item);
        }
    }
}

// Multiplies the node's matrix by its parent's world matrix, child first, as row vectors need: an
// offset of (1,0,0) under a parent at (0,5,0) ends at (1,5,0). An unknown name gives identity, so
// a missing parent leaves the child as a root. A loop of parents stops once nDepth reaches
// kMaxParentDepth.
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

// Must follow the last AddPack, since a parent may be in any pack, and come before Draw, which
// reads the matrices and relies on the sorted order.
void CBareScene::Finish()
{
    for (DrawItem& item : m_Items)
        item.world = WorldOf(item.strOwner, 0);
    for (size_t i = 0; i < m_Lights.size(); ++i)
    {
        const D3DXMATRIX world = WorldOf(m_LightOwners[i], 0);
        // Row 4 of the matrix is the position and row 3 the Z axis. Lights shine down their
        // negative Z axis, so an unrotated light points along (0,0,-1).
        m_Lights[i].Position = D3DXVECTOR3(world._41, world._42, world._43);
        m_Lights[i].Direction = D3DXVECTOR3(-world._31, -world._32, -world._33);
    }
    if (m_bHaveCamera)
        m_CameraWorld = WorldOf(m_strCamera, 0);
    // The mountains first (the player draws them before the landscape),
    // blended surfaces last (over what lies behind them), by material between.
    auto rank = [this](const DrawItem& item) {
        // The mountain test comes first, so a blended mountain mesh stays with the mountains and
        // does not move to the end.
        return item.bMountain ? 0 : m_Materials[item.iMaterial].look == kBlended ? 2 : 1;
    };
    // Grouping by material index lets Draw set the states once per run of equal materials. The
    // sort is stable, so meshes with the same rank and material keep their loading order.
    std::stable_sort(m_Items.begin(), m_Items.end(), [&rank](const DrawItem& a, const DrawItem& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.iMaterial < b.iMaterial;
    });
}

CBareScene::Fog CBareScene::ReadFog(TuningControl& tuning, const std::string& strPrefix)
{
    auto value = [&](const char* pszKey) { return *tuning.DefineValue(strPrefix + pszKey, 0.0f); };
    Fog fog;
    const float fMode = value("Mode");
    // The fraction is dropped, so 1, 2 and 3 select exponential, squared exponential and linear
    // fog, and 2.7 counts as 2. Zero, negative values and 4 or more mean no fog, as does a
    // fraction below 1, which is cut to 0.
    fog.dwMode = fMode > 0.0f && fMode < 4.0f ? static_cast<DWORD>(fMode) : D3DFOG_NONE;
    fog.dwColour = PackedColour(value("ColorR"), value("ColorG"), value("ColorB"));
    fog.fDensity = value("Density");
    fog.fStart = value("LinearStart");
    fog.fEnd = value("LinearEnd");
    return fog;
}

void CBareScene::SetTuning(const std::string& strText)
{
    // The control lives only for this call, so the values are copied into members. The mountains'
    // keys extend the scene's prefix: Fog.Mode against Fog.Mountains.Mode.
    TuningControl tuning;
    tuning.LoadControlText(strText);
    m_SceneFog = ReadFog(tuning, "Fog.");
    m_MountainFog = ReadFog(tuning, "Fog.Mountains.");
    m_dwAmbient = PackedColour(*tuning.DefineValue("Ambient.r", 1.0f), *tuning.DefineValue("Ambient.g", 1.0f),
                               *tuning.DefineValue("Ambient.b", 1.0f));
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
    // Negating the third row flips the camera's Z axis before the inverse is taken, because the
    // projection looks along positive Z. With an unrotated camera at the origin, a point at
    // (0,0,-5) gets view depth +5 and is in front. Needs Finish to have placed the camera.
    placement._31 = -placement._31;
    placement._32 = -placement._32;
    placement._33 = -placement._33;
    placement._34 = -placement._34;
    D3DXMatrixInverse(pView, nullptr, &placement);
    *pProjection = m_CameraProjection;
    return true;
}

void CBareScene::SetFog(IDirect3DDevice9* pDevice, const Fog& fog)
{
    // Per-vertex fog, as the player's fog records set it.
    pDevice->SetRenderState(D3DRS_FOGENABLE, fog.dwMode != D3DFOG_NONE ? TRUE : FALSE);
    pDevice->SetRenderState(D3DRS_FOGCOLOR, fog.dwColour);
    pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, fog.dwMode);
    // Start and end count only for linear fog and density only for the exponential kinds; setting
    // all of them leaves no value behind from the other fog.
    pDevice->SetRenderState(D3DRS_FOGSTART, FloatBits(fog.fStart));
    pDevice->SetRenderState(D3DRS_FOGEND, FloatBits(fog.fEnd));
    pDevice->SetRenderState(D3DRS_FOGDENSITY, FloatBits(fog.fDensity));
}

// Sets the states that differ between looks in full each time, because the device keeps what the
// previous material left. A state added for one look must also be reset for the others. The view
// is used only by kMirroring.
void CBareScene::SetMaterialStates(IDirect3DDevice9* pDevice, const MaterialStates& states, const D3DXMATRIX& view)
{
    // Vertex processing: the material's colours under the ambient light and
    // the packs' lights (set once a frame).
    pDevice->SetMaterial(&states.colours);
    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The reflection vector is computed from the normal, so a scaled world matrix would distort
    // the mirrored sky unless normals are brought back to unit length.
    pDevice->SetRenderState(D3DRS_NORMALIZENORMALS, states.look == kMirroring ? TRUE : FALSE);

    // Pixel stages. Stage 0: the picture times the lit colour (or the lit
    // colour alone).
    const bool bPicture = states.look != kPlain;
    pDevice->SetTexture(0, bPicture ? states.pTexture : nullptr);
    pDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, bPicture ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, bPicture ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Its alpha: the picture's cut-out or share of the mirror, else the lit
    // colour's.
    const bool bPictureAlpha = states.look == kDiffuse || states.look == kMirroring;
    // kDiffuse multiplies picture and lit alpha, so 0.8 and 0.5 give 0.4 for the alpha test.
    // kMirroring passes the picture's alpha alone, as stage 1 uses it for the blend. The other
    // looks pass the lit alpha.
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, states.look == kDiffuse ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, bPictureAlpha ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, states.dwAddressU);
    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, states.dwAddressV);
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, kMipFilter);

    // Stage 1: the light map multiplied in, the alpha map's see-through, or
    // the sky cube mirrored by the camera-space reflection.
    switch (states.look)
    {
    case kLightMapped:
    case kBlended:
        pDevice->SetTexture(1, states.pSecond);
        pDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, states.dwSecondChannel);
        // kMirroring leaves a three-component transform on this stage. Unless it is switched off,
        // the next light or alpha map would have its coordinates run through the cube's matrix.
        pDevice->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        // The two looks mirror each other: a light map multiplies the colour and leaves alpha as
        // it was, while an alpha map leaves the colour and multiplies alpha by its own alpha
        // channel.
        pDevice->SetTextureStageState(1, D3DTSS_COLOROP,
                                      states.look == kLightMapped ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, states.look == kLightMapped ? D3DTA_TEXTURE : D3DTA_CURRENT);
        pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP,
                                      states.look == kLightMapped ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
        pDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, states.look == kLightMapped ? D3DTA_CURRENT : D3DTA_TEXTURE);
        pDevice->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        pDevice->SetSamplerState(1, D3DSAMP_ADDRESSU, states.dwSecondAddressU);
        pDevice->SetSamplerState(1, D3DSAMP_ADDRESSV, states.dwSecondAddressV);
        pDevice->SetSamplerState(1, D3DSAMP_MIPFILTER, kMipFilter);
        break;
    case kMirroring:
    {
        // Camera-space reflection turned back into the world's directions,
        // then into the cube's (its Y is the world's Z, its Z mirrored).
        D3DXMATRIX toWorld, rotation, scaling, toCube;
        D3DXMatrixInverse(&toWorld, nullptr, &view);
        // Reflection vectors are directions, so the camera's position must not shift them; only
        // the rotation is kept.
        toWorld._41 = toWorld._42 = toWorld._43 = 0.0f;
        D3DXMatrixRotationX(&rotation, -D3DX_PI / 2);
        D3DXMatrixScaling(&scaling, 1.0f, 1.0f, -1.0f);
        // The net effect is a swap of Y and Z: the world's up (0,0,1) is turned to (0,1,0), and
        // (0,1,0) ends at (0,0,1). The order matters, since each factor works on the result of the
        // one before.
        toCube = toWorld * rotation * scaling;
        pDevice->SetTransform(D3DTS_TEXTURE1, &toCube);
        pDevice->SetTexture(1, states.pCube);
        pDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        pDevice->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        // The alpha arriving from stage 0 is the share of the lit picture: at 0.75 the result is
        // three quarters picture and one quarter sky.
        pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDCURRENTALPHA);
        pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        pDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        pDevice->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        pDevice->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        pDevice->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        break;
    }
    default:
        pDevice->SetTexture(1, nullptr);
        pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        break;
    }
    pDevice->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The first disabled stage ends the chain, so whatever was left on stage 2 and beyond has no
    // effect.
    pDevice->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pDevice->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // Rasteriser.
    pDevice->SetRenderState(D3DRS_CULLMODE, states.bTwoSided ? D3DCULL_NONE : D3DCULL_CCW);
    // Output merger: depth, the cut-out of the plain picture, the blend of
    // the see-through one.
    pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    // Blended surfaces are still hidden by nearer solid ones, but do not write depth, or they
    // would hide other see-through surfaces drawn after them.
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, states.look == kBlended ? FALSE : TRUE);
    pDevice->SetRenderState(D3DRS_ALPHATESTENABLE, states.look == kDiffuse ? TRUE : FALSE);
    // With a reference of 128, a pixel of alpha 100 is dropped and one of 128 is kept. The value
    // matters only for kDiffuse, where the test is on.
    pDevice->SetRenderState(D3DRS_ALPHAREF, states.dwAlphaRef);
    pDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, states.look == kBlended ? TRUE : FALSE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void CBareScene::Draw(IDirect3DDevice9* pDevice, const D3DXMATRIX& view, const D3DXMATRIX& projection) const
{
    pDevice->SetTransform(D3DTS_VIEW, &view);
    pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    // Without shaders the device uses its fixed-function path; the lighting, fog and stage states
    // set here would otherwise not decide the picture.
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    for (DWORD dwStage = 0; dwStage < kStages; ++dwStage)
        pDevice->SetTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // Uses the first eight lights in loading order, the usual limit of active lights in
    // fixed-function hardware; further ones are not drawn with.
    for (DWORD i = 0; i < static_cast<DWORD>(m_Lights.size()) && i < 8; ++i)
    {
        pDevice->SetLight(i, &m_Lights[i]);
        pDevice->LightEnable(i, TRUE);
    }
    pDevice->SetRenderState(D3DRS_AMBIENT, m_dwAmbient);
    D3DCOLOR dwAmbient = m_dwAmbient;
    // The start values match no item, since no index is this large and the mountain flag is 0 or
    // 1. The first mesh therefore always sets its fog and material.
    size_t iMaterial = static_cast<size_t>(-1);
    int nFog = -1;
    for (const DrawItem& item : m_Items)
    {
        // With the mountains sorted to the front the flag changes at most once, so fog is set at
        // most twice a frame.
        if (static_cast<int>(item.bMountain) != nFog)
        {
            nFog = static_cast<int>(item.bMountain);
            SetFog(pDevice, item.bMountain ? m_MountainFog : m_SceneFog);
        }
        if (item.iMaterial != iMaterial)
        {
            iMaterial = item.iMaterial;
            SetMaterialStates(pDevice, m_Materials[iMaterial], view);
        }
        // The ambient light belongs to the item's pack, not to its material, so it is tracked
        // apart: neighbours sharing a material can still need different values, and the tuned
        // colour must return after an override.
        const D3DCOLOR dwItemAmbient = item.bAmbientOverride ? item.dwAmbient : m_dwAmbient;
        if (dwItemAmbient != dwAmbient)
        {
            dwAmbient = dwItemAmbient;
            pDevice->SetRenderState(D3DRS_AMBIENT, dwAmbient);
        }
        pDevice->SetTransform(D3DTS_WORLD, &item.world);
        pDevice->SetFVF(item.dwFVF);
        pDevice->SetStreamSource(0, item.pVertices, 0, item.nStride);
        pDevice->SetIndices(item.pIndices);
        pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, item.nVertices, 0, item.nTriangles);
    }
}
