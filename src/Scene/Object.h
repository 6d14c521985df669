// Stand-in for the scene graph's object: its name, kind and world matrix, as the application framework reads them.
#pragma once

#include <string>

#include <windows.h>
#include <d3d9types.h>

class Object
{
public:
    // What GetType answers.
    enum Type
    {
        kGeomObject = 0,
        kLight = 1,
        kCamera = 2,
        kPlainObject = 3,
    };

    explicit Object(const std::string& strName);
    virtual ~Object() = default;

    virtual int GetType() const { return kPlainObject; }
    // The translation row of the world matrix.
    virtual D3DVECTOR GetPosition() const;

    const std::string& GetName() const { return m_strName; }

    D3DMATRIX m_WorldMatrix;

protected:
    std::string m_strName;
};
