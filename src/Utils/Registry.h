// Registry text values (optionally in the 64-bit view, where the settings
// shared with the settings program live) and small system queries.
// Results: S_OK, or E_FAIL for any failure; nothing is logged here.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

// True when this process is a 32-bit process on 64-bit Windows.
bool Is64BitWindows();

// Reads one REG_SZ value; other types fail. An empty value succeeds and
// leaves the text as it was. A stored terminating zero is not part of the text.
HRESULT RegReadString(HKEY hRoot, const std::string& keyPath, const std::string& valueName,
                      std::string& out, bool use64BitView);

// Creates the key when needed and writes one REG_SZ value, with its
// terminating zero as the registry expects.
HRESULT RegWriteString(HKEY hRoot, const std::string& keyPath, const std::string& valueName,
                       const std::string& text, bool use64BitView);

// The registry access flags for a key: the wanted access, plus the 64-bit view
// when asked for and the process runs on 64-bit Windows.
REGSAM RegAccessFor(REGSAM access, bool use64BitView);

// Processor clock in MHz by the time-stamp counter over a 50 ms busy wait.
void MeasureCpuMHz(int32_t& mhz);
