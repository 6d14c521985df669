/* A stand-in for the optional audio library, built for the tests in several
   variants (STUB_NO_PLUGIN_LOAD, STUB_NO_GET_LENGTH, STUB_INIT_FAILS): it
   plays nothing, keeps the global volume and a channel's activity, and
   writes every call into a trace that the tests read through StubTrace. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define EXPORT __declspec(dllexport)
typedef unsigned long long QWORD;

/* One line for each traced call, in call order, growing until StubClearTrace empties it. */
static char g_Trace[8192];
/* Holds the last failure; later calls that succeed do not reset it. */
static int g_Error = 0;
static DWORD g_Volume = 10000;
static DWORD g_Active = 0;
/* Stream handles count up from here and are traced in hex, so the first stream reads "100" and the
   second "101". Zero is left to mean a failed creation. */
static DWORD g_NextHandle = 0x100;
static const QWORD kBytesPerSecond = 176400; /* 44.1 kHz, 16-bit stereo */

static void Note(const char* pszFormat, ...)
{
    char line[600];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(line, sizeof(line), pszFormat, args);
    va_end(args);
    /* The 2 is for the newline and the terminating zero. A line that no longer fits is dropped
       whole, leaving the earlier trace intact. */
    if (strlen(g_Trace) + strlen(line) + 2 < sizeof(g_Trace))
    {
        strcat(g_Trace, line);
        strcat(g_Trace, "\n");
    }
}

/* Hands out the live buffer and not a copy: a caller must copy the text before clearing it or
   unloading the library. */
EXPORT const char* WINAPI StubTrace(void) { return g_Trace; }
EXPORT void WINAPI StubClearTrace(void) { g_Trace[0] = 0; }

EXPORT BOOL WINAPI BASS_Init(int nDevice, DWORD dwFrequency, DWORD dwFlags, HWND hWnd, const GUID* pClassId)
{
    Note("Init(%d,%lu,%lu,%p,%p)", nDevice, (unsigned long)dwFrequency, (unsigned long)dwFlags, (void*)hWnd,
         (const void*)pClassId);
#ifdef STUB_INIT_FAILS
    /* Read back through BASS_ErrorGetCode, which is how the code reaches the log line the test
       expects. */
    g_Error = 23;
    return FALSE;
#else
    return TRUE;
#endif
}
EXPORT BOOL WINAPI BASS_Free(void) { Note("Free"); return TRUE; }
EXPORT BOOL WINAPI BASS_SetConfig(DWORD dwOption, DWORD dwValue)
{
    Note("SetConfig(%lu,%lu)", (unsigned long)dwOption, (unsigned long)dwValue);
    /* Option 5 is the one setting that is kept, and BASS_GetConfig gives it back; other options
       are traced and forgotten. */
    if (dwOption == 5)
        g_Volume = dwValue;
    return TRUE;
}
EXPORT DWORD WINAPI BASS_GetConfig(DWORD dwOption) { return dwOption == 5 ? g_Volume : 0; }
EXPORT DWORD WINAPI BASS_GetVersion(void) { return 0x02041100; }
EXPORT DWORD WINAPI BASS_StreamCreateFile(BOOL bMemory, const void* pFile, QWORD qwOffset, QWORD qwLength,
                                          DWORD dwFlags)
{
    /* Here pFile points to data and not to a path, so the trace shows the length and leaves the
       pointer out. */
    if (bMemory)
    {
        Note("StreamMemory(%lu,%lu,%lu)", (unsigned long)qwOffset, (unsigned long)qwLength, (unsigned long)dwFlags);
        return g_NextHandle++;
    }
    /* A missing file gives error 2 and uses up no handle, so the numbering of later streams does
       not shift. */
    if (GetFileAttributesA((const char*)pFile) == INVALID_FILE_ATTRIBUTES)
    {
        Note("StreamFileFailed(%s)", (const char*)pFile);
        g_Error = 2;
        return 0;
    }
    Note("StreamFile(%s,%lu,%lu,%lu)", (const char*)pFile, (unsigned long)qwOffset, (unsigned long)qwLength,
         (unsigned long)dwFlags);
    return g_NextHandle++;
}
EXPORT BOOL WINAPI BASS_StreamFree(DWORD hStream) { Note("StreamFree(%lx)", (unsigned long)hStream); return TRUE; }
EXPORT BOOL WINAPI BASS_ChannelPlay(DWORD dwHandle, BOOL bRestart)
{
    Note("Play(%lx,%d)", (unsigned long)dwHandle, bRestart);
    /* One flag serves all channels: playing or stopping one changes what BASS_ChannelIsActive
       reports for every handle. */
    g_Active = 1;
    return TRUE;
}
EXPORT BOOL WINAPI BASS_ChannelStop(DWORD dwHandle)
{
    Note("Stop(%lx)", (unsigned long)dwHandle);
    g_Active = 0;
    return TRUE;
}
EXPORT int WINAPI BASS_ErrorGetCode(void) { return g_Error; }
EXPORT DWORD WINAPI BASS_ChannelIsActive(DWORD dwHandle) { (void)dwHandle; return g_Active; }
EXPORT DWORD WINAPI BASS_ChannelFlags(DWORD dwHandle, DWORD dwFlags, DWORD dwMask)
{
    Note("Flags(%lx,%lu,%lu)", (unsigned long)dwHandle, (unsigned long)dwFlags, (unsigned long)dwMask);
    /* Returns the flags as passed, without applying the mask or storing them. */
    return dwFlags;
}
#ifndef STUB_NO_PLUGIN_LOAD
EXPORT DWORD WINAPI BASS_PluginLoad(const char* pszFile, DWORD dwFlags)
{
    /* A plug-in that is not there sets the error but leaves no trace line, unlike a failed stream. */
    if (GetFileAttributesA(pszFile) == INVALID_FILE_ATTRIBUTES)
    {
        g_Error = 2;
        return 0;
    }
    Note("Plugin(%s,%lu)", pszFile, (unsigned long)dwFlags);
    return 1;
}
#endif
EXPORT QWORD WINAPI BASS_ChannelGetPosition(DWORD dwHandle, DWORD dwMode)
{
    (void)dwHandle;
    /* Always 1.5 seconds in: 3 * 176400 / 2 = 264600 bytes, which BASS_ChannelBytes2Seconds turns
       back into 1.5. Other modes get all bits set, the library's failure value. */
    return dwMode == 0 ? 3 * kBytesPerSecond / 2 : ~0ull;
}
EXPORT double WINAPI BASS_ChannelBytes2Seconds(DWORD dwHandle, QWORD qwBytes)
{
    (void)dwHandle;
    return (double)qwBytes / (double)kBytesPerSecond;
}
#ifndef STUB_NO_GET_LENGTH
EXPORT QWORD WINAPI BASS_ChannelGetLength(DWORD dwHandle, DWORD dwMode)
{
    (void)dwHandle;
    /* 30 * 176400 = 5292000 bytes, which converts to 30 seconds. */
    return dwMode == 0 ? 30 * kBytesPerSecond : ~0ull;
}
#endif
