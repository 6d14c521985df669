// A scene object that carries meshes. So far it holds only what the
// occluders and the tree need: its meshes (reference counted) and its kind;
// drawing, lights, bounds and screen queries come with the full geometry
// object.
#pragma once

#include <string>
#include <vector>

#include "Scene/Object.h"

class Mesh;

class GeomObject : public Object
{
public:
    explicit GeomObject(const std::string& strName);
    // Lets go of its meshes.
    ~GeomObject() override;

    int GetType() const override { return kGeomObject; }

    // Takes a reference to the mesh.
    void AddMesh(Mesh* pMesh);
    const std::vector<Mesh*>& GetMeshes() const { return m_Meshes; }

protected:
    std::vector<Mesh*> m_Meshes;
};
