// Reference-counted base of objects shared between several holders (meshes,
// managed textures). The count lives in the object; holders adjust it.
#pragma once

#include <cstdint>

class RefCounter
{
public:
    RefCounter() : m_nRefCount(0) {}
    virtual ~RefCounter() {}

    // Signed so that an unbalanced release shows up as a negative count in a
    // debugger instead of wrapping round.
    int32_t m_nRefCount;
};

// Holder side of the protocol: take a reference.
inline void RefCounterAcquire(RefCounter* pObject)
{
    if (pObject)
        ++pObject->m_nRefCount;
}

// Holder side of the protocol: let a reference go; the last holder destroys
// the object through its virtual destructor.
inline void RefCounterRelease(RefCounter* pObject)
{
    if (!pObject)
        return;
    if (pObject->m_nRefCount-- == 1)
        delete pObject;
}
