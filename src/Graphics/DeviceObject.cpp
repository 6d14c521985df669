/*
 * Enters each object on construction and removes it on destruction, whatever its type.
 */
#include "Graphics/DeviceObject.h"

#include "Graphics/DeviceStateCache.h"

CDeviceObject::CDeviceObject()
{
    CDeviceStateCache::Instance()->AddDeviceObject(this);
}

CDeviceObject::~CDeviceObject()
{
    CDeviceStateCache::Instance()->RemoveDeviceObject(this);
}
