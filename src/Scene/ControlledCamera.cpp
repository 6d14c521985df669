// The debug fly-through camera: keys, the timer that moves it, and the saved
// states file.
#include "Scene/ControlledCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "Utils/Log.h"

const char CControlledCamera::kStatesFileName[] = "ControlledCameraStates.bin";

namespace
{
const int kStateBytes = static_cast<int>(sizeof(CControlledCamera::SavedState));

// The key of each motion, in the order of the camera's motions.
const int kMotionKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END};

// A pause of the message loop (a dialog, a slow frame) moves the camera by
// at most this much time at once.
const float kLongestStep = 0.1f;

// The one camera the timer moves.
CControlledCamera* s_pTimed = nullptr;

bool HeldNow(int nKey)
{
    // The top bit tells whether the key is down at this moment; the low bit, a press since some
    // earlier call, is masked off because it does not show that the key is still held.
    return (GetAsyncKeyState(nKey) & 0x8000) != 0;
}

D3DXVECTOR3 Row(const D3DXMATRIX& m, int nRow)
{
    return D3DXVECTOR3(m.m[nRow][0], m.m[nRow][1], m.m[nRow][2]);
}

void SetRow(D3DXMATRIX& m, int nRow, const D3DXVECTOR3& v)
{
    // The fourth column stays as it was, so a placement built on a copy of the old one keeps its
    // 0, 0, 0, 1 there.
    m.m[nRow][0] = v.x;
    m.m[nRow][1] = v.y;
    m.m[nRow][2] = v.z;
}
} // namespace

CControlledCamera* CControlledCamera::Instance(Camera* pStartCamera)
{
    static CControlledCamera* s_pInstance = nullptr;
    // Only the first call looks at the start camera; later calls return the same camera wherever
    // its keys have left it.
    if (s_pInstance == nullptr)
    {
        s_pInstance = new CControlledCamera(pStartCamera);
        ReadStates(kStatesFileName, s_pInstance->m_States);
        s_pInstance->StartTimer();
    }
    return s_pInstance;
}

CControlledCamera::CControlledCamera(Camera* pStartCamera)
    : Camera("ControlledCamera"), m_KeyState(HeldNow), m_strStatesPath(kStatesFileName)
{
    if (pStartCamera != nullptr)
        CopyFrom(*pStartCamera);
    UpdateViewMatrix();
}

CControlledCamera::~CControlledCamera()
{
    if (m_nTimer != 0)
        KillTimer(nullptr, m_nTimer);
    // KillTimer does not take back a timer message already queued; with the pointer cleared,
    // OnTimer returns instead of using a destroyed camera. The comparison keeps a camera without
    // the timer from cutting off the one that has it.
    if (s_pTimed == this)
        s_pTimed = nullptr;
}

void CControlledCamera::CopyFrom(const Camera& camera)
{
    // The world matrix goes into both, so a start camera that hangs under other objects is copied
    // where it really stands, without needing its parents.
    m_LocalMatrix = camera.m_WorldMatrix;
    m_WorldMatrix = camera.m_WorldMatrix;
    m_bExchangeYZ = camera.m_bExchangeYZ;
    m_bOrthographic = camera.m_bOrthographic;
    m_fFieldOfView = camera.m_fFieldOfView;
    m_fNearPlane = camera.m_fNearPlane;
    m_fFarPlane = camera.m_fFarPlane;
    m_fAspectRatio = camera.m_fAspectRatio;
    m_fOrthoWidth = camera.m_fOrthoWidth;
    m_fOrthoHeight = camera.m_fOrthoHeight;
    UpdateProjectionMatrix();
}

void CControlledCamera::StartTimer()
{
    // A thread timer: the frame loop's message pump calls it back between
    // frames, on the main thread, like every other user of the scene.
    s_pTimed = this;
    // Set before the timer starts, so the first tick measures from here and not from zero, which
    // would count as a full longest step.
    m_dwLastTick = GetTickCount();
    m_nTimer = SetTimer(nullptr, 0, kTimerMilliseconds, OnTimer);
    if (m_nTimer == 0)
        LogPrintf(&g_Log, "Controlled camera: no timer (error %lu); its keys do not move it\n", GetLastError());
}

void CALLBACK CControlledCamera::OnTimer(HWND, UINT, UINT_PTR, DWORD dwTime)
{
    CControlledCamera* pCamera = s_pTimed;
    if (pCamera == nullptr)
        return;
    // Unsigned difference: right across the tick count's wrap after 49.7 days.
    const DWORD dwElapsed = dwTime - pCamera->m_dwLastTick;
    pCamera->m_dwLastTick = dwTime;
    // A regular 20 ms tick gives 0.02 s: 40 units of flight or 0.9 degrees of turn. A pause of 3 s
    // counts as 0.1 s, so 200 units at most.
    pCamera->Advance(std::min(kLongestStep, dwElapsed / 1000.0f));
}

int CControlledCamera::MotionOfKey(int nKey)
{
    // The index found is used directly as a Motion value, so kMotionKeys and the Motion enum must
    // be changed together.
    for (int i = 0; i < kMotionCount; ++i)
        if (kMotionKeys[i] == nKey)
            return i;
    return -1;
}

bool CControlledCamera::HandlesKey(int nKey)
{
    const int nMotion = MotionOfKey(nKey);
    if (nMotion >= 0)
    {
        m_bMoving[nMotion] = true;
        return true;
    }
    if (nKey < '0' || nKey > '9')
        return false;

    // Virtual-key codes of the digit row equal the characters '0' to '9', so '7' gives slot 7. The
    // numeric keypad's digits have other codes and were turned away above.
    StateSlot& slot = m_States[nKey - '0'];
    if (m_KeyState(VK_SHIFT))
    {
        slot.bPresent = true;
        // The slot is filled before the file is written, so after a failed write the state can
        // still be recalled while this camera lives.
        slot.state = CurrentState();
        if (WriteStates(m_strStatesPath, m_States))
            LogPrintf(&g_Log, "Controlled camera: state %d saved\n", nKey - '0');
    }
    else if (slot.bPresent)
    {
        GoToState(slot.state);
    }
    // A digit counts as used even when its slot is empty and the camera stays put.
    return true;
}

void CControlledCamera::Advance(float fSeconds)
{
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(fSeconds > 0.0f))
        return;
    // A held key alone starts nothing: HandlesKey must have marked its motion first. Once
    // released, the key needs a new key-down to move the camera again.
    bool bHeld[kMotionCount] = {};
    bool bAny = false;
    for (int i = 0; i < kMotionCount; ++i)
    {
        // A motion lasts from its key-down until the key is seen released.
        if (m_bMoving[i] && !m_KeyState(kMotionKeys[i]))
            m_bMoving[i] = false;
        bHeld[i] = m_bMoving[i];
        bAny = bAny || bHeld[i];
    }
    if (!bAny)
        return;

    // The placement's rows: right, up, back (the camera looks along -Z of
    // its placement), position.
    D3DXMATRIX m = m_WorldMatrix;
    D3DXVECTOR3 vRight = Row(m, 0), vUp = Row(m, 1), vForward = -Row(m, 2), vPosition = Row(m, 3);
    const D3DXVECTOR3 vWorldUp(0.0f, 0.0f, 1.0f);
    const float fStep = kMoveSpeed * fSeconds;
    const float fAngle = kTurnSpeed * fSeconds;

    // Opposite keys held together cancel out. The flight follows the heading from before this
    // step's turn.
    const float fMove = (bHeld[kForward] ? fStep : 0.0f) - (bHeld[kBack] ? fStep : 0.0f);
    vPosition += vForward * fMove;
    const float fRise = (bHeld[kRise] ? fStep : 0.0f) - (bHeld[kSink] ? fStep : 0.0f);
    vPosition += vWorldUp * fRise;

    // Turning swings the view toward the right vector about the world's up
    // axis, whichever way round the placement's axes are.
    const float fTurn = (bHeld[kTurnRight] ? fAngle : 0.0f) - (bHeld[kTurnLeft] ? fAngle : 0.0f);
    if (fTurn != 0.0f)
    {
        // The sign is that of the z part of forward x right. With forward (0, 1, 0) and right (1,
        // 0, 0) it is -1, so turning right rotates by a negative angle about Z and swings forward
        // toward +X. A mirrored placement gives +1 and still turns toward its own right.
        const float fSide = vForward.x * vRight.y - vForward.y * vRight.x >= 0.0f ? 1.0f : -1.0f;
        D3DXMATRIX turn;
        D3DXMatrixRotationZ(&turn, fSide * fTurn);
        D3DXVec3TransformNormal(&vRight, &vRight, &turn);
        D3DXVec3TransformNormal(&vUp, &vUp, &turn);
        D3DXVec3TransformNormal(&vForward, &vForward, &turn);
    }
    const float fLook = (bHeld[kLookUp] ? fAngle : 0.0f) - (bHeld[kLookDown] ? fAngle : 0.0f);
    if (fLook != 0.0f)
    {
        // Rotates forward and up within their common plane, about the right vector. The new
        // forward is held apart because the next line still needs the old one; nothing stops the
        // pitch at the vertical.
        const D3DXVECTOR3 vNewForward = vForward * std::cos(fLook) + vUp * std::sin(fLook);
        vUp = vUp * std::cos(fLook) - vForward * std::sin(fLook);
        vForward = vNewForward;
    }

    // Kept orthonormal over days of small steps.
    D3DXVec3Normalize(&vForward, &vForward);
    // Forward is the reference, so this correction never shifts the viewing direction. Right loses
    // its part along forward first; up then loses its parts along both, which works only because
    // both already have unit length.
    vRight -= vForward * D3DXVec3Dot(&vRight, &vForward);
    D3DXVec3Normalize(&vRight, &vRight);
    vUp -= vForward * D3DXVec3Dot(&vUp, &vForward) + vRight * D3DXVec3Dot(&vUp, &vRight);
    D3DXVec3Normalize(&vUp, &vUp);

    SetRow(m, 0, vRight);
    SetRow(m, 1, vUp);
    SetRow(m, 2, -vForward);
    SetRow(m, 3, vPosition);
    Place(m);
}

void CControlledCamera::Place(const D3DXMATRIX& placement)
{
    // Both matrices are set directly, with no parent's transform applied. The view matrix must
    // follow, since it is derived from the world matrix.
    m_LocalMatrix = placement;
    m_WorldMatrix = placement;
    UpdateViewMatrix();
}

CControlledCamera::SavedState CControlledCamera::CurrentState() const
{
    // Zeroing the whole record also clears the reserved bytes that go into the file. Aspect ratio
    // and projection kind are not recorded, so GoToState leaves the camera's current ones in
    // force.
    SavedState state = {};
    std::memcpy(state.placement, &m_WorldMatrix, sizeof(state.placement));
    state.fFieldOfView = m_fFieldOfView;
    state.fNearPlane = m_fNearPlane;
    state.fFarPlane = m_fFarPlane;
    return state;
}

void CControlledCamera::GoToState(const SavedState& state)
{
    D3DXMATRIX placement;
    std::memcpy(&placement, state.placement, sizeof(state.placement));
    m_fFieldOfView = state.fFieldOfView;
    m_fNearPlane = state.fNearPlane;
    m_fFarPlane = state.fFarPlane;
    UpdateProjectionMatrix();
    Place(placement);
}

bool CControlledCamera::IsSound(const SavedState& state)
{
    const float* pValues = state.placement;
    // This has to precede the tolerance tests below: a comparison with NaN is false, so a NaN
    // would slip through their "greater than" checks.
    for (int i = 0; i < 19; ++i)
        if (!std::isfinite(pValues[i]))
            return false;
    D3DXMATRIX m;
    std::memcpy(&m, state.placement, sizeof(state.placement));
    const float kTolerance = 1e-3f;
    for (int i = 0; i < 3; ++i)
    {
        const D3DXVECTOR3 a = Row(m, i);
        if (std::fabs(D3DXVec3Length(&a) - 1.0f) > kTolerance || std::fabs(m.m[i][3]) > kTolerance)
            return false;
        // Pairs the rows 0-1, 1-2 and 2-0, so each axis is checked against both others. Handedness
        // is not checked: a mirrored placement passes.
        const D3DXVECTOR3 b = Row(m, (i + 1) % 3);
        if (std::fabs(D3DXVec3Dot(&a, &b)) > kTolerance)
            return false;
    }
    return std::fabs(m._44 - 1.0f) <= kTolerance && state.fFieldOfView > 0.0f && state.fFieldOfView < D3DX_PI &&
           state.fNearPlane > 0.0f && state.fFarPlane > state.fNearPlane;
}

int CControlledCamera::ReadStates(const std::string& path, StateSlots& slots)
{
    slots = StateSlots();
    const DWORD dwAttributes = GetFileAttributesA(path.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return 0; // no saved states yet
    std::ifstream file(path, std::ios::binary);
    if (!file || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        LogPrintf(&g_Log, "Controlled camera: %s cannot be read; no saved states\n", path.c_str());
        return 0;
    }
    file.seekg(0, std::ios::end);
    const long long nSize = static_cast<long long>(file.tellg());
    file.seekg(0, std::ios::beg);
    // Integer division keeps whole records only: 300 bytes give 2 records, and the remaining 44
    // bytes are reported below.
    const long long nRecords = nSize > 0 ? nSize / kStateBytes : 0;
    if (nSize % kStateBytes != 0)
        LogPrintf(&g_Log,
                  "Controlled camera: %s holds %lld bytes, not whole states of %d bytes; the last %lld bytes are "
                  "left out\n",
                  path.c_str(), nSize, kStateBytes, nSize % kStateBytes);
    if (nRecords > kStateCount)
        LogPrintf(&g_Log, "Controlled camera: %s holds %lld states; only the first %d are read\n", path.c_str(),
                  nRecords, kStateCount);

    int nRead = 0;
    const int nWanted = static_cast<int>(std::min<long long>(nRecords, kStateCount));
    for (int i = 0; i < nWanted; ++i)
    {
        SavedState state;
        if (!file.read(reinterpret_cast<char*>(&state), kStateBytes))
        {
            LogPrintf(&g_Log, "Controlled camera: %s ends early at state %d\n", path.c_str(), i);
            break;
        }
        static const SavedState s_Empty = {};
        // Empty slots must be skipped before IsSound, which would reject their zero-length axes
        // and log them as damaged. Skipped records still use up their index, so later states keep
        // their own numbers.
        if (std::memcmp(&state, &s_Empty, sizeof(state)) == 0)
            continue;
        if (!IsSound(state))
        {
            LogPrintf(&g_Log, "Controlled camera: state %d of %s is damaged; it is left out\n", i, path.c_str());
            continue;
        }
        slots[i].bPresent = true;
        slots[i].state = state;
        ++nRead;
    }
    return nRead;
}

bool CControlledCamera::WriteStates(const std::string& path, const StateSlots& slots)
{
    int nCount = 0;
    // The count runs to the last slot in use, because a record's place in the file is its number.
    // With only states 2 and 5 present, 6 records (768 bytes) are written, and 0, 1, 3 and 4 stay
    // zero.
    for (int i = 0; i < kStateCount; ++i)
        if (slots[i].bPresent)
            nCount = i + 1;
    std::vector<SavedState> records(nCount, SavedState{});
    for (int i = 0; i < nCount; ++i)
        if (slots[i].bPresent)
            records[i] = slots[i].state;
    // Written beside and then put in place, so that a failed write keeps the
    // states saved before.
    const std::string temporary = path + ".new";
    bool bWritten = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file)
            file.write(reinterpret_cast<const char*>(records.data()),
                       static_cast<std::streamsize>(nCount * kStateBytes));
        // Flushing here brings out write errors that the destructor's close could not report. The
        // file is closed at the end of this block, before it is moved over the old one.
        bWritten = file && file.flush();
    }
    if (!bWritten || !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        DeleteFileA(temporary.c_str());
        LogPrintf(&g_Log, "Controlled camera: %s cannot be written; the states are not saved\n", path.c_str());
        return false;
    }
    return true;
}
