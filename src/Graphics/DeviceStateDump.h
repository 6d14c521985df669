// Writes the Direct3D state in force at one moment into a folder of text
// files and bitmaps, for inspecting how a draw was set up: render states,
// texture-stage states, the cached transforms, the bound textures' surfaces,
// the material and the bound shaders. Mesh drawing calls it just before a
// pass when its render-information dump is asked for.
#pragma once

#include <string>

#include <windows.h>

// Creates the folder (an existing one is used as it is) and writes, in this
// order, "\RenderStates.txt", "\TextureStageStates.txt", "\Matrices.txt", the
// texture bitmaps "\Texture_<stage>_<level>.bmp" (cube faces
// "\Texture_<stage>_<face>_<level>.bmp"), "\Material.txt" and "\Shaders.txt".
// The names are appended to the folder path as they stand. Every value is
// asked of the device at the time of the call, except the transforms, which
// come from the state cache's copies. A file that cannot be opened or saved
// is skipped; nothing is logged or returned.
void DumpDeviceState(const char* pszFolder);

// The text a render state's or texture-stage state's value is written with
// ("True", "Back", "0x00000040", "1.000000", ...); an empty text for a value
// the state's list does not name or a state that is not dumped.
std::string RenderStateValueText(DWORD state, DWORD value);
std::string TextureStageStateValueText(DWORD type, DWORD value);
