// Releasing a COM interface held in a raw pointer, as the Direct3D, DirectSound
// and DirectShow wrappers keep theirs.
#pragma once

// Releases the object if there is one and clears the pointer, so that a
// second call (a lost device's release followed by the destructor's) is
// harmless.
template <class T>
void ReleaseAndClear(T*& pObject)
{
    if (pObject != nullptr)
        pObject->Release();
    pObject = nullptr;
}
