// Shared pieces of the scene-object tests: the test-mode clock that the
// tests drive by hand, pack messages made in code, and matrix comparisons.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <d3dx9math.h>
#include <gtest/gtest.h>

#include "Scene/Scene.pb.h"

class Mesh;

namespace SceneTest
{
// Sets the global clock (the test-mode timer, fixed until set again).
void SetClock(double dSeconds);

// Pack properties with one key per (time, matrix).
ScenePack::ObjectProperties Properties(const std::string& strName, const std::vector<int>& times,
                                       const std::vector<D3DXMATRIX>& matrices, int nAnimTimeEnd);
// Keys at the given times, each a translation by (time in ms, 0, 0).
ScenePack::ObjectProperties MovingProperties(const std::string& strName, const std::vector<int>& times,
                                             int nAnimTimeEnd);

D3DXMATRIX Translation(float x, float y, float z);

// A mesh of one box (two corners): a triangle list of positions only, no
// material.
Mesh* BoxMesh(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi);

// Element by element within the tolerance; the message names the first
// element that differs.
::testing::AssertionResult MatricesNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float fTolerance);
::testing::AssertionResult MatricesNear(const D3DXMATRIX& actual, const std::vector<float>& expected,
                                        float fTolerance);
} // namespace SceneTest
