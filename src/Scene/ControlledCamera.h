// The debug fly-through camera: one process-wide camera that starts where
// another one stands and then goes where its keys send it. F2 makes it the
// scene's current camera; the application hands it every key first while it
// is current.
//
// Keys (taken on key-down; the camera moves while they are held, on its
// 20 ms timer):
//   Up / Down          fly forward / back along the view
//   Left / Right       turn left / right about the world's up axis (+Z)
//   Page Up / Down     look up / down
//   Home / End         rise / sink along the world's up axis
//   0 ... 9            go to saved state 0 ... 9
//   Shift + 0 ... 9    save the camera as that state (and write the file)
// No other key is taken, so the screensaver's own keys keep working.
//
// The saved states live in "ControlledCameraStates.bin" in the current
// folder: up to 10 records of 128 bytes, state 0 first (see SavedState).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <windows.h>

#include "Scene/Camera.h"

class CControlledCamera : public Camera
{
public:
    static constexpr int kStateCount = 10;
    static constexpr float kMoveSpeed = 2000.0f;                // scene units a second
    static constexpr float kTurnSpeed = D3DX_PI / 4.0f;         // radians a second
    static constexpr UINT kTimerMilliseconds = 20;
    static const char kStatesFileName[];

    // One saved state as it lies in the file (little-endian floats). A
    // record of only zero bytes is an empty slot.
    struct SavedState
    {
        float placement[16]; // the world matrix, row by row
        float fFieldOfView;  // vertical, radians
        float fNearPlane;
        float fFarPlane;
        uint8_t reserved[52]; // written as zeros
    };
    static_assert(sizeof(SavedState) == 128, "a saved state is 128 bytes in the file");

    struct StateSlot
    {
        bool bPresent = false;
        SavedState state = {};
    };
    using StateSlots = std::array<StateSlot, kStateCount>;

    // Whether a key is held down now (the virtual-key code's state).
    using KeyState = std::function<bool(int nVirtualKey)>;

    // The process-wide controlled camera. The first call makes it from the
    // given camera (or at the origin without one), reads the saved states
    // from the current folder and starts its timer.
    static CControlledCamera* Instance(Camera* pStartCamera);

    // A camera starting from the given one, without states and timer.
    explicit CControlledCamera(Camera* pStartCamera);
    ~CControlledCamera() override;

    bool HandlesKey(int nKey) override;

    // Moves the camera by the keys held for that many seconds.
    void Advance(float fSeconds);

    // Reads the states of the file into the slots (all empty first). A
    // missing file gives no states, silently; a short, long or damaged file
    // gives every whole, sound record up to the tenth and a log line for
    // what was left out. Returns the number of states read.
    static int ReadStates(const std::string& path, StateSlots& slots);
    // Writes the slots (empty ones as zeros, up to the last one present).
    static bool WriteStates(const std::string& path, const StateSlots& slots);

    void SetKeyState(KeyState keyState) { m_KeyState = std::move(keyState); }
    void SetStatesPath(const std::string& path) { m_strStatesPath = path; }
    StateSlots& GetStates() { return m_States; }

private:
    enum Motion
    {
        kForward,
        kBack,
        kTurnLeft,
        kTurnRight,
        kLookUp,
        kLookDown,
        kRise,
        kSink,
        kMotionCount
    };
    static int MotionOfKey(int nKey);
    static bool IsSound(const SavedState& state);
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD dwTime);

    void StartTimer();
    void CopyFrom(const Camera& camera);
    void GoToState(const SavedState& state);
    SavedState CurrentState() const;
    void Place(const D3DXMATRIX& placement);

    KeyState m_KeyState;
    bool m_bMoving[kMotionCount] = {};
    StateSlots m_States;
    std::string m_strStatesPath;
    UINT_PTR m_nTimer = 0;
    DWORD m_dwLastTick = 0;
};
