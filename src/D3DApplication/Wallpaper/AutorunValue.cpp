/*
 * Reads and writes the user's Run value that starts the player as a wallpaper. Both directions use
 * the same command builder, so a value written by this program file is recognised when it is read
 * back. Switching autorun off stores an empty text and leaves the value in place.
 */
#include "D3DApplication/Wallpaper/AutorunValue.h"

#include <cctype>
#include <cstdio>

#include <windows.h>

#include "Utils/Registry.h"

const char kAutorunKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kAutorunValueName[] = "CorvantaAnimatedWallpaper";

namespace
{
const size_t kModulePathLength = 1023;

std::string ToLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

std::string BuildAutorunCommand()
{
    char modulePath[kModulePathLength + 1] = {};
    GetModuleFileNameA(nullptr, modulePath, kModulePathLength);
    // Eight extra bytes cover the two quotes, the blank, "/w" and the terminating zero, six in
    // all.
    char command[kModulePathLength + 8] = {};
    std::snprintf(command, sizeof(command), "\"%s\" /w", modulePath);
    return command;
}

bool ReadAutorunValue(bool& bAutorunWanted)
{
    std::string value;
    if (FAILED(RegReadString(HKEY_CURRENT_USER, kAutorunKeyPath, kAutorunValueName, value, true)))
        return false;
    // A differently cased path still matches, but the command of a copy in another folder does not
    // and yields false.
    bAutorunWanted = !value.empty() && ToLower(value) == ToLower(BuildAutorunCommand());
    return true;
}

void WriteAutorunValue(bool bAutorunWanted)
{
    // Stored with its terminating zero (RegWriteString), as readers of REG_SZ expect.
    RegWriteString(HKEY_CURRENT_USER, kAutorunKeyPath, kAutorunValueName,
                   bAutorunWanted ? BuildAutorunCommand() : std::string(), true);
}
