// Rebuilding a material's effect choice (selection, the diffuse-mix rule,
// meta-effect instances, technique set-up) and drawing one of its passes.
#include "Effects/Material.h"

#include "Effects/EffectManager.h"
#include "Effects/LuaFunctions.h"
#include "Effects/MaterialEffectBinding.h"
#include "Graphics/DeviceStateCache.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

// Turns a material's settings into an effect that can draw, then applies its passes. Apply calls
// UpdateEffect while m_bRebuild is set; UpdateEffect selects the effect, lets BuildMetaEffect
// evaluate and compile a meta effect's text, and sets the technique up last, since compiling
// discards the one set up before. m_MetaVariables holds pointers to the live values the text has
// read, so evaluation and the instance lookup see current values. Compiled instances are shared
// through the effect library.
void Material::UpdateEffect()
{
    MaterialEffectBinding& binding = *m_pBinding;
    if (!binding.m_pDevice)
        binding.m_pDevice = binding.m_pStateCache->GetDevice();
    binding.SelectEffect();
    ApplyDiffuseMix();
    BuildMetaEffect();
    if (!binding.IsTechniqueSetUp())
        binding.SetupTechnique();
    m_bRebuild = false;
}

// Works in two stages: a text not marked updated is evaluated again, which also clears
// m_bCompiled, and an effect not marked compiled then takes a library instance or compiles its
// own. With both flags set, neither stage runs.
void Material::BuildMetaEffect()
{
    MaterialEffectBinding& binding = *m_pBinding;
    Effect& effect = binding.m_Effect;
    if (!effect.m_bMeta)
    {
        m_MetaVariables.clear();
        m_Variables.clear();
        return;
    }
    if (binding.m_bJustSelected)
    {
        m_MetaVariables.clear();
        for (auto& item : m_Variables)
            item.second.bUsedByMeta = false;
        binding.m_bJustSelected = false;
    }
    if (!effect.m_MetaText.m_bUpdated)
    {
        effect.m_bCompiled = false;
        // Each pass may ask for names the blocks had not read before (a
        // branch taken only with some value): evaluate until none is missing.
        // A block that reads a new name on every run would never stop: the
        // text of the last round is taken.
        for (int nRound = 1;; ++nRound)
        {
            LuaEvaluation::SetFileName(effect.m_strFileName);
            const std::set<std::string> missing = effect.m_MetaText.Update(m_MetaVariables);
            if (missing.empty())
                break;
            if (nRound == kMaxMetaEvaluations)
            {
                LogPrintf(&g_Log,
                          "Error: meta effect %s of material %s still reads new variables after %d evaluations; "
                          "its last text is used\n",
                          effect.m_strFileName.c_str(), m_strName.c_str(), kMaxMetaEvaluations);
                break;
            }
            for (const std::string& strName : missing)
            {
                MaterialVariable& variable = m_Variables[strName];
                variable.bUsedByMeta = true;
                const DWORD*& pValue = m_MetaVariables[strName];
                // The entry stays null when neither a map's coordinate set nor a material variable
                // supplies the name; the instance key below leaves such names out.
                pValue = nullptr;
                if (binding.BindTexCoordVariable(strName, pValue))
                    continue;
                if (variable.pVariable)
                {
                    // Points into m_Variables, so that entry has to outlive this one; the branch
                    // for plain effects clears both tables together.
                    pValue = &variable.dwValue;
                    if (variable.pVariable->m_Kind == TVUndefined)
                        variable.pVariable->m_Kind = TVDWORD;
                }
            }
        }
    }
    if (!effect.m_bCompiled)
    {
        std::map<std::string, DWORD> values;
        for (const auto& item : m_MetaVariables)
            if (item.second)
                values[item.first] = *item.second;
        EffectManager* pLibrary = EffectManager::GetInstance(Storage::GetMainStorage());
        const Effect* pInstance = pLibrary->FindMetaEffectInstance(effect.m_strFileName, values);
        if (pInstance)
        {
            // Keep this material's evaluated text: it tells whether the
            // values changed since.
            CLuaMetaText metaText = effect.m_MetaText;
            effect = *pInstance;
            effect.m_MetaText = metaText;
            effect.m_bCompiled = true;
        }
        else
        {
            effect.CompileMetaText();
            pLibrary->AddMetaEffectInstance(effect.m_strFileName, values, effect);
        }
        // The technique was set up from the effect's former contents, so it is dropped and
        // UpdateEffect calls SetupTechnique again.
        binding.m_pCurrentTechnique = nullptr;
        binding.m_bTechniqueSetUp = false;
    }
}

HRESULT Material::Apply(IDirect3DDevice9* pDevice, int nPass)
{
    if (m_bRebuild)
        UpdateEffect();
    MaterialEffectBinding& binding = *m_pBinding;
    if (!binding.IsTechniqueSetUp() || !binding.GetCurrentTechnique())
        return E_FAIL;
    // Has to come before ApplyPass: the variable writers read the material back from the device
    // with GetMaterial.
    if (pDevice)
        pDevice->SetMaterial(&m_D3DMaterial);
    binding.m_pStateCache->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(m_nAlphaRef));
    binding.m_pStateCache->SetRenderState(D3DRS_CULLMODE, m_bTwoSided ? D3DCULL_NONE : D3DCULL_CCW);
    PushMaterialVariables();
    binding.ApplyPass(nPass);
    if (binding.m_bTexCoordChanged)
    {
        // The pass just applied still used the old text; the next Apply evaluates it again with
        // the new coordinate sets.
        binding.m_Effect.m_MetaText.m_strResult.clear();
        binding.m_Effect.m_MetaText.m_bUpdated = false;
        binding.m_bTexCoordChanged = false;
        m_bRebuild = true;
    }
    return S_OK;
}
