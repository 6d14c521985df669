// Matrix helpers of the object tree: the pack's matrix message into a
// Direct3D matrix, and a placement taken apart into scale, rotation and
// translation.
#pragma once

#include <d3dx9math.h>

namespace ScenePack
{
class Matrix;
}

// The message's values row by row, at most 16. A shorter list leaves the
// remaining elements as the identity has them.
void MatrixFromMessage(const ScenePack::Matrix& message, D3DXMATRIX* pMatrix);

// Scale: the lengths of the first three columns of the upper 3x3 part;
// rotation: those columns normalised; translation: the fourth row.
void DecomposeMatrix(const D3DXMATRIX& m, D3DXMATRIX* pTranslation, D3DXMATRIX* pScale, D3DXMATRIX* pRotation);
