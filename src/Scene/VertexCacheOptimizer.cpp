// Face reordering by vertex scores: each vertex scores for being recently
// used (a simulated least-recently-used cache) and for having few triangles
// left (so that corners get finished instead of left behind as islands); the
// next face is always the best-scoring face among those that touch the
// cache. Linear in the face count apart from the cache size.
#include "Scene/VertexCacheOptimizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <d3d9.h>

namespace
{
const int kCacheSize = 32;
const float kLastFaceScore = 0.75f;
const float kCacheDecayPower = 1.5f;
const float kValenceBoostScale = 2.0f;
const float kValenceBoostPower = 0.5f;

UINT IndexAt(const void* pIndices, BOOL b32BitIndices, size_t i)
{
    return b32BitIndices ? static_cast<const DWORD*>(pIndices)[i] : static_cast<const WORD*>(pIndices)[i];
}

bool IndicesValid(const void* pIndices, UINT nFaces, UINT nVertices, BOOL b32BitIndices)
{
    if (nFaces > 0 && !pIndices)
        return false;
    for (size_t i = 0; i < static_cast<size_t>(nFaces) * 3; ++i)
        if (IndexAt(pIndices, b32BitIndices, i) >= nVertices)
            return false;
    return true;
}

float VertexScore(int nCachePosition, int nRemainingFaces)
{
    if (nRemainingFaces == 0)
        return -1.0f;
    float fScore = 0.0f;
    if (nCachePosition >= 0)
    {
        if (nCachePosition < 3)
            fScore = kLastFaceScore; // the face just drawn: all three equally fresh
        else
        {
            const float fScaler = 1.0f / (kCacheSize - 3);
            fScore = std::pow(1.0f - (nCachePosition - 3) * fScaler, kCacheDecayPower);
        }
    }
    return fScore + kValenceBoostScale * std::pow(static_cast<float>(nRemainingFaces), -kValenceBoostPower);
}
} // namespace

namespace VertexCache
{
HRESULT OptimizeFaces(const void* pIndices, UINT nFaces, UINT nVertices, BOOL b32BitIndices, DWORD* pFaceRemap)
{
    if ((nFaces > 0 && !pFaceRemap) || !IndicesValid(pIndices, nFaces, nVertices, b32BitIndices))
        return D3DERR_INVALIDCALL;

    // Faces of each vertex, as one flat list with a start per vertex.
    std::vector<UINT> faceStart(static_cast<size_t>(nVertices) + 1, 0);
    for (size_t i = 0; i < static_cast<size_t>(nFaces) * 3; ++i)
        ++faceStart[IndexAt(pIndices, b32BitIndices, i) + 1];
    for (UINT v = 0; v < nVertices; ++v)
        faceStart[v + 1] += faceStart[v];
    std::vector<UINT> vertexFaces(static_cast<size_t>(nFaces) * 3);
    std::vector<int> remaining(nVertices, 0); // faces not yet placed, at the front of the vertex's list
    for (UINT f = 0; f < nFaces; ++f)
        for (int k = 0; k < 3; ++k)
        {
            const UINT v = IndexAt(pIndices, b32BitIndices, static_cast<size_t>(f) * 3 + k);
            vertexFaces[faceStart[v] + remaining[v]++] = f;
        }

    std::vector<int> cachePosition(nVertices, -1);
    std::vector<float> vertexScore(nVertices);
    for (UINT v = 0; v < nVertices; ++v)
        vertexScore[v] = VertexScore(-1, remaining[v]);
    std::vector<float> faceScore(nFaces);
    std::vector<bool> placed(nFaces, false);
    for (UINT f = 0; f < nFaces; ++f)
    {
        faceScore[f] = 0.0f;
        for (int k = 0; k < 3; ++k)
            faceScore[f] += vertexScore[IndexAt(pIndices, b32BitIndices, static_cast<size_t>(f) * 3 + k)];
    }

    std::vector<UINT> cache; // most recent first, up to kCacheSize + 3 while updating
    cache.reserve(kCacheSize + 3);
    UINT nCursor = 0; // faces before it are all placed, for the search when the cache offers none
    long nBest = -1;
    for (UINT nOut = 0; nOut < nFaces; ++nOut)
    {
        if (nBest < 0)
        {
            while (placed[nCursor])
                ++nCursor;
            nBest = nCursor;
        }
        const UINT f = static_cast<UINT>(nBest);
        pFaceRemap[nOut] = f;
        placed[f] = true;

        // The face's vertices lose it from their lists and move to the cache's front.
        UINT faceVertices[3];
        for (int k = 0; k < 3; ++k)
        {
            const UINT v = IndexAt(pIndices, b32BitIndices, static_cast<size_t>(f) * 3 + k);
            faceVertices[k] = v;
            UINT* pList = &vertexFaces[faceStart[v]];
            for (int j = 0; j < remaining[v]; ++j)
                if (pList[j] == f)
                {
                    std::swap(pList[j], pList[remaining[v] - 1]);
                    --remaining[v];
                    break;
                }
        }
        for (int k = 2; k >= 0; --k)
        {
            const UINT v = faceVertices[k];
            auto it = std::find(cache.begin(), cache.end(), v);
            if (it != cache.end())
                cache.erase(it);
            cache.insert(cache.begin(), v);
        }
        while (cache.size() > static_cast<size_t>(kCacheSize))
        {
            cachePosition[cache.back()] = -1;
            const UINT v = cache.back();
            cache.pop_back();
            vertexScore[v] = VertexScore(-1, remaining[v]);
            for (int j = 0; j < remaining[v]; ++j)
            {
                const UINT g = vertexFaces[faceStart[v] + j];
                faceScore[g] = 0.0f;
                for (int k = 0; k < 3; ++k)
                    faceScore[g] += vertexScore[IndexAt(pIndices, b32BitIndices, static_cast<size_t>(g) * 3 + k)];
            }
        }

        // New scores for the cached vertices and their faces; the best of
        // those faces comes next.
        for (size_t i = 0; i < cache.size(); ++i)
        {
            cachePosition[cache[i]] = static_cast<int>(i);
            vertexScore[cache[i]] = VertexScore(static_cast<int>(i), remaining[cache[i]]);
        }
        nBest = -1;
        float fBestScore = -1.0f;
        for (UINT v : cache)
            for (int j = 0; j < remaining[v]; ++j)
            {
                const UINT g = vertexFaces[faceStart[v] + j];
                float fScore = 0.0f;
                for (int k = 0; k < 3; ++k)
                    fScore += vertexScore[IndexAt(pIndices, b32BitIndices, static_cast<size_t>(g) * 3 + k)];
                faceScore[g] = fScore;
                if (fScore > fBestScore)
                {
                    fBestScore = fScore;
                    nBest = g;
                }
            }
    }
    return D3D_OK;
}

HRESULT OptimizeVertices(const void* pIndices, UINT nFaces, UINT nVertices, BOOL b32BitIndices,
                         DWORD* pVertexRemap)
{
    if ((nVertices > 0 && !pVertexRemap) || !IndicesValid(pIndices, nFaces, nVertices, b32BitIndices))
        return D3DERR_INVALIDCALL;
    const DWORD kUnused = 0xFFFFFFFF;
    std::fill(pVertexRemap, pVertexRemap + nVertices, kUnused);
    DWORD nNext = 0;
    for (size_t i = 0; i < static_cast<size_t>(nFaces) * 3; ++i)
    {
        const UINT v = IndexAt(pIndices, b32BitIndices, i);
        if (pVertexRemap[v] == kUnused)
            pVertexRemap[v] = nNext++;
    }
    for (UINT v = 0; v < nVertices; ++v)
        if (pVertexRemap[v] == kUnused)
            pVertexRemap[v] = nNext++;
    return D3D_OK;
}

float MissRatio(const WORD* pIndices, UINT nFaces, UINT nCacheSize)
{
    if (nFaces == 0 || nCacheSize == 0)
        return 0.0f;
    std::vector<WORD> fifo;
    UINT nMisses = 0;
    for (size_t i = 0; i < static_cast<size_t>(nFaces) * 3; ++i)
    {
        if (std::find(fifo.begin(), fifo.end(), pIndices[i]) != fifo.end())
            continue;
        ++nMisses;
        fifo.push_back(pIndices[i]);
        if (fifo.size() > nCacheSize)
            fifo.erase(fifo.begin());
    }
    return static_cast<float>(nMisses) / nFaces;
}
} // namespace VertexCache
