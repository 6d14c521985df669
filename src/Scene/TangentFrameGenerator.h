// Our own tangent-frame generator, standing in for the tangent-space kit the
// meshes were designed around (its "mend" operation, called with all crease
// limits 0, normals kept from the vertices, no respect for earlier vertex
// splits and no fix for cylindrical texture wrapping). It takes vertex
// records and a 32-bit triangle list, fills in a tangent and a binormal per
// vertex, and splits a vertex where the frames of the triangles around it
// point more than 90 degrees apart (a texture mirrored across a seam): the
// copies are appended, the triangles rewritten to use them, and a
// new-to-old map says which input vertex each output vertex came from.
//
// How frames are averaged and orthogonalised is ours: each triangle's frame
// from its texture-coordinate gradients, weighted by its area, summed per
// vertex group, then made orthogonal to the vertex normal (tangent first,
// then the binormal to both); the binormal keeps its own direction, so a
// mirrored mapping keeps its handedness.
#pragma once

#include <cstdint>
#include <vector>

// One vertex as the generator takes and gives it: 15 floats, 60 bytes.
struct TangentFrameVertex
{
    float position[3];
    float normal[3];
    float s, t;
    float tangent[3];
    float binormal[3];
    // 1 on every vertex whose binormal the generator assigned.
    float binormalW;
};
static_assert(sizeof(TangentFrameVertex) == 60, "the generator's vertex record is 15 floats");

struct TangentFrameOptions
{
    // Cosines: frames whose directions differ by less than this stay on one
    // vertex. 0 splits at more than 90 degrees.
    float fMinTangentCosine = 0.0f;
    float fMinBinormalCosine = 0.0f;
    // Never split: every vertex keeps one frame, averaged over all its
    // triangles (for meshes that may not grow).
    bool bNoSplits = false;
};

// Fills tangents and binormals; appends split vertices to `vertices`,
// rewrites `indices` (three per triangle) and sets `mapping` (one entry per
// output vertex: the input vertex it came from). Indices outside the vertex
// list leave their triangle out of the frames.
void GenerateTangentFrames(std::vector<TangentFrameVertex>& vertices, std::vector<uint32_t>& indices,
                           std::vector<uint32_t>& mapping, const TangentFrameOptions& options);
