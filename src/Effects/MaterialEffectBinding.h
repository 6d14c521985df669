// What connects a material to the effect library: its eleven texture maps
// and their slot table, the wanted effect-name pattern, its own copy of the
// chosen effect (so effect variables are per material), the technique set up
// from it, and the per-light ("OmniPass") mode with its ambient passes. It
// writes the map, frame and light variables before every pass.
//
// Files: MaterialEffectBinding.cpp (maps, selection, technique set-up, pass
// numbering and drawing), MaterialVariables.cpp (the variables of each pass),
// NormalizationCubeMap.cpp (the cube texture one variable gives).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Effects/Map.h"
#include "Effects/MapVariableSet.h"
#include "Engine/Effect.h"
#include "Engine/Technique.h"
#include "Utils/Timers/LocalTimer.h"

namespace ScenePack
{
class Material;
}
class CDeviceStateCache;
class Material;
class MapTextureCache;

struct MapSlot
{
    std::string strPrefix; // the slot name effects know the map by
    Map* pMap;             // owned by the binding
    bool bPresent;
};

class MaterialEffectBinding
{
public:
    // The variables of a light, in handle order.
    enum LightVariable
    {
        kLightPosition,
        kLightMaterialDiffuse,
        kLightMaterialAmbient,
        kLightMaterialSpecular,
        kLightRangeValues,
        kLightAttenuations,
        kLightRange,
        kShaderLightParameters,
        kLightVariableCount
    };
    // The map-variable sets of the ambient technique.
    enum AmbientSet
    {
        kAmbientDiffuse,
        kAmbientLight,
        kAmbientEnvironment,
        kAmbientBump,
        kAmbientEnvironmentAlpha,
        kAmbientSetCount
    };
    // The scratch arrays of the light-array variables.
    enum LightArray
    {
        kArrayRange,
        kArrayDirection,
        kArrayShaderParameters,
        kArrayPosition,
        kArrayDiffuse,
        kArraySpecular,
        kArrayAmbient,
        kArrayRangeValues,
        kLightArrayCount
    };
    typedef std::vector<std::pair<EffectVariablePtr, int>> FrameVariableList;

    explicit MaterialEffectBinding(Material* pOwner);
    ~MaterialEffectBinding();
    MaterialEffectBinding(const MaterialEffectBinding&) = delete;
    MaterialEffectBinding& operator=(const MaterialEffectBinding&) = delete;

    // --- Maps.
    void BuildMapSlotTable();
    void LoadMaps(const ScenePack::Material& message, const MapImageTable& images, MapTextureCache& cache);

    // --- Selection and set-up.
    void SelectEffect();
    // Points the variable-table entry at the coordinate set of every present
    // slot whose prefix + "TexCoordIndex" is the name; false when none is.
    bool BindTexCoordVariable(const std::string& strName, const DWORD*& pValue);
    void SetupTechnique();
    void BuildAmbientPass();

    // --- Passes.
    int GetPassCount();
    int PassIndexForPass(int nPass) const;
    // The device light slot pass n draws for; -1 when there is none.
    int LightSlotForPass(int nPass) const;
    void ApplyPass(int nPass);
    void ApplyLightPass(int nPass);
    void ApplyAmbientPass(int nPass);

    // --- Variables (MaterialVariables.cpp).
    void BindMapVariables();
    void BindFrameVariables(Technique& technique, FrameVariableList& list);
    void BindLightVariables();
    void BindAmbientPassVariables();
    void SetMapAndFrameVariables(int nLightSlot);
    void SetFrameVariables(int nLightSlot);
    void SetLightVariables(int nLightSlot);

    bool IsTechniqueSetUp() const { return m_bTechniqueSetUp; }
    bool IsPerLight() const { return m_bPerLight; }
    Technique* GetCurrentTechnique() const { return m_pCurrentTechnique; }
    const Technique& GetAmbientTechnique() const { return m_AmbientTechnique; }
    Effect* GetAmbientEffect() const { return m_pAmbientEffect; }

    Effect m_Effect;
    bool m_bSelected;
    bool m_bJustSelected;
    std::string m_strPattern;
    Technique* m_pCurrentTechnique;
    IDirect3DDevice9* m_pDevice;
    CDeviceStateCache* m_pStateCache;
    Material* m_pOwner;
    CLocalTimer m_Timer;
    std::vector<MapSlot> m_Slots;
    std::unique_ptr<Map> m_Maps[11];
    std::vector<MapVariableSet> m_MapVariables;
    FrameVariableList m_FrameVariables;
    bool m_bPerLight;
    Effect* m_pAmbientEffect; // the library's, not owned
    // A meta ambient effect is instantiated here, never in the library's
    // own object that other materials share.
    Effect m_AmbientEffectCopy;
    Technique m_AmbientTechnique;
    EffectVariablePtr m_LightVariables[kLightVariableCount];
    MapVariableSet m_AmbientSets[kAmbientSetCount];
    EffectVariablePtr m_pAmbientTextureFactor;
    std::string m_strAmbientPattern;
    std::vector<D3DXVECTOR4> m_LightArrays[kLightArrayCount];
    int m_nPassCount;
    bool m_bTechniqueSetUp;
    bool m_bTexCoordChanged;
    std::map<int, DWORD> m_TexCoords; // slot -> coordinate set the meta text was built with
};

// The cube texture whose texel in each direction holds that direction,
// normalized and packed into colour bytes; made on first use and kept until
// ReleaseNormalizationCubeMap. Null once making it has failed.
IDirect3DCubeTexture9* GetNormalizationCubeMap(IDirect3DDevice9* pDevice);
// Lets the cube go (it holds a reference to its device); the next use makes
// it again on the device of that time.
void ReleaseNormalizationCubeMap();
// Writes the directions into the six faces; false (logged) on a face that
// cannot be locked.
bool FillNormalizationCubeMap(IDirect3DCubeTexture9* pCube);
