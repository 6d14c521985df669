// Stand-in for the scene's meshes: the length of the per-vertex vectors that the mesh debug drawing shows.
#pragma once

class Mesh
{
public:
    static void SetDebugVectorsLength(float fLength) { s_fDebugVectorsLength = fLength; }
    static float GetDebugVectorsLength() { return s_fDebugVectorsLength; }

private:
    static float s_fDebugVectorsLength;
};
