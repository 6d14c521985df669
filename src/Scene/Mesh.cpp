// Stand-in for the scene's meshes: the length of the per-vertex vectors that the mesh debug drawing shows.
#include "Scene/Mesh.h"

float Mesh::s_fDebugVectorsLength = 0.0f;
