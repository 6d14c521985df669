// Construction of a mesh: from a pack message (checked, blend weights moved
// out of the vertices, material found by name) or from data in memory.
#include "Scene/Mesh.h"

#include <cstring>

#include "Effects/Material.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scene/Scene.pb.h"
#include "Utils/Log.h"

float Mesh::s_fDebugVectorsLength = 0.0f;

namespace
{
const unsigned kMaxVertices = 65535;
// Direct3D takes at most eight texture-coordinate sets a vertex.
const unsigned kMaxTexCoordSets = 8;

// The position types that have a size (12 bytes or more: every reader takes
// the position as a vertex's first three floats). The mask leaves eight more
// codes (0x4000, 0x4004 ... 0x400E) that describe no position at all: a
// vertex size computed for them leaves the position out.
bool HasSizedPosition(DWORD dwFVF)
{
    switch (dwFVF & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ:
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
    case D3DFVF_XYZW: return true;
    default: return false;
    }
}

// Number of blend values after the position of a position type with blend
// weights (D3DFVF_XYZB1 to D3DFVF_XYZB5); 0 for any other position.
unsigned BlendValueCount(DWORD dwFVF)
{
    switch (dwFVF & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZB1: return 1;
    case D3DFVF_XYZB2: return 2;
    case D3DFVF_XYZB3: return 3;
    case D3DFVF_XYZB4: return 4;
    case D3DFVF_XYZB5: return 5;
    default: return 0;
    }
}
} // namespace

// The other constructors start from this one. The two data vectors are allocated empty here, so
// the getters and loaders can dereference them without a null test.
Mesh::Mesh()
    : m_vBoundsMin(0.0f, 0.0f, 0.0f)
    , m_vBoundsMax(0.0f, 0.0f, 0.0f)
    , m_bAlpha(false)
    , m_bCutOut(false)
    , m_bCullTest(true)
    , m_dwCullMode(0)
    , m_bVisible(true)
    , m_bOccluded(false)
    , m_pOccluderSet(nullptr)
    , m_dwFVF(0)
    , m_dwStride(0)
    , m_nVertexCount(0)
    , m_pVertexData(std::make_shared<std::vector<BYTE>>())
    , m_pIndexData(std::make_shared<std::vector<WORD>>())
    , m_nTriangleCount(0)
    , m_pMaterial(nullptr)
    , m_pOwner(nullptr)
    , m_nIndex(0)
    , m_pScene(nullptr)
{
    // D3DXPLANE and D3DXMATRIX leave their elements unset by default, so the remembered inputs of
    // the frustum test get known values here.
    for (D3DXPLANE& plane : m_VisibilityPlanes)
        plane = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    m_VisibilityWorld = D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

Mesh::Mesh(DWORD dwFVF, const void* pVertices, unsigned nVertexCount, const WORD* pIndices, unsigned nIndexCount)
    : Mesh()
{
    m_dwFVF = dwFVF;
    m_dwStride = D3DXGetFVFVertexSize(dwFVF);
    m_nVertexCount = nVertexCount;
    const BYTE* pBytes = static_cast<const BYTE*>(pVertices);
    m_pVertexData->assign(pBytes, pBytes + static_cast<size_t>(nVertexCount) * m_dwStride);
    m_pIndexData->assign(pIndices, pIndices + nIndexCount);
    // Rounds down: 7 indices give 2 triangles, while the seventh index stays in m_pIndexData.
    m_nTriangleCount = nIndexCount / 3;
    ComputeLocalBounds();
}

Mesh::Mesh(const ScenePack::Mesh& message, Scene* pScene, GeomObject* pOwner, unsigned nIndex, bool bSingleFrame)
    : Mesh()
{
    m_pOwner = pOwner;
    m_nIndex = nIndex;
    m_pScene = pScene;
    // Relies on a message that passed CheckMessage, since the counts and sizes are not tested
    // again. The bounds are computed afterwards because loading may change both the layout and the
    // order of the vertices.
    LoadFromScenePack(message, bSingleFrame);
    ComputeLocalBounds();
    // The scene is needed only for the material lookup; clearing it leaves no pointer to it
    // behind.
    m_pScene = nullptr;
}

// Defined here, where Material is a complete type, because the unique_ptr member has to delete
// one.
Mesh::~Mesh() = default;

// Tests run from the basic to the dependent, and only the first failure is reported. The format is
// examined only when there are vertices; an empty mesh passes with any format as long as it has no
// vertex bytes and no indices.
bool Mesh::CheckMessage(const ScenePack::Mesh& message, std::string* pProblem)
{
    char szProblem[160] = "";
    const DWORD dwFVF = static_cast<DWORD>(message.vertexformat());
    // Counts and sizes are widened to 64 bits so that the products below cannot wrap: 200,000,000
    // vertices of 32 bytes make 6,400,000,000 bytes, which 32 bits would cut to 2,105,032,704.
    const uint64_t nStride = D3DXGetFVFVertexSize(dwFVF);
    const int64_t nVertices = message.numvertices();
    const int64_t nIndices = message.numindices();
    const std::string& indices = message.indices();
    if (nVertices < 0)
        snprintf(szProblem, sizeof(szProblem), "negative vertex count %d", message.numvertices());
    else if (nVertices > 0 && (dwFVF & D3DFVF_POSITION_MASK) == 0)
        snprintf(szProblem, sizeof(szProblem), "vertex format 0x%lX has no position", static_cast<unsigned long>(dwFVF));
    else if (nVertices > 0 && !HasSizedPosition(dwFVF))
        snprintf(szProblem, sizeof(szProblem), "vertex format 0x%lX has a position type of no size",
                 static_cast<unsigned long>(dwFVF));
    else if (nVertices > 0 && ((dwFVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > kMaxTexCoordSets)
        snprintf(szProblem, sizeof(szProblem), "vertex format 0x%lX has more than %u texture-coordinate sets",
                 static_cast<unsigned long>(dwFVF), kMaxTexCoordSets);
    else if (static_cast<uint64_t>(nVertices) * nStride != message.vertices().size())
        snprintf(szProblem, sizeof(szProblem), "%u vertex bytes for %d vertices of %u bytes",
                 static_cast<unsigned>(message.vertices().size()), message.numvertices(),
                 static_cast<unsigned>(nStride));
    else if (nIndices < 0 || static_cast<uint64_t>(nIndices) * 2 != indices.size())
        snprintf(szProblem, sizeof(szProblem), "%u index bytes for %d indices",
                 static_cast<unsigned>(indices.size()), message.numindices());
    else if (nIndices % 3 != 0)
        snprintf(szProblem, sizeof(szProblem), "%d indices are no whole triangles", message.numindices());
    else
    {
        for (size_t i = 0; i + 1 < indices.size(); i += 2)
        {
            // Indices are stored low byte first: the bytes 0x2C, 0x01 give 300. The casts to BYTE
            // matter where char is signed, as a byte of 0x80 or more would otherwise set the
            // higher bits too.
            const unsigned nIndex = static_cast<BYTE>(indices[i]) | static_cast<BYTE>(indices[i + 1]) << 8;
            // With a vertex count of 0 the very first index already fails here.
            if (nIndex >= nVertices)
            {
                snprintf(szProblem, sizeof(szProblem), "index %u of a mesh of %d vertices", nIndex,
                         message.numvertices());
                break;
            }
        }
    }
    if (pProblem)
        *pProblem = szProblem;
    // The text doubles as the result: an empty buffer means no problem, and pProblem is then
    // emptied as well.
    return szProblem[0] == '\0';
}

void Mesh::LoadFromScenePack(const ScenePack::Mesh& message, bool bSingleFrame)
{
    const char* pszOwner = m_pOwner ? m_pOwner->GetName().c_str() : "";
    m_dwFVF = static_cast<DWORD>(message.vertexformat());
    if (m_dwFVF & D3DFVF_DIFFUSE)
        LogPrintf(&g_Log, "Object %s[%u] have vertex color.\n", pszOwner, m_nIndex);
    m_dwStride = D3DXGetFVFVertexSize(m_dwFVF);
    // Only logged, and the loading goes on; 16-bit indices cannot reach beyond the 65536th vertex.
    if (message.numvertices() > static_cast<int>(kMaxVertices))
        LogPrintf(&g_Log, "ERROR: Object %s contain more than 65535 vertices\n", pszOwner);
    m_nVertexCount = static_cast<unsigned>(message.numvertices());
    const std::string& vertices = message.vertices();
    m_pVertexData->assign(vertices.begin(), vertices.end());

    // Must come before CreateBuffers, which sizes and describes the vertex buffer by the stripped
    // data and picks its usage by the presence of blend records.
    StripBlendWeights();

    m_nTriangleCount = static_cast<unsigned>(message.numindices()) / 3;
    const std::string& indices = message.indices();
    m_pIndexData->resize(indices.size() / 2);
    for (size_t i = 0; i < m_pIndexData->size(); ++i)
        (*m_pIndexData)[i] = static_cast<WORD>(static_cast<BYTE>(indices[2 * i]) | static_cast<BYTE>(indices[2 * i + 1]) << 8);

    // Blend records are kept in the order of the vertices, and the reordering does not move them
    // along, so a mesh that has them keeps its vertex order.
    CreateBuffers(m_BlendRecords.empty() && bSingleFrame);
    FindMaterial(message.materialname());
    // FindMaterial leaves m_pMaterial set in either case, so no null test is needed.
    m_bAlpha = m_pMaterial->IsMapPresent(kSlotAlpha) || m_pMaterial->IsMapPresent(kSlotDiffuseAlpha);

    // Bones mean something only beside blend records. The index is cut to a byte, the width of the
    // bone indices in a record.
    if (!m_BlendRecords.empty())
        for (const ScenePack::Bone& bone : message.bone())
            m_Bones.push_back(Bone{bone.name(), static_cast<BYTE>(bone.index())});
}

// Rewrites the format, the stride and the vertex data together, so that they agree again on
// return. A format without blend values is left untouched and gets no records.
void Mesh::StripBlendWeights()
{
    const unsigned nBlendValues = BlendValueCount(m_dwFVF);
    if (nBlendValues == 0)
        return;
    // The blend values follow the position; with a "last beta" flag the last
    // of them is the packed bone-index word.
    const bool bIndexWord = (m_dwFVF & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
    // Worked case: D3DFVF_XYZB4 with a last-beta flag, a normal and one 2D texture set has 48
    // bytes a vertex. The position fills bytes 0 to 11, three weights 12 to 23, the index word 24
    // to 27, and the rest begins at 28. Without the 16 blend bytes 32 remain.
    const unsigned nBlendBytes = nBlendValues * 4;
    const unsigned nWeights = bIndexWord ? nBlendValues - 1 : nBlendValues;
    // Kept because m_dwStride is overwritten below while the old vertices still have to be stepped
    // through.
    const DWORD dwOldStride = m_dwStride;
    m_dwFVF = (m_dwFVF & ~(D3DFVF_POSITION_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) | D3DFVF_XYZ;
    m_dwStride = D3DXGetFVFVertexSize(m_dwFVF);

    const std::vector<BYTE>& old = *m_pVertexData;
    std::vector<BYTE> stripped(static_cast<size_t>(m_nVertexCount) * m_dwStride);
    // BlendRecord() is zeroed, so weights and indices that the format lacks read as 0.
    m_BlendRecords.assign(m_nVertexCount, BlendRecord());
    for (unsigned v = 0; v < m_nVertexCount; ++v)
    {
        const BYTE* pIn = &old[static_cast<size_t>(v) * dwOldStride];
        BYTE* pOut = &stripped[static_cast<size_t>(v) * m_dwStride];
        std::memcpy(pOut, pIn, 12);
        // Closes the gap: whatever followed the blend values moves up to directly behind the
        // position.
        std::memcpy(pOut + 12, pIn + 12 + nBlendBytes, m_dwStride - 12);
        BlendRecord& record = m_BlendRecords[v];
        // A record has room for three weights; a fourth or fifth is dropped.
        std::memcpy(record.weights, pIn + 12, 4 * (nWeights < 3 ? nWeights : 3));
        if (bIndexWord)
            std::memcpy(record.indices, pIn + 12 + nBlendBytes - 4, 4);
    }
    // Exchanges the contents and keeps the shared vector itself, so other holders of the pointer
    // see the stripped data. The old bytes are freed with the local vector.
    m_pVertexData->swap(stripped);
}

// Afterwards m_pMaterial is never null. A mesh without a scene goes straight to a material of its
// own.
void Mesh::FindMaterial(const std::string& strName)
{
    if (m_pScene)
        m_pMaterial = m_pScene->FindMaterial(strName);
    if (!m_pMaterial)
    {
        // Not in the scene: a default material of that name, which this mesh owns.
        m_pOwnMaterial.reset(new Material());
        m_pOwnMaterial->SetName(strName);
        m_pMaterial = m_pOwnMaterial.get();
        return;
    }
    // A light map on a mesh with one texture set can only read that set.
    Map* pLightMap = m_pMaterial->GetMap(kSlotLight);
    // The map belongs to the scene's material, so the change also reaches other meshes drawn with
    // it.
    if (m_pMaterial->IsMapPresent(kSlotLight) && pLightMap && ((m_dwFVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) == 1)
        pLightMap->SetTexCoordIndex(0);
}

void Mesh::SetMaterial(Material* pMaterial)
{
    // Null is accepted and counts as opaque. A material the mesh owns is not freed here but lives
    // on until the mesh is destroyed.
    m_pMaterial = pMaterial;
    m_bAlpha = pMaterial && (pMaterial->IsMapPresent(kSlotAlpha) || pMaterial->IsMapPresent(kSlotDiffuseAlpha));
}

// Must be called again whenever positions change. An identity matrix makes the bounds local;
// without vertices they come out inverted, minimum above maximum.
void Mesh::ComputeLocalBounds()
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    GetBoundsMin(&m_vBoundsMin, identity);
    GetBoundsMax(&m_vBoundsMax, identity);
    const D3DXVECTOR3& lo = m_vBoundsMin;
    const D3DXVECTOR3& hi = m_vBoundsMax;
    // The bits of i choose the side on each axis: corner 5, binary 101, takes hi.x, lo.y and hi.z.
    for (int i = 0; i < 8; ++i)
        m_BoxCorners[i] = D3DXVECTOR3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}
