// Tangent frames: our generator on small meshes (flat, mirrored across a
// seam, without a usable mapping), and a mesh taking its tangent stream
// (coordinates read through its format, the split vertices, the stream's
// layout, the vertex limit of 16-bit indices).
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Effects/Map.h"
#include "Effects/Material.h"
#include "Graphics/FakeDeviceTest.h"
#include "Scene/GeomObject.h"
#include "Scene/Mesh.h"
#include "Scene/TangentFrameGenerator.h"

namespace
{
TangentFrameVertex Record(float x, float y, float z, float s, float t)
{
    TangentFrameVertex v;
    std::memset(&v, 0, sizeof(v));
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[2] = -1.0f;
    v.s = s;
    v.t = t;
    return v;
}

::testing::AssertionResult Near3(const float actual[3], float x, float y, float z)
{
    if (std::fabs(actual[0] - x) < 1e-4f && std::fabs(actual[1] - y) < 1e-4f && std::fabs(actual[2] - z) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                         << ") is not (" << x << ", " << y << ", " << z << ")";
}

// Two triangles meeting along x = 0 from (0, 0) to (0, 1), facing -z. The
// left one maps s the other way round when mirrored.
void SeamQuads(bool bMirrored, std::vector<TangentFrameVertex>* pVertices, std::vector<uint32_t>* pIndices)
{
    *pVertices = {Record(0, 0, 0, 0, 1), Record(0, 1, 0, 0, 0), Record(1, 0, 0, 1, 1),
                  Record(-1, 0, 0, bMirrored ? 1.0f : -1.0f, 1)};
    *pIndices = {0, 1, 2, 0, 3, 1};
}
} // namespace

TEST(TangentFrameGenerator, FramesFollowTheMappingAndSplitOnlyWhereItTurnsOver)
{
    struct Case
    {
        const char* pszWhat;
        bool bMirrored;
        size_t nVertices;
        std::vector<uint32_t> mapping;
    } cases[] = {
        {"one mapping across the seam", false, 4, {0, 1, 2, 3}},
        {"a mirrored seam", true, 6, {0, 1, 2, 3, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        std::vector<TangentFrameVertex> vertices;
        std::vector<uint32_t> indices, mapping;
        SeamQuads(c.bMirrored, &vertices, &indices);
        GenerateTangentFrames(vertices, indices, mapping, TangentFrameOptions());
        ASSERT_EQ(vertices.size(), c.nVertices);
        EXPECT_EQ(mapping, c.mapping);
        ASSERT_EQ(indices.size(), 6u);
        // Each triangle keeps its corners' positions.
        const std::vector<uint32_t> original = {0, 1, 2, 0, 3, 1};
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(std::memcmp(vertices[indices[k]].position, vertices[original[k]].position, 12), 0) << k;
        for (size_t k = 0; k < 3; ++k)
        {
            // Right triangle: s rises along +x, t falls along +y.
            EXPECT_TRUE(Near3(vertices[indices[k]].tangent, 1, 0, 0)) << k;
            EXPECT_TRUE(Near3(vertices[indices[k]].binormal, 0, -1, 0)) << k;
            // Left triangle: along -x when mirrored.
            EXPECT_TRUE(Near3(vertices[indices[3 + k]].tangent, c.bMirrored ? -1.0f : 1.0f, 0, 0)) << k;
            EXPECT_TRUE(Near3(vertices[indices[3 + k]].binormal, 0, -1, 0)) << k;
        }
        for (const TangentFrameVertex& v : vertices)
        {
            EXPECT_EQ(v.binormalW, 1.0f);
            EXPECT_TRUE(Near3(v.normal, 0, 0, -1)); // kept
        }
    }

    // Without splits the seam's vertices average the two frames; they stay
    // unit length and perpendicular to the normal.
    std::vector<TangentFrameVertex> vertices;
    std::vector<uint32_t> indices, mapping;
    SeamQuads(true, &vertices, &indices);
    TangentFrameOptions options;
    options.bNoSplits = true;
    GenerateTangentFrames(vertices, indices, mapping, options);
    ASSERT_EQ(vertices.size(), 4u);
    for (const TangentFrameVertex& v : vertices)
    {
        const float* t = v.tangent;
        EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0f, 1e-4f);
        EXPECT_NEAR(t[2], 0.0f, 1e-4f);
    }

    // A triangle without a usable mapping (all corners at one s, t) and one
    // with an index past the list still give every vertex a frame.
    vertices = {Record(0, 0, 0, 0.5f, 0.5f), Record(0, 1, 0, 0.5f, 0.5f), Record(1, 0, 0, 0.5f, 0.5f)};
    indices = {0, 1, 2, 0, 1, 7};
    GenerateTangentFrames(vertices, indices, mapping, TangentFrameOptions());
    ASSERT_EQ(vertices.size(), 3u);
    for (const TangentFrameVertex& v : vertices)
    {
        EXPECT_NEAR(v.tangent[0] * v.tangent[0] + v.tangent[1] * v.tangent[1], 1.0f, 1e-4f);
        EXPECT_NEAR(v.binormal[0] * v.binormal[0] + v.binormal[1] * v.binormal[1], 1.0f, 1e-4f);
    }
}

namespace
{
class MeshTangentTest : public FakeDeviceTest
{
};

// The tangent stream's record of vertex i: tangent, 1, binormal, w.
std::vector<float> StreamRecord(Mesh* pMesh, unsigned i)
{
    std::vector<float> record(8);
    std::memcpy(record.data(), pMesh->GetTangentBuffer()->Lock(false) + 32 * i, 32);
    return record;
}
} // namespace

TEST_F(MeshTangentTest, CoordinatesAreReadThroughTheFormatsLayout)
{
    // A quad in the XY plane; set 0 maps s along +x, set 1 maps s along +y.
    // Formats with a colour between the normal and the coordinates, and a
    // bump map asking for a set the format lacks.
    struct Case
    {
        const char* pszWhat;
        DWORD dwFVF;
        DWORD dwBumpSet;
        float tangent[3];
    } cases[] = {
        {"set 0 of two", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, 0, {1, 0, 0}},
        {"set 1 of two", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, 1, {0, 1, 0}},
        {"set 1 after a colour", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2, 1, {0, 1, 0}},
        {"set 1 of one: set 0", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 1, {1, 0, 0}},
        {"set 1 after a 3-float set 0",
         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(0), 1, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        const unsigned nStride = D3DXGetFVFVertexSize(c.dwFVF);
        const float positions[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        std::vector<BYTE> data(4 * nStride, 0);
        const unsigned nSet0Size = (c.dwFVF & D3DFVF_TEXCOORDSIZE3(0)) ? 12 : 8;
        for (int v = 0; v < 4; ++v)
        {
            BYTE* p = &data[v * nStride];
            const float position[3] = {positions[v][0], positions[v][1], 0};
            const float normal[3] = {0, 0, -1};
            std::memcpy(p, position, 12);
            std::memcpy(p + 12, normal, 12);
            unsigned nOffset = 24;
            if (c.dwFVF & D3DFVF_DIFFUSE)
            {
                const DWORD colour = 0x3F800000; // the bits of 1.0f: wrong reads show
                std::memcpy(p + nOffset, &colour, 4);
                nOffset += 4;
            }
            const float set0[3] = {positions[v][0], 1 - positions[v][1], 0};
            std::memcpy(p + nOffset, set0, nSet0Size);
            nOffset += nSet0Size;
            if (((c.dwFVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 1)
            {
                const float set1[2] = {positions[v][1], positions[v][0]};
                std::memcpy(p + nOffset, set1, 8);
            }
        }
        const WORD indices[6] = {0, 1, 2, 2, 1, 3};
        Material material;
        material.GetMap(kSlotBump)->SetTexCoordIndex(c.dwBumpSet);
        std::unique_ptr<GeomObject> pObject(new GeomObject("Bumpy"));
        pObject->AddMesh(new Mesh(c.dwFVF, data.data(), 4, indices, 6));
        Mesh* pMesh = pObject->GetMeshes()[0];
        pMesh->SetMaterial(&material);
        pMesh->EnsureTangentFrames();
        ASSERT_TRUE(pMesh->GetTangentBuffer());
        ASSERT_EQ(pMesh->GetVertexCount(), 4u);
        for (unsigned v = 0; v < 4; ++v)
        {
            const std::vector<float> record = StreamRecord(pMesh, v);
            EXPECT_TRUE(Near3(record.data(), c.tangent[0], c.tangent[1], c.tangent[2])) << "vertex " << v;
            EXPECT_EQ(record[3], 1.0f);
            EXPECT_EQ(record[7], 1.0f);
        }
    }
}

TEST_F(MeshTangentTest, AMirroredSeamGrowsTheMeshOnceAndTheLimitOf16BitIndicesHolds)
{
    struct V
    {
        float x, y, z, nx, ny, nz, s, t;
    };
    // The seam of the generator's test, with a zero normal on one vertex.
    const V vertices[4] = {{0, 0, 0, 0, 0, 0, 0, 1},
                           {0, 1, 0, 0, 0, -1, 0, 0},
                           {1, 0, 0, 0, 0, -1, 1, 1},
                           {-1, 0, 0, 0, 0, -1, 1, 1}};
    const WORD indices[6] = {0, 1, 2, 0, 3, 1};
    std::unique_ptr<GeomObject> pObject(new GeomObject("Seam"));
    pObject->AddMesh(new Mesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, vertices, 4, indices, 6));
    Mesh* pMesh = pObject->GetMeshes()[0];
    pMesh->EnsureTangentFrames();
    ASSERT_TRUE(pMesh->GetTangentBuffer());
    EXPECT_EQ(pMesh->GetVertexCount(), 6u);
    EXPECT_EQ(pMesh->GetTriangleCount(), 2u);
    EXPECT_EQ(pMesh->GetVertexData().size(), 6u * sizeof(V));
    EXPECT_EQ(pMesh->m_pVertexBuffer->GetSize(), 6u * sizeof(V));
    EXPECT_EQ(pMesh->m_pIndexBuffer->GetSize(), 12u);
    EXPECT_EQ(pMesh->GetTangentBuffer()->GetSize(), 6u * 32);
    const std::vector<uint32_t> mapping = {0, 1, 2, 3, 0, 1};
    EXPECT_EQ(pMesh->GetVertexMapping(), mapping);
    // Vertex data, buffer and indices agree: each triangle keeps its corners.
    const V* pData = reinterpret_cast<const V*>(pMesh->GetVertexData().data());
    const V* pBuffer = reinterpret_cast<const V*>(pMesh->m_pVertexBuffer->Lock(false));
    const WORD* pIndices = reinterpret_cast<const WORD*>(pMesh->m_pIndexBuffer->Lock(false));
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(pData[pIndices[k]].x, vertices[indices[k]].x) << k;
        EXPECT_EQ(pData[pIndices[k]].y, vertices[indices[k]].y) << k;
        EXPECT_EQ(pMesh->GetIndexData()[k], pIndices[k]) << k;
    }
    EXPECT_EQ(std::memcmp(pData, pBuffer, 6 * sizeof(V)), 0);
    // The vertex without a normal was taken as facing +z: its tangent lies
    // in the XY plane all the same.
    EXPECT_NEAR(StreamRecord(pMesh, 0)[2], 0.0f, 1e-4f);

    // Once only: a second request changes nothing.
    const CManagedVertexBuffer* pTangents = pMesh->GetTangentBuffer().get();
    pMesh->EnsureTangentFrames();
    EXPECT_EQ(pMesh->GetTangentBuffer().get(), pTangents);
    EXPECT_EQ(pMesh->GetVertexCount(), 6u);

    // 11000 such seams: splitting would need 66000 vertices, past what
    // 16-bit indices reach. The mesh keeps its 44000 and still gets frames.
    std::vector<V> many;
    std::vector<WORD> manyIndices;
    for (int g = 0; g < 11000; ++g)
    {
        const WORD base = static_cast<WORD>(many.size());
        for (const V& v : vertices)
        {
            V moved = v;
            moved.z = static_cast<float>(g);
            many.push_back(moved);
        }
        for (WORD k : indices)
            manyIndices.push_back(static_cast<WORD>(base + k));
    }
    std::unique_ptr<GeomObject> pBig(new GeomObject("Big"));
    pBig->AddMesh(new Mesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, many.data(),
                           static_cast<unsigned>(many.size()), manyIndices.data(),
                           static_cast<unsigned>(manyIndices.size())));
    Mesh* pBigMesh = pBig->GetMeshes()[0];
    pBigMesh->EnsureTangentFrames();
    ASSERT_TRUE(pBigMesh->GetTangentBuffer());
    EXPECT_EQ(pBigMesh->GetVertexCount(), 44000u);
    EXPECT_EQ(pBigMesh->GetTangentBuffer()->GetSize(), 44000u * 32);
    EXPECT_NE(LogSinceStart().find("Warning: mesh Big_mesh00 would need 66000 vertices for its tangent frames"),
              std::string::npos)
        << LogSinceStart();
}
