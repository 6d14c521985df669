// The effect library: listing, header reading, lazy parsing, selection,
// meta-effect instances and the observers of effect changes.
#include "Effects/EffectManager.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

#include <pugixml.hpp>

#include "Effects/EffectXmlReader.h"
#include "Effects/LuaFunctions.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

// Keeps the one process-wide effect library and the list of objects told of effect changes.
// GetInstance makes the library, the first FindEffect scans the storage, and ReadHeader takes the
// name and condition textures from each file. The entry that FindEffect chooses is parsed by
// GetEffect from the file ReadHeader left open, and the result is kept for later calls. Compiled
// meta effects are stored apart, under file name and variable values.
EffectManager* g_pEffectManager = nullptr;

namespace
{

// Deletes a library still held when the process ends. It runs from atexit,
// registered when the first library is made: by then the storage the library
// reads from (a function-local static such as the main storage) exists, so this
// runs before that storage is destroyed and the library's open files can still
// be closed through it. A namespace-scope static here would be destroyed after
// the storage and close files on a dead storage.
void DeleteEffectManagerAtExit()
{
    EffectManager* pManager = g_pEffectManager;
    // Nulled before the delete, so nothing that runs inside the destructor can reach the dying
    // library through the global.
    g_pEffectManager = nullptr;
    delete pManager;
}

} // namespace

// --- Observers.

EffectUpdateObserver::~EffectUpdateObserver()
{
    EffectManager::GetInstance(Storage::GetMainStorage())->RemoveObserver(this);
}

void EffectUpdateManager::AddObserver(EffectUpdateObserver* pObserver)
{
    m_Observers.push_back(pObserver);
}

void EffectUpdateManager::RemoveObserver(EffectUpdateObserver* pObserver)
{
    // std::remove shifts the other pointers forward and erase cuts off the tail; an observer that
    // is not listed changes nothing.
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), pObserver), m_Observers.end());
}

void EffectUpdateManager::NotifyObservers(std::shared_ptr<Effect> pEffect)
{
    // The copy keeps the loop valid when a callback adds or removes observers; such changes take
    // effect from the next notification.
    const std::vector<EffectUpdateObserver*> observers = m_Observers;
    for (EffectUpdateObserver* pObserver : observers)
        pObserver->OnEffectUpdate(pEffect);
}

// --- Library entries.

EffectDescriptor::EffectDescriptor(Storage::IStorage* pStorage, LuaHost* pLuaHost, const std::string& strFileName)
    : m_pStorage(pStorage), m_pFile(nullptr), m_pLuaHost(pLuaHost), m_strFileName(strFileName)
{
}

EffectDescriptor::~EffectDescriptor()
{
    // The file is closed through the storage, so the storage must outlive the entry.
    CloseFile();
}

void EffectDescriptor::CloseFile()
{
    if (m_pFile)
        m_pStorage->CloseFile(m_pFile);
    // Nulling the pointer makes a second call do nothing, which ReadHeader and the destructor rely
    // on.
    m_pFile = nullptr;
}

bool EffectDescriptor::ReadHeader()
{
    // The results of an earlier read are dropped first, the parsed effect included, so a repeated
    // call starts afresh.
    CloseFile();
    m_pEffect.reset();
    m_strEffectName.clear();
    m_ConditionTextures.clear();
    m_pFile = m_pStorage->OpenFile(m_strFileName.c_str());
    // A missing file counts as size zero, so missing, empty and unreadable files all end in the
    // one error branch below.
    const uint32_t nSize = m_pFile ? m_pFile->GetSize() : 0;
    const void* pData = nSize ? m_pFile->GetData(nSize) : nullptr;
    if (!pData)
    {
        LogPrintf(&g_Log, "Error: effect file %s cannot be read; it is left out of the effect library\n",
                  m_strFileName.c_str());
        CloseFile();
        return false;
    }

    m_pHeader = std::make_shared<pugi::xml_document>();
    m_pHeader->load_buffer(pData, nSize);
    const pugi::xml_node root = m_pHeader->document_element();
    // pugixml hands out null nodes for absent elements, so a file without a root or a Name gives
    // an empty string here.
    m_strEffectName = root.child("Name").text().get();
    // Selection matches names with a regular expression, whose matcher
    // recurses once per character: a name of some thousands would run the
    // main thread out of stack. Our names are a few words.
    if (m_strEffectName.size() > kMaxEffectName)
    {
        LogPrintf(&g_Log, "Error: effect file %s names its effect with %u characters (at most %u); it is left out of "
                          "the effect library\n",
                  m_strFileName.c_str(), static_cast<unsigned>(m_strEffectName.size()),
                  static_cast<unsigned>(kMaxEffectName));
        m_strEffectName.clear();
        m_pHeader.reset();
        CloseFile();
        return false;
    }
    for (pugi::xml_node texture = root.child("Condition").child("Texture"); texture;
         texture = texture.next_sibling("Texture"))
        m_ConditionTextures.push_back(texture.text().get());
    return true;
}

// The result is never null: an unreadable file gives an effect built from empty text, which is
// kept like any other. ReadHeader must have succeeded first, since it opens the file used here.
std::shared_ptr<Effect> EffectDescriptor::GetEffect()
{
    if (m_pEffect)
        return m_pEffect;
    auto pEffect = std::make_shared<Effect>();
    pEffect->m_MetaText.m_pLuaHost = m_pLuaHost;
    pEffect->m_strFileName = m_strFileName;
    uint32_t nSize = m_pFile ? m_pFile->GetSize() : 0;
    const char* pText = nSize ? static_cast<const char*>(m_pFile->GetData(nSize)) : nullptr;
    if (!pText)
    {
        pText = "";
        nSize = 0;
        LogPrintf(&g_Log, "Error: effect file %s cannot be read\n", m_strFileName.c_str());
    }
    if (!pEffect->LoadMetaText(pText, nSize))
    {
        EffectXmlReader reader;
        reader.Parse(pText, nSize, pEffect.get());
        if (!reader.GetMessages().empty())
        {
            LogPrintf(&g_Log, "Messages on load effect file %s:\n", m_strFileName.c_str());
            for (const std::string& strMessage : reader.GetMessages())
                LogPrintf(&g_Log, "%s\n", strMessage.c_str());
        }
    }
    m_pEffect = pEffect;
    return m_pEffect;
}

// --- The library.

EffectManager::EffectManager(Storage::IStorage* pStorage) : m_bScanned(false), m_pStorage(pStorage)
{
    // Done at construction, so the functions are registered before any entry is given the host's
    // address.
    RegisterEffectLuaFunctions(m_LuaHost);
}

EffectManager::~EffectManager() = default;

EffectManager* EffectManager::GetInstance(Storage::IStorage* pStorage)
{
    if (!g_pEffectManager)
    {
        // A function-local static is initialised once, so the exit handler is registered a single
        // time. The storage argument counts only on the call that makes the library.
        static const bool s_bDeleteAtExit = std::atexit(DeleteEffectManagerAtExit) == 0;
        (void)s_bDeleteAtExit;
        g_pEffectManager = new EffectManager(pStorage);
    }
    return g_pEffectManager;
}

// Entries are appended without clearing the list, so a second scan would list the files again;
// m_bScanned holds FindEffect to one scan.
void EffectManager::ScanEffectFiles()
{
    std::vector<std::string> names;
    if (!m_pStorage->FindFiles(".*\\.xml", &names))
        return;
    for (const std::string& strName : names)
    {
        std::unique_ptr<EffectDescriptor> pEntry(new EffectDescriptor(m_pStorage, &m_LuaHost, strName));
        // An entry whose header fails is freed at the end of this pass.
        if (pEntry->ReadHeader())
            m_Library.push_back(std::move(pEntry));
    }
}

Effect* EffectManager::FindEffect(const std::vector<std::string>& maps, const std::string& strPattern)
{
    if (!m_bScanned)
    {
        ScanEffectFiles();
        m_bScanned = true;
    }
    std::regex pattern;
    // The std::regex constructor throws on a malformed pattern; the catch turns that into a plain
    // "not found".
    try
    {
        pattern = std::regex(strPattern, std::regex::ECMAScript);
    }
    catch (const std::regex_error&)
    {
        LogPrintf(&g_Log, "Error: effect name pattern %s is not a regular expression\n", strPattern.c_str());
        return nullptr;
    }
    for (const std::unique_ptr<EffectDescriptor>& pEntry : m_Library)
    {
        const std::vector<std::string>& conditions = pEntry->GetConditionTextures();
        // The cheap count test comes before the regular expression. regex_match needs the whole
        // name, so the pattern Sky does not match SkyBox.
        if (conditions.size() != maps.size() || !std::regex_match(pEntry->GetEffectName(), pattern))
            continue;
        bool bAllPresent = true;
        // With distinct map names, equal counts and every map found mean equal sets: maps A, B
        // match conditions B, A, while conditions A, B, C already failed on the count.
        for (const std::string& strMap : maps)
            bAllPresent = bAllPresent && std::find(conditions.begin(), conditions.end(), strMap) != conditions.end();
        // The raw pointer stays owned by the library entry, so callers must not delete it.
        if (bAllPresent)
            return pEntry->GetEffect().get();
    }
    return nullptr;
}

void EffectManager::AddMetaEffectInstance(const std::string& strFileName, const std::map<std::string, DWORD>& values,
                                          const Effect& effect)
{
    // Stores a copy of the effect. An instance already kept under the same key is deleted, and
    // pointers to it end with it.
    m_MetaEffectInstances[MetaEffectKey(strFileName, values)].reset(new Effect(effect));
}

Effect* EffectManager::FindMetaEffectInstance(const std::string& strFileName, const std::map<std::string, DWORD>& values)
{
    // Uses find, not the index operator, which would add an empty entry for each miss.
    auto it = m_MetaEffectInstances.find(MetaEffectKey(strFileName, values));
    return it == m_MetaEffectInstances.end() ? nullptr : it->second.get();
}
