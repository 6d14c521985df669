// The debug fly-through camera: its keys moving and turning it while they
// are held, the view it gives the device, its saved states recalled and
// saved with the digit keys, the states file in all its shapes, and the
// process-wide camera moving on its own timer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/ControlledCamera.h"
#include "Support/CameraPlacement.h"
#include "Utils/Log.h"

namespace
{
using SavedState = CControlledCamera::SavedState;

// A keyboard whose keys the test holds down and lets go.
struct Keyboard
{
    std::set<int> held;
    CControlledCamera::KeyState State()
    {
        return [this](int nKey) { return held.count(nKey) != 0; };
    }
};

SavedState StateAt(const D3DXVECTOR3& vEye, const D3DXVECTOR3& vDirection, float fFieldOfView = 1.0f)
{
    SavedState state = {};
    const D3DXMATRIX m = CameraPlacement(vEye, vDirection);
    std::memcpy(state.placement, &m, sizeof(state.placement));
    state.fFieldOfView = fFieldOfView;
    state.fNearPlane = 30.0f;
    state.fFarPlane = 890000.0f;
    return state;
}

// A pack camera standing at (100, 200, 300) and looking along +X.
struct StartCamera : Camera
{
    StartCamera() : Camera("Camera01")
    {
        m_WorldMatrix = CameraPlacement(D3DXVECTOR3(100, 200, 300), D3DXVECTOR3(1, 0, 0));
        m_LocalMatrix = m_WorldMatrix;
        m_fFieldOfView = 0.8f;
        m_fNearPlane = 30.0f;
        m_fFarPlane = 890000.0f;
    }
};

std::string TempPath(const std::string& name)
{
    char szTemp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, szTemp);
    return std::string(szTemp) + "Controlled camera " + std::to_string(GetCurrentProcessId()) + " " + name;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> Bytes(const std::vector<SavedState>& states)
{
    std::vector<char> bytes(states.size() * sizeof(SavedState));
    if (!states.empty())
        std::memcpy(bytes.data(), states.data(), bytes.size());
    return bytes;
}

// Holds the keys down for that long, in steps of the camera's timer.
void Hold(CControlledCamera& camera, float fSeconds)
{
    const float fStep = CControlledCamera::kTimerMilliseconds / 1000.0f;
    for (float fLeft = fSeconds; fLeft > 1e-6f; fLeft -= fStep)
        camera.Advance(std::min(fStep, fLeft));
}

D3DXVECTOR3 Position(const Camera& camera)
{
    return *camera.GetPosition();
}

::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float fTolerance)
{
    const D3DXVECTOR3 d = actual - expected;
    if (D3DXVec3Length(&d) <= fTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// What the log gained since the mark.
struct LogMark
{
    size_t nStart = g_Log.GetText().size();
    std::string Since() const { return g_Log.GetText().substr(nStart); }
};
} // namespace

TEST(ControlledCamera, HeldKeysFlyAndTurnItOnTheTimerAndTheDeviceSeesWhereItLooks)
{
    StartCamera start;
    CControlledCamera camera(&start);
    Keyboard keyboard;
    camera.SetKeyState(keyboard.State());
    EXPECT_EQ(camera.GetName(), "ControlledCamera");
    EXPECT_TRUE(Near(Position(camera), D3DXVECTOR3(100, 200, 300), 1e-3f));
    EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 0.8f);

    // Each step: the key pressed (and taken), held that long, let go.
    struct Step
    {
        int nKey;
        float fSeconds;
    };
    const float fQuarterTurn = (D3DX_PI / 2) / CControlledCamera::kTurnSpeed;
    const float fEighthTurn = fQuarterTurn / 2;
    const Step steps[] = {
        {VK_UP, 1000.0f / CControlledCamera::kMoveSpeed},  // 1000 ahead along +X
        {VK_RIGHT, fQuarterTurn},                          // now along +Y
        {VK_DOWN, 500.0f / CControlledCamera::kMoveSpeed}, // 500 back along +Y
        {VK_HOME, 200.0f / CControlledCamera::kMoveSpeed}, // 200 up
        {VK_END, 50.0f / CControlledCamera::kMoveSpeed},   // 50 down
        {VK_LEFT, fQuarterTurn / 3},                       // 30 degrees back to the left
        {VK_PRIOR, fEighthTurn},                           // looking 45 degrees up
        {VK_NEXT, fEighthTurn / 3},                        // 15 degrees down again
    };
    for (const Step& step : steps)
    {
        EXPECT_TRUE(camera.HandlesKey(step.nKey)) << step.nKey;
        keyboard.held.insert(step.nKey);
        Hold(camera, step.fSeconds);
        keyboard.held.clear();
        // Let go: the next tick notices and nothing moves any more.
        const D3DXVECTOR3 vStill = Position(camera);
        Hold(camera, 1.0f);
        EXPECT_TRUE(Near(Position(camera), vStill, 1e-3f)) << step.nKey;
    }
    // A key held without its key-down first (the camera was not current
    // when it went down) moves nothing.
    keyboard.held.insert(VK_UP);
    Hold(camera, 1.0f);
    keyboard.held.clear();

    EXPECT_TRUE(Near(Position(camera), D3DXVECTOR3(1100, -300, 450), 0.5f));
    const float fYaw = D3DXToRadian(60.0f), fPitch = D3DXToRadian(30.0f);
    // Turned 90 degrees right then 30 back: 60 degrees from +X toward +Y;
    // then 30 degrees up.
    const D3DXVECTOR3 vDirection(std::cos(fPitch) * std::cos(fYaw), std::cos(fPitch) * std::sin(fYaw),
                                 std::sin(fPitch));
    EXPECT_TRUE(Near(camera.GetViewDirection(), vDirection, 1e-3f));
    EXPECT_GT(camera.GetUpVector().z, 0.8f) << "still upright";

    // The device's view puts a point along that direction straight ahead.
    FakeDirect3DDevice9* pDevice = new FakeDirect3DDevice9();
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetDevice(pDevice);
    camera.Activate(pDevice);
    pCache->SetDevice(nullptr);
    D3DXMATRIX view;
    pDevice->GetTransform(D3DTS_VIEW, &view);
    const D3DXVECTOR3 vAhead = Position(camera) + vDirection * 1000.0f;
    D3DXVECTOR3 vSeen;
    D3DXVec3TransformCoord(&vSeen, &vAhead, &view);
    EXPECT_TRUE(Near(vSeen, D3DXVECTOR3(0, 0, 1000), 0.5f));
    pDevice->Release();
}

TEST(ControlledCamera, TakesOnlyItsOwnKeys)
{
    CControlledCamera camera(nullptr);
    Keyboard keyboard;
    camera.SetKeyState(keyboard.State());
    camera.SetStatesPath(TempPath("unused.bin"));
    const int taken[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, '0', '5', '9'};
    for (int nKey : taken)
        EXPECT_TRUE(camera.HandlesKey(nKey)) << nKey;
    // The screensaver's own keys and everything else go on to end it.
    const int passed[] = {'F', 'M', 'P', 'S', 'A', VK_ESCAPE, VK_SPACE, VK_RETURN, VK_F1, VK_F2, VK_NUMPAD8, VK_LBUTTON};
    for (int nKey : passed)
        EXPECT_FALSE(camera.HandlesKey(nKey)) << nKey;
}

TEST(ControlledCamera, DigitsRecallSavedStatesAndShiftDigitsSaveThem)
{
    const std::string path = TempPath("recall.bin");
    const SavedState south = StateAt(D3DXVECTOR3(0, -5000, 800), D3DXVECTOR3(0, 1, 0), 0.6f);
    const SavedState east = StateAt(D3DXVECTOR3(7000, 0, 300), D3DXVECTOR3(-1, 0, -0.2f), 1.2f);
    WriteBytes(path, Bytes({south, east}));

    StartCamera start;
    CControlledCamera camera(&start);
    Keyboard keyboard;
    camera.SetKeyState(keyboard.State());
    camera.SetStatesPath(path);
    ASSERT_EQ(2, CControlledCamera::ReadStates(path, camera.GetStates()));

    EXPECT_TRUE(camera.HandlesKey('1'));
    EXPECT_TRUE(Near(Position(camera), D3DXVECTOR3(7000, 0, 300), 1e-3f));
    D3DXVECTOR3 vEast(-1, 0, -0.2f);
    D3DXVec3Normalize(&vEast, &vEast);
    EXPECT_TRUE(Near(camera.GetViewDirection(), vEast, 1e-4f));
    EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 1.2f);

    // An empty slot is taken and changes nothing.
    EXPECT_TRUE(camera.HandlesKey('7'));
    EXPECT_TRUE(Near(Position(camera), D3DXVECTOR3(7000, 0, 300), 1e-3f));

    // Fly a little, save as state 4, go to state 0 and back to 4.
    camera.HandlesKey(VK_UP);
    keyboard.held = {VK_UP};
    Hold(camera, 0.5f);
    keyboard.held = {VK_SHIFT};
    const D3DXVECTOR3 vSaved = Position(camera);
    EXPECT_TRUE(camera.HandlesKey('4'));
    keyboard.held.clear();
    EXPECT_TRUE(camera.HandlesKey('0'));
    EXPECT_TRUE(Near(Position(camera), D3DXVECTOR3(0, -5000, 800), 1e-3f));
    EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 0.6f);
    EXPECT_TRUE(camera.HandlesKey('4'));
    EXPECT_TRUE(Near(Position(camera), vSaved, 1e-3f));
    EXPECT_TRUE(Near(camera.GetViewDirection(), vEast, 1e-4f));

    // The file holds states 0 to 4 now, 2 and 3 empty, and reads back so.
    CControlledCamera::StateSlots slots;
    EXPECT_EQ(3, CControlledCamera::ReadStates(path, slots));
    const bool bPresent[] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bPresent[i], slots[i].bPresent) << i;
    EXPECT_EQ(0, std::memcmp(&slots[0].state, &south, sizeof(SavedState)));
    EXPECT_FLOAT_EQ(slots[4].state.placement[12], vSaved.x);
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(5 * 128, static_cast<int>(file.tellg()));
    file.close();
    DeleteFileA(path.c_str());
}

TEST(ControlledCamera, TheStatesFileGivesItsWholeSoundStatesAndSaysWhatItLeftOut)
{
    std::vector<SavedState> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(StateAt(D3DXVECTOR3(100.0f * i, 0, 500), D3DXVECTOR3(1, 0.1f * i, 0)));
    std::vector<SavedState> twelve = ten;
    twelve.push_back(StateAt(D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(0, 1, 0)));
    twelve.push_back(StateAt(D3DXVECTOR3(2, 2, 2), D3DXVECTOR3(0, 1, 0)));
    std::vector<char> shortFile = Bytes({ten[0], ten[1]});
    shortFile.resize(shortFile.size() + 50, 'x');
    std::vector<SavedState> oneBroken = {ten[0], ten[1], ten[2]};
    oneBroken[1].placement[13] = std::nanf("");
    std::vector<SavedState> notAPlacement = {ten[3]};
    notAPlacement[0].placement[0] = 3.0f; // a stretched right vector
    const std::string text(300, 'q');
    const std::vector<char> garbage(text.begin(), text.end());

    struct Case
    {
        const char* pszName;
        bool bMissing;
        std::vector<char> bytes;
        std::vector<int> present; // slots holding a state
        const char* pszLogged;    // null: nothing logged
    };
    const Case cases[] = {
        {"missing", true, {}, {}, nullptr},
        {"empty", false, {}, {}, nullptr},
        {"short", false, shortFile, {0, 1}, "the last 50 bytes are left out"},
        {"10 states", false, Bytes(ten), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr},
        {"12 states", false, Bytes(twelve), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "holds 12 states; only the first 10"},
        {"a state not a number", false, Bytes(oneBroken), {0, 2}, "state 1 of"},
        {"a state not a placement", false, Bytes(notAPlacement), {}, "state 0 of"},
        {"garbage", false, garbage, {}, "state 1 of"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string path = TempPath(std::string("states ") + c.pszName + ".bin");
        DeleteFileA(path.c_str());
        if (!c.bMissing)
            WriteBytes(path, c.bytes);
        CControlledCamera::StateSlots slots;
        slots[9].bPresent = true; // a stale slot goes
        const LogMark mark;
        EXPECT_EQ(static_cast<int>(c.present.size()), CControlledCamera::ReadStates(path, slots));
        for (int i = 0; i < CControlledCamera::kStateCount; ++i)
        {
            const bool bExpected = std::find(c.present.begin(), c.present.end(), i) != c.present.end();
            EXPECT_EQ(bExpected, slots[i].bPresent) << "slot " << i;
            if (bExpected)
            {
                EXPECT_EQ(0, std::memcmp(&slots[i].state, &ten[i], sizeof(SavedState))) << "slot " << i;
            }
        }
        const std::string logged = mark.Since();
        if (c.pszLogged == nullptr)
            EXPECT_EQ("", logged);
        else
            EXPECT_NE(std::string::npos, logged.find(c.pszLogged)) << logged;
        DeleteFileA(path.c_str());
    }
}

TEST(ControlledCamera, TheProcessWideCameraReadsItsStatesAndMovesOnItsOwnTimer)
{
    // The states file of the current folder, as the player has it.
    const SavedState north = StateAt(D3DXVECTOR3(0, 9000, 700), D3DXVECTOR3(0, -1, 0));
    WriteBytes(CControlledCamera::kStatesFileName, Bytes({north}));
    StartCamera start;
    CControlledCamera* pCamera = CControlledCamera::Instance(&start);
    DeleteFileA(CControlledCamera::kStatesFileName);
    ASSERT_NE(nullptr, pCamera);
    EXPECT_EQ(pCamera, CControlledCamera::Instance(nullptr)) << "one camera for the process";
    EXPECT_TRUE(Near(Position(*pCamera), D3DXVECTOR3(100, 200, 300), 1e-3f)) << "starts where the camera stood";
    ASSERT_TRUE(pCamera->GetStates()[0].bPresent);

    Keyboard keyboard;
    pCamera->SetKeyState(keyboard.State());
    EXPECT_TRUE(pCamera->HandlesKey('0'));
    EXPECT_TRUE(Near(Position(*pCamera), D3DXVECTOR3(0, 9000, 700), 1e-3f));

    // Up held: the message loop's timer flies it south.
    EXPECT_TRUE(pCamera->HandlesKey(VK_UP));
    keyboard.held = {VK_UP};
    const DWORD dwStart = GetTickCount();
    while (Position(*pCamera).y > 8900.0f && GetTickCount() - dwStart < 20000)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    keyboard.held.clear();
    EXPECT_LT(Position(*pCamera).y, 8900.0f);
    EXPECT_TRUE(Near(D3DXVECTOR3(Position(*pCamera).x, 0, Position(*pCamera).z), D3DXVECTOR3(0, 0, 700), 1e-2f));
    // The test's keyboard goes; the camera stays for the process.
    pCamera->SetKeyState([](int) { return false; });
}
