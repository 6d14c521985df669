// A per-frame change of an object's world matrix, applied by the object
// tree's update after the object's own update and before its children.
// Whoever creates a modifier owns it (and destroys it as its own type);
// objects keep plain pointers, so a modifier must outlive them.
#pragma once

#include <string>

class Object;

class ObjectModifier
{
public:
    virtual void Apply(Object* pObject) = 0;
    virtual void GetName(std::string& strName) const { strName = "Undefined"; }

protected:
    // Not deleted through this interface.
    ~ObjectModifier() = default;
};
