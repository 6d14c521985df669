#include "Scene/TangentFrameGenerator.h"

#include <cmath>

namespace
{
struct Vec3
{
    float x, y, z;
};

Vec3 Make(const float v[3])
{
    return Vec3{v[0], v[1], v[2]};
}
Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator*(const Vec3& a, float f)
{
    return Vec3{a.x * f, a.y * f, a.z * f};
}
float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& a)
{
    return std::sqrt(Dot(a, a));
}
// Unit length, or zero when the vector is too short to have a direction.
Vec3 Normalized(const Vec3& a)
{
    const float fLength = Length(a);
    return fLength > 1e-12f ? a * (1.0f / fLength) : Vec3{0, 0, 0};
}
void Store(float out[3], const Vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// A triangle's frame: unit tangent (direction of rising s) and binormal
// (rising t) in the triangle's plane, and its area as the weight.
struct FaceFrame
{
    Vec3 tangent;
    Vec3 binormal;
    float fWeight;
};

FaceFrame ComputeFaceFrame(const TangentFrameVertex& a, const TangentFrameVertex& b, const TangentFrameVertex& c)
{
    const Vec3 e1 = Make(b.position) - Make(a.position);
    const Vec3 e2 = Make(c.position) - Make(a.position);
    const float du1 = b.s - a.s, dv1 = b.t - a.t;
    const float du2 = c.s - a.s, dv2 = c.t - a.t;
    FaceFrame frame = {{0, 0, 0}, {0, 0, 0}, 0.5f * Length(Cross(e1, e2))};
    const float fDet = du1 * dv2 - du2 * dv1;
    if (std::fabs(fDet) < 1e-20f || !std::isfinite(fDet))
        return frame; // no usable mapping: the triangle adds no direction
    const float fInv = 1.0f / fDet;
    frame.tangent = Normalized((e1 * dv2 - e2 * dv1) * fInv);
    frame.binormal = Normalized((e2 * du1 - e1 * du2) * fInv);
    return frame;
}

// One output vertex being gathered: the corners that share it and their
// summed frame.
struct Group
{
    uint32_t nVertex;
    Vec3 tangentSum;
    Vec3 binormalSum;
};

// Some unit vector perpendicular to n.
Vec3 AnyPerpendicular(const Vec3& n)
{
    const Vec3 axis = std::fabs(n.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    return Normalized(Cross(axis, n)) ;
}
} // namespace

void GenerateTangentFrames(std::vector<TangentFrameVertex>& vertices, std::vector<uint32_t>& indices,
                           std::vector<uint32_t>& mapping, const TangentFrameOptions& options)
{
    const size_t nInputCount = vertices.size();
    const size_t nTriangles = indices.size() / 3;
    mapping.resize(nInputCount);
    for (size_t i = 0; i < nInputCount; ++i)
        mapping[i] = static_cast<uint32_t>(i);

    std::vector<FaceFrame> faces(nTriangles);
    std::vector<bool> usable(nTriangles, false);
    for (size_t f = 0; f < nTriangles; ++f)
    {
        const uint32_t* tri = &indices[3 * f];
        if (tri[0] >= nInputCount || tri[1] >= nInputCount || tri[2] >= nInputCount)
            continue;
        usable[f] = true;
        faces[f] = ComputeFaceFrame(vertices[tri[0]], vertices[tri[1]], vertices[tri[2]]);
    }

    // Per input vertex, its groups; the first group keeps the input vertex,
    // later ones become appended copies.
    std::vector<std::vector<Group>> groups(nInputCount);
    for (size_t f = 0; f < nTriangles; ++f)
    {
        if (!usable[f])
            continue;
        const FaceFrame& face = faces[f];
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t v = indices[3 * f + k];
            std::vector<Group>& list = groups[v];
            Group* pGroup = nullptr;
            for (Group& group : list)
            {
                if (options.bNoSplits)
                {
                    pGroup = &group;
                    break;
                }
                // A triangle without a frame joins any group; a group without
                // a direction yet takes any triangle.
                const Vec3 t = Normalized(group.tangentSum), b = Normalized(group.binormalSum);
                const bool bTangentFits = Length(t) == 0.0f || Length(face.tangent) == 0.0f
                                          || Dot(t, face.tangent) >= options.fMinTangentCosine;
                const bool bBinormalFits = Length(b) == 0.0f || Length(face.binormal) == 0.0f
                                           || Dot(b, face.binormal) >= options.fMinBinormalCosine;
                if (bTangentFits && bBinormalFits)
                {
                    pGroup = &group;
                    break;
                }
            }
            if (!pGroup)
            {
                uint32_t nOut = v;
                if (!list.empty())
                {
                    nOut = static_cast<uint32_t>(vertices.size());
                    vertices.push_back(vertices[v]);
                    mapping.push_back(v);
                }
                list.push_back(Group{nOut, {0, 0, 0}, {0, 0, 0}});
                pGroup = &list.back();
            }
            pGroup->tangentSum = pGroup->tangentSum + face.tangent * face.fWeight;
            pGroup->binormalSum = pGroup->binormalSum + face.binormal * face.fWeight;
            indices[3 * f + k] = pGroup->nVertex;
        }
    }

    // Sums per output vertex (vertices without triangles keep zero sums).
    std::vector<Vec3> tangentSums(vertices.size(), Vec3{0, 0, 0}), binormalSums(vertices.size(), Vec3{0, 0, 0});
    for (const std::vector<Group>& list : groups)
        for (const Group& group : list)
        {
            tangentSums[group.nVertex] = group.tangentSum;
            binormalSums[group.nVertex] = group.binormalSum;
        }

    for (size_t i = 0; i < vertices.size(); ++i)
    {
        TangentFrameVertex& vertex = vertices[i];
        Vec3 n = Normalized(Make(vertex.normal));
        if (Length(n) == 0.0f)
            n = Vec3{0, 0, 1};
        Vec3 t = Normalized(tangentSums[i] - n * Dot(n, tangentSums[i]));
        if (Length(t) == 0.0f)
        {
            // No tangent from the mapping: one across the binormal, else any.
            const Vec3 b0 = binormalSums[i] - n * Dot(n, binormalSums[i]);
            t = Length(b0) > 0.0f ? Normalized(Cross(b0, n)) : AnyPerpendicular(n);
        }
        Vec3 b = binormalSums[i] - n * Dot(n, binormalSums[i]) - t * Dot(t, binormalSums[i]);
        b = Normalized(b);
        if (Length(b) == 0.0f)
            b = Normalized(Cross(n, t));
        Store(vertex.tangent, t);
        Store(vertex.binormal, b);
        vertex.binormalW = 1.0f;
    }
}
