// A program file's resources read as bytes, and a copy of the program with
// some of them replaced: how a test gives the real player a pack or a tuning
// text of its own without building another player.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace ProgramResources
{
// RCDATA: the packs and the other built-in files.
const LPCSTR kRawDataType = MAKEINTRESOURCEA(10);

// The bytes of one resource of a program file; empty when it has none.
std::string Read(const std::string& program, LPCSTR pszName, LPCSTR pszType = kRawDataType);

// One resource of a program and the bytes that replace it.
struct Replacement
{
    LPCSTR pszName;
    LPCSTR pszType;
    std::string bytes;
};

// Copies the program and replaces the resources in the copy, each under the
// language the program holds it in (under another language the program would
// keep finding the old bytes). False when any step fails.
bool WriteCopy(const std::string& program, const std::string& copy, const std::vector<Replacement>& replacements);
} // namespace ProgramResources
