// Small helpers the sky passes share for scene objects they draw themselves,
// outside the scene's own render queue.
#pragma once

#include <functional>
#include <vector>

#include <d3d9.h>

class GeomObject;
class Object;

// Sets the visible flag of the object (when it is a geometry object) and of
// every geometry object below it; the children of a plain object (a dummy of
// a rig) are reached too, since a dummy has no flag of its own.
void SetObjectTreeVisible(Object* pObject, bool bVisible);

// Draws every mesh part of the object in order; nothing for none.
void DrawObjectParts(IDirect3DDevice9* pDevice, GeomObject* pObject);

// Draws the object's parts with it and its geometry children shown for just
// this draw, hidden again after it, so the scene's own pass skips them.
void DrawHiddenObject(IDirect3DDevice9* pDevice, GeomObject* pObject);

// Calls draw once per area, with the scissor test on and the scissor
// rectangle set to that area, and puts the device's rectangle and states
// back after. The draws go over one mesh or one box's faces again and
// again: restored values wait for the next draw (Mesh::Draw flushes them),
// so that a state is not restored and set again between them. Nothing is
// drawn when the device's rectangle cannot be read.
void DrawInAreas(IDirect3DDevice9* pDevice, const std::vector<RECT>& areas, const std::function<void()>& draw);
