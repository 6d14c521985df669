/*
 * Fills a matrix from a pack message and splits a placement into three matrices; neither function
 * keeps state.
 */
#include "Scene/MatrixHelpers.h"

#include <cmath>

#include "Scene/Scene.pb.h"

void MatrixFromMessage(const ScenePack::Matrix& message, D3DXMATRIX* pMatrix)
{
    D3DXMatrixIdentity(pMatrix);
    float* pValues = static_cast<float*>(*pMatrix);
    const int nCount = message.values_size() < 16 ? message.values_size() : 16;
    for (int i = 0; i < nCount; ++i)
        pValues[i] = message.values(i);
}

void DecomposeMatrix(const D3DXMATRIX& m, D3DXMATRIX* pTranslation, D3DXMATRIX* pScale, D3DXMATRIX* pRotation)
{
    float scale[3];
    D3DXMatrixIdentity(pRotation);
    for (int column = 0; column < 3; ++column)
    {
        const float x = m(0, column), y = m(1, column), z = m(2, column);
        scale[column] = std::sqrt(x * x + y * y + z * z);
        // A column (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero column gives scale 0
        // and a zero rotation column instead of a division by zero.
        const float inverse = scale[column] != 0.0f ? 1.0f / scale[column] : 0.0f;
        (*pRotation)(0, column) = x * inverse;
        (*pRotation)(1, column) = y * inverse;
        (*pRotation)(2, column) = z * inverse;
    }
    D3DXMatrixScaling(pScale, scale[0], scale[1], scale[2]);
    D3DXMatrixTranslation(pTranslation, m._41, m._42, m._43);
}
