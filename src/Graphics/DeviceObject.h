// Base of every object that owns default-pool Direct3D resources. Each one
// joins the device-state cache's list on construction so that a device loss
// reaches it; it releases its resources there and creates them again lazily
// on its next use, so the reset needs no restore order.
#pragma once

class CDeviceObject
{
public:
    CDeviceObject();
    virtual ~CDeviceObject();

    // Release every default-pool resource and forget it.
    virtual void OnLostDevice() = 0;

    CDeviceObject(const CDeviceObject&) = delete;
    CDeviceObject& operator=(const CDeviceObject&) = delete;
};
