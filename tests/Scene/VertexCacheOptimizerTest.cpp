// Our face and vertex reordering: remaps that are permutations, every
// triangle kept with its winding, and a grid that really draws with fewer
// vertex transforms afterwards.
#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include <d3d9.h>

#include "Scene/VertexCacheOptimizer.h"

namespace
{
// A grid of cells x cells quads, two triangles each, row by row: the order a
// modelling tool writes, which reuses nothing once a row outgrows the cache.
std::vector<WORD> GridIndices(unsigned nCells)
{
    std::vector<WORD> indices;
    const unsigned nRow = nCells + 1;
    for (unsigned y = 0; y < nCells; ++y)
        for (unsigned x = 0; x < nCells; ++x)
        {
            const WORD a = static_cast<WORD>(y * nRow + x), b = static_cast<WORD>(a + 1);
            const WORD c = static_cast<WORD>(a + nRow), d = static_cast<WORD>(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return indices;
}

bool IsPermutation(const std::vector<DWORD>& remap)
{
    std::vector<bool> seen(remap.size(), false);
    for (DWORD entry : remap)
    {
        if (entry >= remap.size() || seen[entry])
            return false;
        seen[entry] = true;
    }
    return true;
}

// A triangle as its three indices rotated to start at the smallest: equal
// for the same triangle with the same winding.
std::array<WORD, 3> Canonical(WORD a, WORD b, WORD c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::vector<std::array<WORD, 3>> SortedTriangles(const std::vector<WORD>& indices)
{
    std::vector<std::array<WORD, 3>> out;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        out.push_back(Canonical(indices[i], indices[i + 1], indices[i + 2]));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(VertexCacheOptimizer, GridKeepsEveryTriangleAndMissesFewerVertices)
{
    const unsigned nCells = 60;
    const std::vector<WORD> indices = GridIndices(nCells);
    const UINT nFaces = static_cast<UINT>(indices.size() / 3);
    const UINT nVertices = (nCells + 1) * (nCells + 1);

    std::vector<DWORD> faceRemap(nFaces);
    ASSERT_EQ(VertexCache::OptimizeFaces(indices.data(), nFaces, nVertices, FALSE, faceRemap.data()), D3D_OK);
    ASSERT_TRUE(IsPermutation(faceRemap));
    std::vector<WORD> reordered;
    for (DWORD f : faceRemap)
        reordered.insert(reordered.end(), indices.begin() + f * 3, indices.begin() + f * 3 + 3);

    std::vector<DWORD> vertexRemap(nVertices);
    ASSERT_EQ(VertexCache::OptimizeVertices(reordered.data(), nFaces, nVertices, FALSE, vertexRemap.data()),
              D3D_OK);
    ASSERT_TRUE(IsPermutation(vertexRemap));
    // The vertex order follows first use.
    EXPECT_EQ(vertexRemap[reordered[0]], 0u);
    EXPECT_EQ(vertexRemap[reordered[1]], 1u);

    // Every triangle is still there, same corners, same winding, once the
    // vertices are renamed back.
    std::vector<DWORD> oldOfNew(nVertices);
    for (UINT v = 0; v < nVertices; ++v)
        oldOfNew[vertexRemap[v]] = v;
    std::vector<WORD> renamedBack;
    for (WORD index : reordered)
        renamedBack.push_back(static_cast<WORD>(oldOfNew[vertexRemap[index]]));
    EXPECT_EQ(SortedTriangles(renamedBack), SortedTriangles(indices));
    EXPECT_EQ(SortedTriangles(reordered), SortedTriangles(indices));

    const float fBefore = VertexCache::MissRatio(indices.data(), nFaces, 16);
    const float fAfter = VertexCache::MissRatio(reordered.data(), nFaces, 16);
    EXPECT_GT(fBefore, 0.95f);
    EXPECT_LT(fAfter, 0.8f) << "before " << fBefore;
}

TEST(VertexCacheOptimizer, SeparateTrianglesUnusedVerticesAndThirtyTwoBitIndices)
{
    // Two islands and vertex 3 used by nothing.
    const std::vector<DWORD> indices = {0, 1, 2, 4, 5, 6};
    std::vector<DWORD> faceRemap(2);
    ASSERT_EQ(VertexCache::OptimizeFaces(indices.data(), 2, 7, TRUE, faceRemap.data()), D3D_OK);
    EXPECT_TRUE(IsPermutation(faceRemap));
    std::vector<DWORD> vertexRemap(7);
    ASSERT_EQ(VertexCache::OptimizeVertices(indices.data(), 2, 7, TRUE, vertexRemap.data()), D3D_OK);
    EXPECT_EQ(vertexRemap, (std::vector<DWORD>{0, 1, 2, 6, 3, 4, 5}));
}

TEST(VertexCacheOptimizer, RefusesIndicesPastTheVerticesAndWritesNothing)
{
    const std::vector<WORD> indices = {0, 1, 5};
    std::vector<DWORD> remap(3, 77);
    EXPECT_EQ(VertexCache::OptimizeFaces(indices.data(), 1, 3, FALSE, remap.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(VertexCache::OptimizeVertices(indices.data(), 1, 3, FALSE, remap.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(remap, (std::vector<DWORD>{77, 77, 77}));
    EXPECT_EQ(VertexCache::OptimizeFaces(nullptr, 0, 0, FALSE, nullptr), D3D_OK);
}
