// The process's one DirectSound device: its primary buffer at CD quality, the
// 3D listener that follows the camera, and the device's facts in the log.
// Main thread only; the Ogg stream workers use only buffers they own.
#pragma once

#include <string>

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

// Created by InitDirectSound; the application releases the primary buffer,
// the listener and the device in that order at shutdown and clears them.
extern IDirectSound8* g_pDS;
extern IDirectSoundBuffer* g_pDSBPrimary;
extern IDirectSound3DListener* g_pDSListener;

// The primary buffer's format, CD quality: 44.1 kHz, 16-bit stereo PCM.
WAVEFORMATEX PrimaryBufferFormat();

// Opens the device, the primary buffer and the listener; 0 on success, the
// failing call's code otherwise (logged). Objects made before a failing step
// stay; a later call starts again from nothing.
HRESULT InitDirectSound(HWND hWnd);

// The listener's distance factor (1 / scene units per metre), applied at once;
// E_FAIL without a listener.
HRESULT SetDistanceFactor(float fFactor);

// Position, velocity, front and top in scene axes (Z up), turned into
// DirectSound's (Y up) and applied at once with the Doppler factor; the
// distance and rolloff factors stay. E_FAIL without a listener.
HRESULT UpdateListener(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, const D3DVECTOR& vFront,
                       const D3DVECTOR& vTop, float fDopplerFactor);

// The listener parameters as last handed to DirectSound (DirectSound axes).
const DS3DLISTENER& GetListenerParameters();

// The device's speaker configuration in words.
std::string GetSoundDeviceSpeakerConfig();

// The words for a speaker configuration value (low byte: the arrangement;
// bits 16-23: the stereo arc in degrees).
std::string DescribeSpeakerConfig(DWORD dwConfig);
