// The Windows version as one line of text for the log ("Microsoft Windows 10
// Pro (build 19045), 64-bit").
#pragma once

#include <string>

#include <windows.h>

// What the text is made of, as the system reports it.
struct WindowsVersionFacts
{
    bool bQuerySucceeded;
    DWORD dwPlatformId;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    BYTE wProductType; // VER_NT_WORKSTATION, ...
    WORD wSuiteMask;
    std::string servicePack;
    WORD wProcessorArchitecture;
    DWORD dwProductType; // GetProductInfo; 0 when unknown
    bool bServerR2;      // the SM_SERVERR2 system metric
};

// False for a platform older than NT 5 (unsupported). A failed query gives
// true with an empty text.
bool ComposeWindowsVersionText(const WindowsVersionFacts& facts, std::string& text);

// Gathers the facts of this machine into the 256-character buffer.
bool BuildWindowsVersionText(char* pszBuffer);

// The text, or "Unsupported Windows version".
std::string GetWindowsVersionText();
