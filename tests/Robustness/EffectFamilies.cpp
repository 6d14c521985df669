// Effects as a material uses them: the effect library finds the case's
// effect by its condition maps, the material evaluates its Lua blocks until
// they read no new variable, compiles the text and draws every pass twice
// with three lights on, so that constants fill the frame's light arrays.
#include <memory>
#include <vector>

#include "EffectGenerator.h"
#include "Effects/EffectManager.h"
#include "Effects/MapTextureCache.h"
#include "Effects/Material.h"
#include "ReadersFixture.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"

using Robustness::InputFamily;
using Robustness::RunCampaign;
using Robustness::WriteWholeFile;

namespace
{
// The map slots a condition texture names.
const char* const kSlotNames[kMapSlotCount] = {"Diffuse", "Diffuse2", "Diffuse3", "Bump",       "Environment", "Alpha",
                                               "Light",   "Diffuse",  "EnvironmentAlpha", "Projection", "Specular"};

// Draws so many passes at most: a technique may be copied hundreds of times.
const int kMaxPasses = 64;
} // namespace

TEST_F(Readers, EffectStructure)
{
    const std::string strFolder = UseCaseFolder("EffectStructure");
    MapTextureCache textures(m_pDevice);
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(S_OK, m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr));
    textures.Add("texture", 0, pTexture);

    std::vector<std::unique_ptr<Light>> lights;
    LightSet lightSet;
    for (int nSlot = 0; nSlot < 3; ++nSlot)
    {
        lights.emplace_back(new Light("Light" + std::to_string(nSlot)));
        Light& light = *lights.back();
        light.m_Light.Type = D3DLIGHT_POINT;
        light.m_Light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        light.m_fRange = 100.0f;
        m_pCache->m_Lights[nSlot].bEnabled = 1;
        m_pCache->m_Lights[nSlot].light = light.m_Light;
        lightSet.m_ActiveLights.push_back(&light);
    }
    m_pCache->m_nEnabledLights = 3;
    m_pCache->m_pCurrentLightSet = &lightSet;

    InputFamily family{"EffectStructure", {true, {}}, [&](const std::string& strInput) {
                           ASSERT_TRUE(WriteWholeFile(strFolder + "/Case.xml", strInput));
                           m_pDevice->ClearCalls(); // the fake device records every call
                           // A fresh library finds the case's file.
                           delete g_pEffectManager;
                           g_pEffectManager = nullptr;
                           EffectManager* pLibrary = EffectManager::GetInstance(Storage::GetMainStorage());
                           EffectDescriptor descriptor(Storage::GetMainStorage(), &pLibrary->GetLuaHost(), "Case.xml");
                           if (!descriptor.ReadHeader())
                               return;
                           {
                               Material material;
                               material.SetName("Case");
                               material.SetEffectPattern(".*");
                               for (const std::string& strTexture : descriptor.GetConditionTextures())
                                   for (int nSlot = 0; nSlot < kMapSlotCount; ++nSlot)
                                       if (strTexture == kSlotNames[nSlot])
                                       {
                                           material.GetMap(nSlot)->AddTexture(pTexture);
                                           material.SetMapPresent(nSlot, true);
                                           break;
                                       }
                               for (int nRound = 0; nRound < 2; ++nRound)
                               {
                                   material.Apply(m_pDevice, 0);
                                   const int nPasses = std::min(material.GetPassCount(), kMaxPasses);
                                   for (int nPass = 0; nPass < nPasses; ++nPass)
                                   {
                                       m_pCache->PushStates();
                                       material.Apply(m_pDevice, nPass);
                                       m_pCache->PopStates();
                                   }
                               }
                           }
                           delete g_pEffectManager;
                           g_pEffectManager = nullptr;
                       }};
    family.generate = Robustness::GenerateEffect;
    RunCampaign(family);

    m_pCache->m_pCurrentLightSet = nullptr;
    for (int nSlot = 0; nSlot < 3; ++nSlot)
        m_pCache->m_Lights[nSlot].bEnabled = 0;
    m_pCache->m_nEnabledLights = 0;
}
