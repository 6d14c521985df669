// A scene that holds only the Moon's object, found by the sky code as the
// player finds it: the tests that ask where the Moon stands and how it is lit
// update the sky their own way and read the object's placement afterwards.
#pragma once

#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/SunObject.h"
#include "Utils/TuningControl.h"

class MoonInScene
{
public:
    explicit MoonInScene(TuningControl& tuning) : m_Scene(nullptr), m_pObject(new GeomObject("PLANET_Moon"))
    {
        m_Scene.AddObject(m_pObject);
        m_Sun.GetMoon().FindObject(m_Scene, tuning);
    }
    MoonInScene(const MoonInScene&) = delete;
    MoonInScene& operator=(const MoonInScene&) = delete;

    CSunObject& Sun() { return m_Sun; }
    const D3DXMATRIX& Placement() const { return m_pObject->m_LocalMatrix; }

private:
    // The sun holds the scene's object: declared after the scene, it goes first.
    Scene m_Scene;
    GeomObject* m_pObject; // owned by the scene
    CSunObject m_Sun;
};
