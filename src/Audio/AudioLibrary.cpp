// Binding of the optional audio library. It and its plug-ins are loaded by
// full path from the program's folder: a bare name would let a DLL of that
// name in the current folder or on PATH run inside the screensaver.
#include "Audio/AudioLibrary.h"

#include <cstddef>

#include "Utils/Log.h"

AudioLibraryFunctions g_AudioLibrary = {};

namespace
{
const char kLibraryFile[] = "bass.dll";

// The table's entries by name, in binding order; bRequired entries must all
// be found for the library to be used.
struct EntryPoint
{
    const char* pszName;
    size_t nOffset;
    bool bRequired;
};

#define AUDIO_ENTRY(name, required) {#name, offsetof(AudioLibraryFunctions, name), required}
const EntryPoint kEntryPoints[] = {
    AUDIO_ENTRY(BASS_Init, true),
    AUDIO_ENTRY(BASS_Free, true),
    AUDIO_ENTRY(BASS_SetConfig, true),
    AUDIO_ENTRY(BASS_GetConfig, true),
    AUDIO_ENTRY(BASS_GetVersion, true),
    AUDIO_ENTRY(BASS_StreamCreateFile, true),
    AUDIO_ENTRY(BASS_StreamFree, true),
    AUDIO_ENTRY(BASS_ChannelPlay, true),
    AUDIO_ENTRY(BASS_ChannelStop, true),
    AUDIO_ENTRY(BASS_ErrorGetCode, false), // errors are then logged as 0
    AUDIO_ENTRY(BASS_ChannelIsActive, true),
    AUDIO_ENTRY(BASS_ChannelFlags, true),
    AUDIO_ENTRY(BASS_PluginLoad, false), // the library is then used without plug-ins
    AUDIO_ENTRY(BASS_ChannelGetPosition, true),
    AUDIO_ENTRY(BASS_ChannelBytes2Seconds, true),
    AUDIO_ENTRY(BASS_ChannelGetLength, true),
};
#undef AUDIO_ENTRY

// Plug-ins in loading order, with the line logged when one fails.
const struct
{
    const char* pszFile;
    const char* pszFailure;
} kPlugins[] = {
    {"basswma.dll", "Bass: FAILED to load basswma.dll with error: %d!\n"},
    {"bassmidi.dll", "Bass: FAILED to load bassmidi.dll with error: %d!\n"},
    {"bassflac.dll", "Bass: FAILED to load bassflac.dll with error: %d!\n"},
    {"bass_aac.dll", "Bass: FAILED to load bass_aac.dll with error: %d!\n"},
};

int LibraryErrorCode()
{
    return g_AudioLibrary.BASS_ErrorGetCode != nullptr ? g_AudioLibrary.BASS_ErrorGetCode() : 0;
}
} // namespace

std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD dwLength = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string strFolder(path, dwLength < MAX_PATH ? dwLength : 0);
    const size_t nSlash = strFolder.find_last_of("\\/");
    return nSlash == std::string::npos ? std::string() : strFolder.substr(0, nSlash + 1);
}

bool BindAudioLibrary(const std::string& strFolder, HMODULE* phModule)
{
    const std::string strBase = strFolder.empty() ? ProgramFolder() : strFolder;
    *phModule = nullptr;
    g_AudioLibrary = AudioLibraryFunctions();
    // An empty folder (no program path) would mean a search by bare name.
    HMODULE hModule = strBase.empty()
                          ? nullptr
                          : LoadLibraryExA((strBase + kLibraryFile).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (hModule == nullptr)
    {
        LogPrintf(&g_Log, "Loading bass library FAILED!\n");
        return false;
    }
    *phModule = hModule;

    bool bComplete = true;
    for (const EntryPoint& entry : kEntryPoints)
    {
        FARPROC pProc = GetProcAddress(hModule, entry.pszName);
        *reinterpret_cast<FARPROC*>(reinterpret_cast<char*>(&g_AudioLibrary) + entry.nOffset) = pProc;
        if (pProc == nullptr && entry.bRequired)
            bComplete = false;
    }
    if (!bComplete)
    {
        if (g_AudioLibrary.BASS_GetVersion != nullptr)
            LogPrintf(&g_Log, "Can't use bass library %x\n", static_cast<unsigned>(g_AudioLibrary.BASS_GetVersion()));
        return false;
    }

    LogPrintf(&g_Log, "Using bass library %x\n", static_cast<unsigned>(g_AudioLibrary.BASS_GetVersion()));
    if (!g_AudioLibrary.BASS_Init(-1, 44100, 0, nullptr, nullptr))
    {
        LogPrintf(&g_Log, "Bass init FAILED with error: %d!\n", LibraryErrorCode());
        return false;
    }

    if (g_AudioLibrary.BASS_PluginLoad == nullptr)
    {
        LogPrintf(&g_Log, "Bass: no BASS_PluginLoad function found!\n");
        return true;
    }
    for (const auto& plugin : kPlugins)
    {
        if (g_AudioLibrary.BASS_PluginLoad((strBase + plugin.pszFile).c_str(), 0) == 0)
            LogPrintf(&g_Log, plugin.pszFailure, LibraryErrorCode());
    }
    return true;
}

void UnbindAudioLibrary(HMODULE hModule)
{
    if (g_AudioLibrary.BASS_Free != nullptr)
        g_AudioLibrary.BASS_Free();
    g_AudioLibrary = AudioLibraryFunctions();
    if (hModule != nullptr)
        FreeLibrary(hModule);
}
