/*
 * Reads resources out of a program file loaded as data, without running it, and rewrites them in a
 * copy. WriteCopy first collects the language of each replacement from the source program through
 * ResourceLanguage and lets that module go, then copies the file and applies the replacements as
 * one update, committed or dropped as a whole.
 */
#include "Support/ProgramResources.h"

namespace ProgramResources
{
namespace
{
BOOL CALLBACK RememberLanguage(HMODULE, LPCSTR, LPCSTR, WORD wLanguage, LONG_PTR lParam)
{
    *reinterpret_cast<WORD*>(lParam) = wLanguage;
    // FALSE stops the enumeration after the first language, so a later one cannot overwrite it.
    return FALSE;
}

// The language of the resource's first entry; neutral when it has none.
WORD ResourceLanguage(HMODULE hModule, LPCSTR pszName, LPCSTR pszType)
{
    WORD wLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    EnumResourceLanguagesA(hModule, pszType, pszName, RememberLanguage, reinterpret_cast<LONG_PTR>(&wLanguage));
    return wLanguage;
}
} // namespace

std::string Read(const std::string& program, LPCSTR pszName, LPCSTR pszType)
{
    std::string bytes;
    HMODULE hModule = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule == nullptr)
        return bytes;
    if (HRSRC hResource = FindResourceA(hModule, pszName, pszType))
    {
        // The locked pointer lies inside the loaded module, so the bytes are copied out before
        // FreeLibrary.
        HGLOBAL hData = LoadResource(hModule, hResource);
        const void* pData = hData != nullptr ? LockResource(hData) : nullptr;
        if (pData != nullptr)
            bytes.assign(static_cast<const char*>(pData), SizeofResource(hModule, hResource));
    }
    FreeLibrary(hModule);
    return bytes;
}

bool WriteCopy(const std::string& program, const std::string& copy, const std::vector<Replacement>& replacements)
{
    // Parallel to the replacements: languages[i] belongs to replacements[i].
    std::vector<WORD> languages;
    HMODULE hModule = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (hModule == nullptr)
        return false;
    for (const Replacement& replacement : replacements)
        languages.push_back(ResourceLanguage(hModule, replacement.pszName, replacement.pszType));
    FreeLibrary(hModule);

    if (!CopyFileA(program.c_str(), copy.c_str(), FALSE))
        return false;
    HANDLE hUpdate = BeginUpdateResourceA(copy.c_str(), FALSE);
    if (hUpdate == nullptr)
        return false;
    bool bUpdated = true;
    for (size_t i = 0; i < replacements.size() && bUpdated; ++i)
        bUpdated = UpdateResourceA(hUpdate, replacements[i].pszType, replacements[i].pszName, languages[i],
                                   const_cast<char*>(replacements[i].bytes.data()),
                                   static_cast<DWORD>(replacements[i].bytes.size())) != FALSE;
    // A failed update makes the second argument TRUE, which discards the pending changes; the
    // copied file itself stays on disk.
    return EndUpdateResourceA(hUpdate, !bUpdated) != FALSE && bUpdated;
}
} // namespace ProgramResources
