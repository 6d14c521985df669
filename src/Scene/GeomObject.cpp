#include "Scene/GeomObject.h"

#include "Scene/Mesh.h"

GeomObject::GeomObject(const std::string& strName) : Object(strName) {}

GeomObject::~GeomObject()
{
    for (Mesh* pMesh : m_Meshes)
        RefCounterRelease(pMesh);
}

void GeomObject::AddMesh(Mesh* pMesh)
{
    RefCounterAcquire(pMesh);
    m_Meshes.push_back(pMesh);
}
