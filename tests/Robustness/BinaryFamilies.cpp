// The binary inputs: scene packs as the player loads and animates them, the
// star catalogue as the sky reads and builds it, DDS pictures whose mip
// levels the texture maps trim, and the bitmap fonts with text set in them.
#include <d3dx9tex.h>

#include "Effects/MapImages.h"
#include "Graphics/CachedText.h"
#include "Graphics/Font.h"
#include "ReadersFixture.h"
#include "ScenePackFields.h"
#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/StarrySky.h"
#include "Utils/TuningControl.h"

using Robustness::GuardedBytes;
using Robustness::InputFamily;
using Robustness::RunCampaign;
using Robustness::WriteWholeFile;

// Loads a pack as the player does and plays a few frames of its key-frame
// tracks.
void Readers::ReadScenePack(const std::string& strFolder, const std::string& strInput)
{
    ASSERT_TRUE(WriteWholeFile(strFolder + "/Case.SSS", strInput));
    // The fake device records every call; only the case's own count.
    m_pDevice->ClearCalls();
    // The lights a scene enables stay in the cache's slots.
    for (DeviceLightSlot& slot : m_pCache->m_Lights)
        slot = DeviceLightSlot();
    m_pCache->m_nEnabledLights = 0;
    m_pCache->m_pCurrentLightSet = nullptr;
    Scene scene(m_pDevice);
    scene.ParseScenePack("Case.SSS");
    scene.LoadScenePack("Case.SSS", nullptr);
    // A few frames of every key-frame track, looped.
    scene.GetRootObject()->StartAnimation(0.0f, 0, 1000000, 1.0f, -1, true, false);
    for (int i = 0; i < 3; ++i)
        scene.GetRootObject()->UpdateTree();
    m_pCache->m_pCurrentLightSet = nullptr;
}

TEST_F(Readers, ScenePack)
{
    const std::string strFolder = UseCaseFolder("ScenePack");
    InputFamily family{"ScenePack", {false, {}},
                       [&](const std::string& strInput) { ReadScenePack(strFolder, strInput); }};
    RunCampaign(family);
}

// The same reader, the packs damaged at the level of their messages.
TEST_F(Readers, ScenePackFields)
{
    const std::string strFolder = UseCaseFolder("ScenePackFields");
    InputFamily family{"ScenePackFields", {false, {}},
                       [&](const std::string& strInput) { ReadScenePack(strFolder, strInput); }};
    family.generate = Robustness::MutateScenePackFields;
    RunCampaign(family);
}

TEST_F(Readers, StarCatalogue)
{
    InputFamily family{"StarCatalogue", {false, {}}, [&](const std::string& strInput) {
                           // Bindings last as long as their tuning: one sky, one tuning.
                           TuningControl tuning;
                           StarrySky sky;
                           sky.BindTuning(tuning);
                           std::vector<uint8_t> bytes(strInput.begin(), strInput.end());
                           sky.LoadCatalogue(bytes);
                           sky.BuildStars();
                           sky.Update(0.04);
                       }};
    RunCampaign(family);
}

TEST_F(Readers, DdsHeader)
{
    InputFamily family{"DdsHeader", {false, {}}, [&](const std::string& strInput) {
                           const GuardedBytes bytes(strInput);
                           for (unsigned nSkip = 0; nSkip < 4; ++nSkip)
                           {
                               const MapImages::TrimmedImage image =
                                   MapImages::TrimDdsMipLevels(bytes.Data(), bytes.Size(), nSkip);
                               // What the texture loader is handed must lie in the input or the copy.
                               const uint8_t* p = static_cast<const uint8_t*>(image.pData);
                               const bool bInInput = p >= bytes.Data() && p + image.nLength <= bytes.Data() + bytes.Size();
                               const bool bInCopy = !image.copy.empty() && p == image.copy.data() &&
                                                    image.nLength == image.copy.size();
                               ASSERT_TRUE(bInInput || bInCopy) << "skip " << nSkip;
                               if (bInCopy)
                               {
                                   D3DXIMAGE_INFO info;
                                   D3DXGetImageInfoFromFileInMemory(image.pData, image.nLength, &info);
                               }
                           }
                       }};
    RunCampaign(family);
}

TEST_F(Readers, BitmapFont)
{
    InputFamily family{"BitmapFont", {false, {}}, [&](const std::string& strInput) {
                           m_pDevice->ClearCalls();
                           const GuardedBytes bytes(strInput);
                           Font font;
                           font.LoadFromMemory(bytes.Data(), bytes.Size());
                           CachedText text;
                           text.SetFont(&font);
                           const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
                           text.AddText("Loading scene... 100% \xC4\xD6\xDC \xE9t\xE9", 10.0f, 10.0f, white, 1.0f);
                           text.AddTextAligned("Vellumar\n3D", 400.0f, 300.0f, 0.5f, 0.5f, white, 2.0f);
                           text.MeasureWidth("AVAWAY To", 1.0f);
                           text.Draw();
                       }};
    RunCampaign(family);
}
