// Saving what a monitor shows as a JPEG file.
#pragma once

#include <string>

#include <d3d9.h>

// Reads the front buffer of the device (swap chain nAdapter when bMultiHead,
// else 0) into a JPEG named pszFileName, or numbered after pszBaseName in the
// user's picture folder. A read that succeeds but is all black (Wine) is
// replaced by a capture of the monitor's screen, which the log notes; a read
// that fails is a failure. Returns 0. Failures throw std::invalid_argument (no
// device) or std::runtime_error, texts starting "Function \"Screenshot\": ";
// callers log them and go on.
int Screenshot(UINT nAdapter, bool bMultiHead, IDirect3DDevice9* pDevice, const char* pszBaseName,
               const char* pszFileName);

// The first free "<folder><base> Screenshot NN.jpg" in the picture folder.
std::string SaveScreenshot(const char* pszBaseName);
// The same in a given folder (ending with a backslash); number 999 is reused
// once 1 to 999 all exist.
std::string PickScreenshotFileName(const std::string& folder, const char* pszBaseName);
