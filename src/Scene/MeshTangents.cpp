// The tangent stream of a mesh drawn by a bump effect: built on the first
// such draw by our own generator (Scene/TangentFrameGenerator.h), which may
// split vertices; the mesh then takes the generator's vertex order for good
// (new vertex and index buffers, its vertex data remapped) and gets a second
// vertex buffer of one tangent and one binormal per vertex.
#include "Scene/Mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Effects/Map.h"
#include "Effects/Material.h"
#include "Graphics/BufferManager.h"
#include "Scene/GeomObject.h"
#include "Scene/TangentFrameGenerator.h"
#include "Utils/Log.h"

namespace
{
// Tangent-stream vertex: tangent with w 1, binormal with the generator's w,
// as two four-float texture-coordinate sets.
const DWORD kTangentFvf = D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1);
const DWORD kTangentStride = 32;
// Indices are 16-bit: vertex numbers 0 to 65535.
const size_t kMaxAddressableVertices = 65536;
const float kMinNormalLength = 1.1920929e-7f;

// Bytes of texture-coordinate set k of a flexible vertex format.
unsigned TexCoordSetSize(DWORD dwFVF, unsigned k)
{
    switch ((dwFVF >> (16 + 2 * k)) & 3)
    {
    case D3DFVF_TEXTUREFORMAT1: return 4;
    case D3DFVF_TEXTUREFORMAT3: return 12;
    case D3DFVF_TEXTUREFORMAT4: return 16;
    default: return 8;
    }
}

// Where a tangent input reads its values in a vertex of the format.
struct TangentInputLayout
{
    bool bHasNormal = false;
    unsigned nNormalOffset = 0;
    bool bHasTexCoords = false;
    unsigned nTexCoordOffset = 0;
    unsigned nTexCoordSize = 0;
};

// The position type decides where the rest starts; the texture set asked
// for, or set 0 when the format has no such set.
TangentInputLayout LayoutFor(DWORD dwFVF, unsigned nSet)
{
    TangentInputLayout layout;
    unsigned nOffset = 0;
    switch (dwFVF & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZRHW: nOffset = 16; break;
    case D3DFVF_XYZB1: nOffset = 16; break;
    case D3DFVF_XYZB2: nOffset = 20; break;
    case D3DFVF_XYZB3: nOffset = 24; break;
    case D3DFVF_XYZB4: nOffset = 28; break;
    case D3DFVF_XYZB5: nOffset = 32; break;
    case D3DFVF_XYZW: nOffset = 16; break;
    default: nOffset = 12; break;
    }
    if (dwFVF & D3DFVF_NORMAL)
    {
        layout.bHasNormal = true;
        layout.nNormalOffset = nOffset;
        nOffset += 12;
    }
    if (dwFVF & D3DFVF_PSIZE)
        nOffset += 4;
    if (dwFVF & D3DFVF_DIFFUSE)
        nOffset += 4;
    if (dwFVF & D3DFVF_SPECULAR)
        nOffset += 4;
    const unsigned nSets = (dwFVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (nSets == 0)
        return layout;
    if (nSet >= nSets)
        nSet = 0;
    for (unsigned k = 0; k < nSet; ++k)
        nOffset += TexCoordSetSize(dwFVF, k);
    layout.bHasTexCoords = true;
    layout.nTexCoordOffset = nOffset;
    layout.nTexCoordSize = TexCoordSetSize(dwFVF, nSet);
    return layout;
}
} // namespace

std::string Mesh::BufferName() const
{
    char szSuffix[32];
    snprintf(szSuffix, sizeof(szSuffix), "_mesh%02u", m_nIndex);
    return (m_pOwner ? m_pOwner->GetName() : std::string()) + szSuffix;
}

void Mesh::EnsureTangentFrames()
{
    if (!m_pTangentBuffer)
        PrepareTangentFrames();
}

void Mesh::PrepareTangentFrames()
{
    std::vector<TangentFrameVertex> records(m_nVertexCount);
    std::memset(records.data(), 0, records.size() * sizeof(TangentFrameVertex));
    const std::vector<WORD>& indices16 = *m_pIndexData;
    m_Indices32.assign(indices16.begin(), indices16.begin() + static_cast<size_t>(m_nTriangleCount) * 3);

    // The bump map's coordinate set; set 0 when the material has no bump map
    // or the format lacks the set.
    unsigned nSet = 0;
    if (m_pMaterial && m_pMaterial->GetMap(kSlotBump))
        nSet = m_pMaterial->GetMap(kSlotBump)->GetTexCoordIndex();
    const TangentInputLayout layout = LayoutFor(m_dwFVF, nSet);
    const std::vector<BYTE>& data = *m_pVertexData;
    for (unsigned v = 0; v < m_nVertexCount; ++v)
    {
        const BYTE* pVertex = &data[static_cast<size_t>(v) * m_dwStride];
        TangentFrameVertex& record = records[v];
        std::memcpy(record.position, pVertex, 12);
        float normal[3] = {0.0f, 0.0f, 0.0f};
        if (layout.bHasNormal)
            std::memcpy(normal, pVertex + layout.nNormalOffset, 12);
        const float fLength = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(fLength > kMinNormalLength))
        {
            normal[0] = 0.0f;
            normal[1] = 0.0f;
            normal[2] = 1.0f;
        }
        std::memcpy(record.normal, normal, 12);
        if (layout.bHasTexCoords)
        {
            std::memcpy(&record.s, pVertex + layout.nTexCoordOffset, 4);
            if (layout.nTexCoordSize >= 8)
                std::memcpy(&record.t, pVertex + layout.nTexCoordOffset + 4, 4);
        }
    }

    std::vector<TangentFrameVertex> mended = records;
    std::vector<uint32_t> mendedIndices = m_Indices32;
    TangentFrameOptions options;
    GenerateTangentFrames(mended, mendedIndices, m_VertexMapping, options);
    if (mended.size() > kMaxAddressableVertices)
    {
        // 16-bit indices cannot reach the split copies: the mesh keeps its
        // vertices and its frames are averaged across the seams instead.
        LogPrintf(&g_Log,
                  "Warning: mesh %s would need %u vertices for its tangent frames, more than 16-bit indices "
                  "reach; its frames are not split\n",
                  BufferName().c_str(), static_cast<unsigned>(mended.size()));
        mended = records;
        mendedIndices = m_Indices32;
        options.bNoSplits = true;
        GenerateTangentFrames(mended, mendedIndices, m_VertexMapping, options);
    }
    m_Indices32 = mendedIndices;

    const unsigned nNewCount = static_cast<unsigned>(mended.size());
    RebuildVertexBuffer(nNewCount);
    RebuildIndexBuffer();
    m_nVertexCount = nNewCount;
    m_nTriangleCount = static_cast<unsigned>(m_Indices32.size() / 3);
    RemapVertices();
    CreateTangentBuffer(mended);
}

void Mesh::RebuildVertexBuffer(unsigned nNewCount)
{
    DWORD dwUsage = D3DUSAGE_WRITEONLY;
    if (!m_BlendRecords.empty())
        dwUsage |= D3DUSAGE_DYNAMIC;
    std::shared_ptr<CManagedVertexBuffer> pBuffer = CVertexBufferManager::Instance()->CreateBuffer(
        m_dwStride * nNewCount, m_dwFVF, dwUsage, D3DPOOL_DEFAULT, false, BufferName().c_str());
    BYTE* pOut = pBuffer->Lock(true);
    const std::vector<BYTE>& data = *m_pVertexData;
    for (unsigned i = 0; i < nNewCount && pOut; ++i)
        std::memcpy(pOut + static_cast<size_t>(i) * m_dwStride, &data[static_cast<size_t>(m_VertexMapping[i]) * m_dwStride],
                    m_dwStride);
    if (!m_BlendRecords.empty())
    {
        std::vector<BlendRecord> records(nNewCount);
        for (unsigned i = 0; i < nNewCount; ++i)
            records[i] = m_BlendRecords[m_VertexMapping[i]];
        m_BlendRecords.swap(records);
    }
    m_pVertexBuffer = pBuffer;
}

void Mesh::RebuildIndexBuffer()
{
    std::shared_ptr<CManagedIndexBuffer> pBuffer = CIndexBufferManager::Instance()->CreateBuffer(
        static_cast<DWORD>(m_Indices32.size() * 2), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false,
        BufferName().c_str());
    WORD* pOut = reinterpret_cast<WORD*>(pBuffer->Lock(true));
    for (size_t i = 0; i < m_Indices32.size() && pOut; ++i)
        pOut[i] = static_cast<WORD>(m_Indices32[i] & 0xFFFF);
    m_pIndexBuffer = pBuffer;
    // The mesh's own copy follows, so that it keeps naming the vertices of
    // its (remapped) vertex data.
    auto pIndices = std::make_shared<std::vector<WORD>>(m_Indices32.size());
    for (size_t i = 0; i < m_Indices32.size(); ++i)
        (*pIndices)[i] = static_cast<WORD>(m_Indices32[i] & 0xFFFF);
    m_pIndexData = pIndices;
}

void Mesh::RemapVertices()
{
    const std::vector<BYTE>& old = *m_pVertexData;
    auto pNew = std::make_shared<std::vector<BYTE>>(static_cast<size_t>(m_nVertexCount) * m_dwStride);
    for (unsigned i = 0; i < m_nVertexCount; ++i)
        std::memcpy(&(*pNew)[static_cast<size_t>(i) * m_dwStride], &old[static_cast<size_t>(m_VertexMapping[i]) * m_dwStride],
                    m_dwStride);
    m_pVertexData = pNew;
}

void Mesh::CreateTangentBuffer(const std::vector<TangentFrameVertex>& vertices)
{
    DWORD dwUsage = D3DUSAGE_WRITEONLY;
    if (!m_BlendRecords.empty())
        dwUsage |= D3DUSAGE_DYNAMIC;
    std::shared_ptr<CManagedVertexBuffer> pBuffer = CVertexBufferManager::Instance()->CreateBuffer(
        kTangentStride * m_nVertexCount, kTangentFvf, dwUsage, D3DPOOL_DEFAULT, false, BufferName().c_str());
    BYTE* pOut = pBuffer->Lock(true);
    for (unsigned i = 0; i < m_nVertexCount && pOut; ++i)
    {
        const TangentFrameVertex& v = vertices[i];
        const float stream[8] = {v.tangent[0],  v.tangent[1],  v.tangent[2],  1.0f,
                                 v.binormal[0], v.binormal[1], v.binormal[2], v.binormalW};
        std::memcpy(pOut + static_cast<size_t>(i) * kTangentStride, stream, sizeof(stream));
    }
    m_pTangentBuffer = pBuffer;
}
