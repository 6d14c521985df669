/*
 * Joins and leaves the debug font's list while the derived part, with its virtuals, does not
 * exist.
 */
#include "Scene/ObjectInformation.h"

#include "Graphics/DebugFont.h"

CObjectInformation::CObjectInformation()
{
    GetDebugFont()->AddObject(this);
}

CObjectInformation::~CObjectInformation()
{
    GetDebugFont()->RemoveObject(this);
}
