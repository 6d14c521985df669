// The effect library: one entry per effect file of the storage, listed on
// the first lookup with only the header (Name and Condition) read; an effect
// is parsed when it is first chosen. Materials find effects by a name
// pattern and the exact set of their maps. The library also owns the Lua
// state of meta effects, their compiled instances per variable values, and
// the list of objects that hear when an effect changes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "Effects/LuaHost.h"
#include "Engine/Effect.h"

namespace pugi
{
class xml_document;
}
namespace Storage
{
class IStorage;
class IStorageFile;
}

class EffectUpdateObserver
{
public:
    // Takes itself out of the library.
    virtual ~EffectUpdateObserver();
    virtual void OnEffectUpdate(std::shared_ptr<Effect> pEffect) = 0;
};

class EffectUpdateManager
{
public:
    virtual ~EffectUpdateManager() = default;
    virtual void AddObserver(EffectUpdateObserver* pObserver);
    // Removes every entry of the observer.
    virtual void RemoveObserver(EffectUpdateObserver* pObserver);
    virtual void NotifyObservers(std::shared_ptr<Effect> pEffect);

protected:
    std::vector<EffectUpdateObserver*> m_Observers; // not owned
};

// One effect file of the library.
class EffectDescriptor
{
public:
    EffectDescriptor(Storage::IStorage* pStorage, LuaHost* pLuaHost, const std::string& strFileName);
    ~EffectDescriptor();
    EffectDescriptor(const EffectDescriptor&) = delete;
    EffectDescriptor& operator=(const EffectDescriptor&) = delete;

    // Opens the file (kept open) and reads Name and Condition; false (logged)
    // when the file cannot be opened or is empty.
    bool ReadHeader();
    // The longest effect name the library takes.
    static const size_t kMaxEffectName = 256;
    // Parsed on first request; a meta effect keeps its text and no techniques.
    std::shared_ptr<Effect> GetEffect();

    const std::string& GetFileName() const { return m_strFileName; }
    const std::string& GetEffectName() const { return m_strEffectName; }
    const std::vector<std::string>& GetConditionTextures() const { return m_ConditionTextures; }

private:
    void CloseFile();

    Storage::IStorage* m_pStorage;
    Storage::IStorageFile* m_pFile;
    LuaHost* m_pLuaHost;
    std::string m_strFileName;
    std::string m_strEffectName;
    std::vector<std::string> m_ConditionTextures;
    std::shared_ptr<Effect> m_pEffect;
    std::shared_ptr<pugi::xml_document> m_pHeader;
};

class EffectManager : public EffectUpdateManager
{
public:
    // A compiled meta effect is kept per file and per values of the variables its blocks read.
    typedef std::pair<std::string, std::map<std::string, DWORD>> MetaEffectKey;

    explicit EffectManager(Storage::IStorage* pStorage);
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // The process-wide library, made over the storage when there is none.
    static EffectManager* GetInstance(Storage::IStorage* pStorage);

    // The first effect whose name matches the whole pattern and whose
    // condition lists exactly the present maps; null when none does.
    Effect* FindEffect(const std::vector<std::string>& maps, const std::string& strPattern);
    void ScanEffectFiles();

    void AddMetaEffectInstance(const std::string& strFileName, const std::map<std::string, DWORD>& values,
                               const Effect& effect);
    Effect* FindMetaEffectInstance(const std::string& strFileName, const std::map<std::string, DWORD>& values);

    LuaHost& GetLuaHost() { return m_LuaHost; }
    const std::vector<std::unique_ptr<EffectDescriptor>>& GetLibrary() const { return m_Library; }

private:
    std::vector<std::unique_ptr<EffectDescriptor>> m_Library;
    bool m_bScanned;
    Storage::IStorage* m_pStorage;
    LuaHost m_LuaHost;
    std::map<MetaEffectKey, std::unique_ptr<Effect>> m_MetaEffectInstances;
};

// The library once something has made it; cleared before it is destroyed.
extern EffectManager* g_pEffectManager;
