// The optional outside audio library ("bass.dll"): loaded at run time from the
// program's own folder, its entry points looked up by name into one
// process-wide table, then its plug-ins. Without it, or when it lacks an entry
// point or fails to start, the music plays through our own back-ends.
#pragma once

#include <string>

#include <windows.h>

// The library's integer types: stream handles and 64-bit byte counts.
typedef DWORD HAUDIOSTREAM;
typedef unsigned long long AUDIOQWORD;

struct AudioLibraryFunctions
{
    BOOL(WINAPI* BASS_Init)(int nDevice, DWORD dwFrequency, DWORD dwFlags, HWND hWnd, const GUID* pClassId);
    BOOL(WINAPI* BASS_Free)();
    BOOL(WINAPI* BASS_SetConfig)(DWORD dwOption, DWORD dwValue);
    DWORD(WINAPI* BASS_GetConfig)(DWORD dwOption);
    DWORD(WINAPI* BASS_GetVersion)();
    HAUDIOSTREAM(WINAPI* BASS_StreamCreateFile)(BOOL bMemory, const void* pFile, AUDIOQWORD qwOffset,
                                                AUDIOQWORD qwLength, DWORD dwFlags);
    BOOL(WINAPI* BASS_StreamFree)(HAUDIOSTREAM hStream);
    BOOL(WINAPI* BASS_ChannelPlay)(DWORD dwHandle, BOOL bRestart);
    BOOL(WINAPI* BASS_ChannelStop)(DWORD dwHandle);
    int(WINAPI* BASS_ErrorGetCode)();
    DWORD(WINAPI* BASS_ChannelIsActive)(DWORD dwHandle);
    DWORD(WINAPI* BASS_ChannelFlags)(DWORD dwHandle, DWORD dwFlags, DWORD dwMask);
    DWORD(WINAPI* BASS_PluginLoad)(const char* pszFile, DWORD dwFlags);
    AUDIOQWORD(WINAPI* BASS_ChannelGetPosition)(DWORD dwHandle, DWORD dwMode);
    double(WINAPI* BASS_ChannelBytes2Seconds)(DWORD dwHandle, AUDIOQWORD qwBytes);
    AUDIOQWORD(WINAPI* BASS_ChannelGetLength)(DWORD dwHandle, DWORD dwMode);
};

// Filled by BindAudioLibrary; every pointer null before.
extern AudioLibraryFunctions g_AudioLibrary;

// The values the music code passes.
const DWORD kAudioLibraryStreamVolume = 5; // config option: the volume of every stream, 0..10000
const DWORD kAudioLibraryLoop = 4;         // channel flag
const DWORD kAudioLibraryActivePlaying = 1;
const DWORD kAudioLibraryPositionBytes = 0;
const AUDIOQWORD kAudioLibraryError = ~0ull;

// Loads "bass.dll" from the folder (ending in a backslash; empty means the
// program's own folder, never the current folder or PATH), fills the table,
// starts the library and loads its plug-ins from the same folder. Every
// failure is logged. Sets *phModule to the module (kept loaded when it is not
// usable) and returns whether the library is usable.
bool BindAudioLibrary(const std::string& strFolder, HMODULE* phModule);

// Frees the library and unloads its module; only after a usable binding.
void UnbindAudioLibrary(HMODULE hModule);

// The folder of the running program, ending in a backslash.
std::string ProgramFolder();
