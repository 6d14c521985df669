// The read-only description of a drawable object that the debug labels show
// and the scene loader asks for names: name, sizes, position, a pick test and
// visibility. Every object that has it joins the label list of the debug
// font while it lives.
#pragma once

#include <string>

#include <d3dx9math.h>

class CObjectInformation
{
public:
    CObjectInformation();
    virtual ~CObjectInformation();

    CObjectInformation(const CObjectInformation&) = delete;
    CObjectInformation& operator=(const CObjectInformation&) = delete;

    virtual const std::string& GetName() const = 0;
    virtual unsigned GetVertexCount() const = 0;
    virtual unsigned GetFaceCount() const = 0;
    // The world position.
    virtual const D3DXVECTOR3* GetPosition() const = 0;
    // Whether the object covers the screen point; the distance to the hit
    // goes to pfDistance when it is given.
    virtual bool HitTest(unsigned x, unsigned y, float* pfDistance) = 0;
    virtual bool IsVisible() const = 0;
};
