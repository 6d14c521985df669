// A material: the fixed-function colours, culling and alpha reference a mesh
// part draws with, up to eleven texture maps in fixed slots, named integer
// variables that meta effects read, optional metadata from the scene pack,
// and the effect binding that picks an effect by the maps that are present
// and applies it pass by pass.
//
// Files of the class:
//   Material.cpp             construction from a pack, accessors, variables,
//                            the diffuse-mix rule, library updates
//   MaterialUpdate.cpp       UpdateEffect, meta-effect instances, Apply
//   MaterialEffectBinding.*  the binding: selection, technique set-up, passes
//   MaterialVariables.cpp    the map, frame and light variables of each pass
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <d3d9.h>

#include "Effects/EffectManager.h"
#include "Effects/Map.h"
#include "Engine/EffectVariable.h"
#include "Engine/LuaMetaText.h"
#include <nlohmann/json.hpp>

namespace ScenePack
{
class Material;
}
class MaterialEffectBinding;
class MapTextureCache;
class Technique;

// The material's map slots. Slots 7 and 8 present themselves to effects as
// "Diffuse" and "EnvironmentAlpha".
enum MapSlotIndex
{
    kSlotDiffuse = 0,
    kSlotDiffuse2 = 1,
    kSlotDiffuse3 = 2,
    kSlotBump = 3,
    kSlotEnvironment = 4,
    kSlotAlpha = 5,
    kSlotLight = 6,
    kSlotDiffuseAlpha = 7,
    kSlotEnvAlpha = 8,
    kSlotProjection = 9,
    kSlotSpecular = 10,
    kMapSlotCount = 11,
};

// The kind number of a scene-pack map name ("Diffuse" 0 ... "Specular" 10);
// 11 for any other text (exact comparison).
int MapKindFromTypeName(const std::string& strTypeName);

// A named integer the meta text of the material's effect may read.
struct MaterialVariable
{
    EffectVariablePtr pVariable; // may be empty
    bool bUsedByMeta = false;
    DWORD dwValue = 0;           // a signed 32-bit value kept as its bits
};

class Material : public EffectUpdateObserver
{
public:
    // Evaluations of a meta effect's blocks while they still read variables
    // not read before.
    static const int kMaxMetaEvaluations = 8;

    // White diffuse and ambient colours, two-sided, no map present.
    Material();
    // From a scene-pack message; the maps load their textures from the
    // pack's images (or the storage) into the scene's texture cache.
    static std::unique_ptr<Material> FromScenePack(const ScenePack::Material& message, const MapImageTable& images,
                                                   MapTextureCache& cache);
    // A default material with all four colours and the power zero.
    static Material* Create();
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    void OnEffectUpdate(std::shared_ptr<Effect> pEffect) override;

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& strName) { m_strName = strName; }
    // The effect-name pattern the library is asked with ("Basic.*" at first).
    void SetEffectPattern(const std::string& strPattern);
    void MarkForRebuild() { m_bRebuild = true; }
    bool NeedsRebuild() const { return m_bRebuild; }

    Map* GetMap(int nSlot) const;
    bool IsMapPresent(int nSlot) const;
    // A changed flag marks the material for rebuild.
    void SetMapPresent(int nSlot, bool bPresent);

    // Rebuilds first when needed; null until a technique is set up.
    Technique* GetTechnique();
    MaterialEffectBinding& GetBinding() { return *m_pBinding; }

    // Chooses the effect again (selection, diffuse mix, meta instance,
    // technique set-up) and clears the rebuild flag.
    void UpdateEffect();
    // Sets the material and pass n on the device; E_FAIL (nothing set) while
    // no technique is set up.
    HRESULT Apply(IDirect3DDevice9* pDevice, int nPass);
    // Passes a draw takes once the technique is set up (0 before).
    int GetPassCount();

    void SetMaterialVariable(const std::string& strName, int32_t nValue);
    void PushMaterialVariables();
    void ApplyDiffuseMix();
    // Metadata "levelMirror": true reads the environment cube as a level
    // mirror (see EnvironmentMap::SetLevelMirror).
    void ApplyLevelMirror();
    // The metadata's "effect": the name (a pattern) of the effect the
    // material asks for in place of the Basic ones its maps would choose.
    void ApplyEffectChoice();
    // Instantiates a meta effect with the material's values.
    void BuildMetaEffect();

    // A tuned component of an effect variable changed (bound by
    // Technique::BindTuningValues).
    void OnTuningValueChanged(const std::string& strName, int nComponent, float fValue);

    // The depth bias of the light passes after the first one.
    static void SetMultipassDepthBias(float fBias) { s_fMultipassDepthBias = fBias; }
    static float GetMultipassDepthBias() { return s_fMultipassDepthBias; }

    D3DMATERIAL9 m_D3DMaterial;
    std::string m_strName;
    int32_t m_bTwoSided;
    std::unique_ptr<MaterialEffectBinding> m_pBinding;
    int32_t m_nAlphaRef;
    std::map<std::string, MaterialVariable> m_Variables;
    CLuaMetaText::VariableMap m_MetaVariables;
    bool m_bRebuild;
    nlohmann::json m_Metadata;

private:
    static float s_fMultipassDepthBias;
};

// The tuning key the application binds the multipass depth bias to.
void SetMultipassDepthBias(float fBias);
