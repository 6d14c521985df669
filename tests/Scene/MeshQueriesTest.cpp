// Mesh bounds under a placement, ray tests against triangles and meshes, and
// vertex copies between formats.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Scene/Mesh.h"
#include "SceneTestSupport.h"

using namespace SceneTest;

namespace
{
// XYZ | NORMAL | TEX1, 32 bytes.
struct Vertex112
{
    // The members follow the memory order Direct3D prescribes for this format, at offsets 0, 12
    // and 24. The copy tests compare raw bytes, so neither order nor size may change.
    float p[3];
    float n[3];
    float uv[2];
};

// Two triangles of the square 0..2 x 0..2 at z = 5, sharing the diagonal
// from (0, 0) to (2, 2); a third, smaller one nearer at z = 3.
std::vector<Vertex112> SquareVertices()
{
    return {
        {{0, 0, 5}, {0, 0, -1}, {0, 1}},   {{0, 2, 5}, {0, 0, -1}, {0, 0}}, {{2, 2, 5}, {0, 0, -1}, {1, 0}},
        {{2, 0, 5}, {0, 0, -1}, {1, 1}},   {{0, 0, 3}, {0, 0, -1}, {0, 0}}, {{0, 0.5f, 3}, {0, 0, -1}, {0, 0}},
        {{0.5f, 0, 3}, {0, 0, -1}, {0, 0}},
    };
}

// Triangle 0 is the half above the diagonal, triangle 1 the half below it, and triangle 2 the
// small one, covering x + y up to 0.5. The tests name them by these numbers. The caller has to
// take a reference, as MeshHolder does.
Mesh* MakeSquare()
{
    const std::vector<Vertex112> vertices = SquareVertices();
    const std::vector<WORD> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6};
    return new Mesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, vertices.data(), static_cast<unsigned>(vertices.size()),
                    indices.data(), static_cast<unsigned>(indices.size()));
}

// Holds one reference for the length of a test, so the mesh is released even when an ASSERT leaves
// early. It must not be copied: the copy would release a reference it never acquired.
struct MeshHolder
{
    explicit MeshHolder(Mesh* pMesh) : p(pMesh) { RefCounterAcquire(p); }
    ~MeshHolder() { RefCounterRelease(p); }
    Mesh* p;
};
} // namespace

TEST(MeshQueries, BoundsFollowThePlacement)
{
    MeshHolder mesh(MakeSquare());
    EXPECT_EQ(mesh.p->m_vBoundsMin, D3DXVECTOR3(0, 0, 3));
    EXPECT_EQ(mesh.p->m_vBoundsMax, D3DXVECTOR3(2, 2, 5));
    D3DXVECTOR3 lo, hi;
    // The move by (1, 2, 3) takes the minimum (0, 0, 3) to (1, 2, 6) and the maximum (2, 2, 5) to
    // (3, 4, 8). The functions return the pointer they were given, hence the dereference.
    const D3DXMATRIX moved = Translation(1, 2, 3);
    EXPECT_EQ(*mesh.p->GetBoundsMin(&lo, moved), D3DXVECTOR3(1, 2, 6));
    EXPECT_EQ(*mesh.p->GetBoundsMax(&hi, moved), D3DXVECTOR3(3, 4, 8));

    // Without vertices the bounds stay inside out, even under a placement, so merging them into
    // another box changes nothing.
    MeshHolder empty(new Mesh(D3DFVF_XYZ, nullptr, 0, nullptr, 0));
    EXPECT_EQ(*empty.p->GetBoundsMin(&lo, moved), D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(*empty.p->GetBoundsMax(&hi, moved), D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

TEST(MeshQueries, RaysAgainstOneTriangle)
{
    // A hit is a + u(b - a) + v(corner - a) with u and v at least 0 and u + v at most 1. The point
    // (0.5, 1.5) gives v = 0.25 and u = 0.5, a hit; (1.5, 0.5) gives v = 0.75 and u = -0.5, a
    // miss.
    const D3DXVECTOR3 a(0, 0, 5), b(0, 2, 5), corner(2, 2, 5);
    struct Case
    {
        const char* pszWhat;
        D3DXVECTOR3 origin, direction;
        bool bHit;
        D3DXVECTOR3 point;
    };
    // The edges belong to the triangle, and the ray counts as a line in both directions: from z =
    // 10 looking along +Z it still hits at z = 5. In the last case the determinant is about 4e-8
    // in size, below 2^-23 (about 1.2e-7), and the ray counts as parallel.
    const Case cases[] = {
        {"straight through", {0.5f, 1.5f, 0}, {0, 0, 1}, true, {0.5f, 1.5f, 5}},
        {"from behind the origin", {0.5f, 1.5f, 10}, {0, 0, 1}, true, {0.5f, 1.5f, 5}},
        {"on the edge a-b (v = 0)", {0, 1, 0}, {0, 0, 1}, true, {0, 1, 5}},
        {"on the edge a-c (u = 0)", {1, 1, 0}, {0, 0, 1}, true, {1, 1, 5}},
        {"on the edge b-c (u + v = 1)", {1, 2, 0}, {0, 0, 1}, true, {1, 2, 5}},
        {"beside it", {1.5f, 0.5f, 0}, {0, 0, 1}, false, {}},
        {"parallel to its plane", {0.5f, 1.5f, 0}, {1, 0, 0}, false, {}},
        {"nearly parallel: det within 2^-23", {0.5f, 1.5f, 0}, {1, 0, 1e-8f}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        D3DXVECTOR3 out(-7, -7, -7);
        EXPECT_EQ(IntersectRayTriangle(&out, a, b, corner, c.origin, c.direction), c.bHit);
        if (c.bHit)
        {
            EXPECT_EQ(out, c.point);
        }
    }
}

TEST(MeshQueries, AMeshReportsItsNearestHit)
{
    MeshHolder mesh(MakeSquare());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    struct Case
    {
        const char* pszWhat;
        D3DXVECTOR3 origin, direction;
        D3DXMATRIX world;
        bool bHit;
        D3DXVECTOR3 point;
        // The triangle's place in the index list, counted in threes from 0.
        unsigned nTriangle;
    };
    // From z = 20 looking back, the plane at z = 5 is 15 away and the one at z = 3 is 17 away, so
    // the square wins. There (0.1, 0.1) lies on the diagonal, and the tie goes to triangle 0. In
    // the placed case x = 11.5 is 1.5 in the mesh's own space, yet the hit comes back in world
    // space.
    const Case cases[] = {
        {"the second triangle", {1.5f, 0.5f, 0}, {0, 0, 1}, identity, true, {1.5f, 0.5f, 5}, 1},
        {"the shared edge: the lower number", {1, 1, 0}, {0, 0, 1}, identity, true, {1, 1, 5}, 0},
        {"the nearer of two", {0.1f, 0.1f, 0}, {0, 0, 1}, identity, true, {0.1f, 0.1f, 3}, 2},
        {"nearer from the far side", {0.1f, 0.1f, 20}, {0, 0, -1}, identity, true, {0.1f, 0.1f, 5}, 0},
        {"placed by the world matrix", {11.5f, 0.5f, 0}, {0, 0, 1}, Translation(10, 0, 0), true, {11.5f, 0.5f, 5}, 1},
        {"a miss", {3, 3, 0}, {0, 0, 1}, identity, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // Marker values that no case produces, so a write on a miss would be noticed.
        D3DXVECTOR3 hit(-7, -7, -7);
        unsigned nTriangle = 99;
        EXPECT_EQ(mesh.p->IntersectRay(&hit, &nTriangle, c.origin, c.direction, c.world), c.bHit);
        if (c.bHit)
        {
            EXPECT_EQ(hit, c.point);
            EXPECT_EQ(nTriangle, c.nTriangle);
        }
        else
        {
            EXPECT_EQ(hit, D3DXVECTOR3(-7, -7, -7)) << "nothing is written on a miss";
            EXPECT_EQ(nTriangle, 99u);
        }
    }
}

TEST(MeshQueries, ARayAskedForHitsInFrontSkipsThoseBehindItsOrigin)
{
    MeshHolder mesh(MakeSquare());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    struct Case
    {
        const char* pszWhat;
        D3DXVECTOR3 origin;
        bool bInFrontOnly;
        bool bHit;
        float z;
    };
    // From z = 3.5 the small triangle is 0.5 behind and the square 1.5 ahead. Looking both ways
    // the smaller distance wins regardless of its sign, giving 3; in front alone gives 5. From z =
    // 6 both lie behind, at distances 1 and 3. A distance of exactly zero counts as in front.
    const Case cases[] = {
        {"both ways: the nearer one behind", {0.1f, 0.1f, 3.5f}, false, true, 3},
        {"in front: the one ahead", {0.1f, 0.1f, 3.5f}, true, true, 5},
        {"both ways: only one behind", {0.1f, 0.1f, 6}, false, true, 5},
        {"in front: nothing ahead", {0.1f, 0.1f, 6}, true, false, 0},
        {"in front: a hit at the origin counts", {0.1f, 0.1f, 5}, true, true, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        D3DXVECTOR3 hit(-7, -7, -7);
        unsigned nTriangle = 99;
        EXPECT_EQ(mesh.p->IntersectRay(&hit, &nTriangle, c.origin, D3DXVECTOR3(0, 0, 1), identity, c.bInFrontOnly),
                  c.bHit);
        if (c.bHit)
        {
            EXPECT_FLOAT_EQ(hit.z, c.z);
        }
    }
}

TEST(MeshQueries, TrianglesNamingMissingVerticesAreSkipped)
{
    const std::vector<Vertex112> vertices = SquareVertices();
    const std::vector<WORD> indices = {0, 1, 40, 0, 2, 3};
    // The mesh is told of four vertices, so index 40 names none of them.
    MeshHolder mesh(new Mesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, vertices.data(), 4, indices.data(), 6));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 hit;
    unsigned nTriangle = 99;
    EXPECT_TRUE(mesh.p->IntersectRay(&hit, &nTriangle, D3DXVECTOR3(1.5f, 0.5f, 0), D3DXVECTOR3(0, 0, 1), identity));
    // A skipped triangle keeps its number: the one that is hit is still 1, not 0.
    EXPECT_EQ(nTriangle, 1u);
}

TEST(MeshQueries, VertexCopiesBetweenFormats)
{
    MeshHolder mesh(MakeSquare());
    const std::vector<Vertex112> source = SquareVertices();
    const unsigned nVertices = static_cast<unsigned>(source.size());

    // Positions only: 12 bytes a vertex.
    std::vector<float> positions(nVertices * 3, -1.0f);
    // The size is given in bytes, not in floats or vertices. The buffers start at -1 so that
    // values the copy writes as zero can be told from ones it never touched.
    mesh.p->CopyVertices(positions.data(), static_cast<unsigned>(positions.size() * sizeof(float)), D3DFVF_XYZ);
    for (unsigned i = 0; i < nVertices; ++i)
        EXPECT_EQ(std::memcmp(&positions[i * 3], source[i].p, 12), 0) << "vertex " << i;

    // Two texture sets: the second stays zero.
    std::vector<float> twoSets(nVertices * 10, -1.0f);
    mesh.p->CopyVertices(twoSets.data(), static_cast<unsigned>(twoSets.size() * sizeof(float)),
                         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
    for (unsigned i = 0; i < nVertices; ++i)
    {
        // A vertex is 40 bytes here, ten floats. The first eight match the source's 32 bytes, and
        // floats 8 and 9 are the second texture set.
        const float* v = &twoSets[i * 10];
        EXPECT_EQ(std::memcmp(v, &source[i], 32), 0) << "vertex " << i;
        EXPECT_EQ(v[8], 0.0f);
        EXPECT_EQ(v[9], 0.0f);
    }

    // A diffuse colour the source lacks stays zero, the coordinates move behind it.
    std::vector<float> coloured(nVertices * 9, -1.0f);
    // The vertex grows to 36 bytes: position in floats 0 to 2, normal in 3 to 5, the four-byte
    // colour at 6 and the coordinates at 7 and 8. A plain copy of 32 bytes would put u where the
    // colour belongs.
    mesh.p->CopyVertices(coloured.data(), static_cast<unsigned>(coloured.size() * sizeof(float)),
                         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(coloured[6], 0.0f);
    EXPECT_EQ(coloured[7], source[0].uv[0]);
    EXPECT_EQ(coloured[8], source[0].uv[1]);

    // The format 0 copies the raw data, cut to the size given.
    std::vector<BYTE> raw(40, 0xEE);
    // 36 bytes are one whole vertex of 32 and the first four bytes of the next, so the raw copy
    // may end in the middle of a vertex.
    mesh.p->CopyVertices(raw.data(), 36, 0);
    EXPECT_EQ(std::memcmp(raw.data(), &source[0], 36), 0);
    EXPECT_EQ(raw[36], 0xEE);
}

TEST(MeshQueries, AConversionWritesNothingPastTheSizeItIsGiven)
{
    MeshHolder mesh(MakeSquare());
    // Room for two whole vertices of 12 bytes and a bit: the rest of the
    // buffer, and its guard, stay untouched.
    std::vector<BYTE> buffer(64, 0xEE);
    // 30 bytes hold two vertices of 12, ending at byte 24. The six bytes left are too few for a
    // third: they are zeroed rather than given part of a position, and writing stops at byte 30.
    mesh.p->CopyVertices(buffer.data(), 30, D3DFVF_XYZ);
    const std::vector<Vertex112> source = SquareVertices();
    EXPECT_EQ(std::memcmp(buffer.data(), source[0].p, 12), 0);
    EXPECT_EQ(std::memcmp(buffer.data() + 12, source[1].p, 12), 0);
    for (int i = 24; i < 30; ++i)
        EXPECT_EQ(buffer[i], 0) << "zero-filled up to the size";
    for (int i = 30; i < 64; ++i)
        EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;
}
