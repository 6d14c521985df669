// Sound data among the program's own resources: an RCDATA resource named by a
// number or, when the number is 0, by a name (resource names ignore case, so
// "Music01.ogg" finds MUSIC01.OGG).
#pragma once

#include <windows.h>

struct SoundResource
{
    bool bFound = false;     // a resource of that name exists
    const void* pData = nullptr; // its locked bytes; null when locking gave none
    DWORD dwSize = 0;
};

// Looks the resource up in the program's module and locks it. Resources stay
// mapped for the process's life: nothing needs releasing.
SoundResource FindSoundResource(WORD wResourceId, const char* pszName);
