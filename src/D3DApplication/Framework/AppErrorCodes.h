// The application's own start-up error codes (facility bits 0x82000000), shown
// to the user by CD3DApplication::DisplayErrorMsg.
#pragma once

#include <windows.h>

const HRESULT kAppErrorNoDirect3D = static_cast<HRESULT>(0x82000001);
// What the device-list builder returns when no adapter has a usable device.
const HRESULT kAppErrorNoCompatibleDevices = static_cast<HRESULT>(0x82000003);
// What Create reports to the user for the same case.
const HRESULT kAppErrorNoHardwareDevice = static_cast<HRESULT>(0x82000005);
const HRESULT kAppErrorWallpaperMode = static_cast<HRESULT>(0x8200000D);

// Exit code of a process that ends because start-up failed after its message
// box: scripts and the settings program must be able to tell it from a
// normal end (0).
const int kStartupFailureExitCode = 1;
