// The pack tool's object tree with its camera path (packs/KeyFramePlayback):
// built into objects, parented by name and played on the test-mode clock,
// every object shows the slot grid and the local and world matrices that the
// tool computed for the chosen times.
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Scene/Camera.h"
#include "Scene/Object.h"
#include "Scene/Scene.pb.h"
#include "SceneTestSupport.h"

using namespace SceneTest;

namespace
{
const char kPack[] = "packs/KeyFramePlayback.SSS";
const char kExpected[] = "packs/KeyFramePlayback.expected.json";

// Binary mode keeps the pack's bytes as they are, where text mode on Windows would translate line
// ends. A file that cannot be opened gives an empty string.
std::string ReadFile(const char* pszPath)
{
    std::ifstream file(pszPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The pack's objects under a root, parented by their parent names.
class PlaybackTree
{
public:
    // Works in two passes, since a child may come before its parent in the pack, and a parent may
    // be a camera, which is read after the geometry. Objects are linked once the map holds them
    // all.
    explicit PlaybackTree(const ScenePack::Scene& pack) : m_Root("SceneRoot")
    {
        // Geometry is built as plain Object from the embedded object message: names, parents, keys
        // and matrices are what the playback compares, so no meshes are needed.
        for (const ScenePack::GeomObject& message : pack.geomobject())
            Add(new Object(message.object()));
        for (const ScenePack::Camera& message : pack.camera())
            Add(new Camera(message));
        for (auto& entry : m_Objects)
        {
            // An object whose parent name is not in the map hangs directly below the root, so the
            // root's update still reaches it.
            auto parent = m_Objects.find(entry.second->GetParentName());
            (parent != m_Objects.end() ? parent->second.get() : &m_Root)->AddChild(entry.second.get());
        }
    }

    // Takes ownership. The name is the key: a second object of the same name would replace and
    // delete the first, which the count check in the test would show.
    void Add(Object* pObject) { m_Objects[pObject->GetName()].reset(pObject); }

    Object m_Root;
    std::map<std::string, std::unique_ptr<Object>> m_Objects;
};
} // namespace

TEST(KeyFramePlayback, TheToolsTreePlaysBackToTheMatricesItComputed)
{
    ScenePack::Scene pack;
    ASSERT_TRUE(pack.ParseFromString(ReadFile(kPack))) << kPack;
    std::ifstream expectedFile(kExpected);
    ASSERT_TRUE(expectedFile.good()) << kExpected;
    // "times" gives the clock values in seconds; the "local" and "world" lists of each object run
    // parallel to it, one matrix for each time.
    const nlohmann::json playback = nlohmann::json::parse(expectedFile)["playback"];
    const std::vector<double> times = playback["times"].get<std::vector<double>>();

    PlaybackTree tree(pack);
    // Has to hold before the lookups by name below, because operator[] on a constant json object
    // requires the key to exist.
    ASSERT_EQ(tree.m_Objects.size(), playback["objects"].size());
    // The clock is set to zero before the animations start, so the tool's times count from the
    // start of playback.
    SetClock(0.0);
    for (auto& entry : tree.m_Objects)
    {
        Object& object = *entry.second;
        // Each object plays its own full range, from m_nAnimTimeStart to m_nAnimTimeEnd.
        object.StartAnimation(0.0f, static_cast<unsigned>(object.m_nAnimTimeStart),
                              static_cast<unsigned>(object.m_nAnimTimeEnd), 1.0f, -1, false, false);
    }
    for (auto& entry : tree.m_Objects)
    {
        SCOPED_TRACE(entry.first);
        const nlohmann::json& expected = playback["objects"][entry.first];
        // The slot grid and key times are compared exactly, without a tolerance, unlike the
        // matrices below.
        EXPECT_EQ(entry.second->GetSlotDuration(), expected["slotDuration"].get<float>());
        EXPECT_EQ(entry.second->GetSlotTable(), expected["slots"].get<std::vector<int>>());
        EXPECT_EQ(entry.second->GetKeyFrameTimes(), expected["keyTimes"].get<std::vector<float>>());
    }
    for (size_t i = 0; i < times.size(); ++i)
    {
        // The clock must be moved before the update. One UpdateTree on the root then refreshes the
        // whole tree, parents' matrices going into their children's world matrices.
        SetClock(times[i]);
        tree.m_Root.UpdateTree();
        for (auto& entry : tree.m_Objects)
        {
            SCOPED_TRACE(entry.first + " at " + std::to_string(times[i]) + " s");
            const nlohmann::json& expected = playback["objects"][entry.first];
            EXPECT_TRUE(MatricesNear(entry.second->m_LocalMatrix, expected["local"][i].get<std::vector<float>>(), 1e-5f));
            EXPECT_TRUE(MatricesNear(entry.second->m_WorldMatrix, expected["world"][i].get<std::vector<float>>(), 1e-5f));
        }
    }
}

TEST(KeyFramePlayback, ThePathCameraLooksAtItsTargetFromTheFirstKey)
{
    ScenePack::Scene pack;
    ASSERT_TRUE(pack.ParseFromString(ReadFile(kPack))) << kPack;
    const ScenePack::Camera* pMessage = nullptr;
    // The pointer refers to a message inside the pack, which therefore has to outlive it.
    for (const ScenePack::Camera& message : pack.camera())
        pMessage = message.object().name() == "Camera01" ? &message : pMessage;
    ASSERT_NE(pMessage, nullptr);
    Camera camera(*pMessage);
    // The camera has no parent here, so its world matrix equals its local one. No animation is
    // started: the constructor alone must leave the camera at its first key. The view matrix is
    // derived from the world matrix, hence the order.
    camera.m_WorldMatrix = camera.m_LocalMatrix;
    camera.UpdateViewMatrix();
    // The orbit's first key: 40 along X from the centre (0, 2, 0), 10 up.
    const D3DXVECTOR3 eye(40, 12, 0), at(0, 2, 0), up(0, 1, 0);
    D3DXMATRIX lookAt;
    D3DXMatrixLookAtLH(&lookAt, &eye, &at, &up);
    EXPECT_TRUE(MatricesNear(camera.m_ViewMatrix, lookAt, 1e-5f));
    // The lens values come from the message: an angle of 60 degrees in radians, an aspect of 16:9,
    // and the two clip distances.
    EXPECT_NEAR(camera.m_fFieldOfView, D3DX_PI / 3.0f, 1e-6f);
    EXPECT_NEAR(camera.m_fAspectRatio, 1.7777778f, 1e-6f);
    EXPECT_NEAR(camera.m_fNearPlane, 1.0f, 1e-3f);
    EXPECT_NEAR(camera.m_fFarPlane, 2000.0f, 0.5f);
}
