// Stand-in for the audio engine's DirectSound set-up: the device, the primary buffer and the 3D listener.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

// Created by InitDirectSound; released (primary buffer, listener, device)
// and cleared by the application's shutdown.
extern IDirectSound8* g_pDS;
extern IDirectSoundBuffer* g_pDSBPrimary;
extern IDirectSound3DListener* g_pDSListener;

// Where the listener is and how it moves; the application puts it at the
// camera every frame. The velocity stays zero.
extern D3DVECTOR g_vListenerPosition;
extern D3DVECTOR g_vListenerVelocity;

// Starts COM, lists the sound devices, creates DirectSound 8 with the
// window's cooperative level, the primary buffer and its 3D listener.
// Failures are logged; negative on failure. A second call after a failure
// tries again from the start.
HRESULT InitDirectSound(HWND hWnd);

// Scene units per metre of the 3D listener; negative on failure.
HRESULT SetDistanceFactor(float fFactor);

// Hands position, velocity, front and top (y and z exchanged in place, as
// DirectSound counts them) and the doppler factor to the listener at once.
// E_FAIL without a listener.
HRESULT UpdateListener(D3DVECTOR& vFront, D3DVECTOR& vTop, float fDopplerFactor);
