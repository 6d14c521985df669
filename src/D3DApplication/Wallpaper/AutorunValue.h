// "Run at Windows startup": the user's Run value that starts the player in
// wallpaper mode at logon. The settings program writes the same value.
#pragma once

#include <string>

extern const char kAutorunKeyPath[];   // under HKEY_CURRENT_USER
extern const char kAutorunValueName[]; // "CorvantaAnimatedWallpaper"

// The player's full path in double quotes, a blank and "/w".
std::string BuildAutorunCommand();

// Whether the Run value starts this player: not empty and equal to its own
// command, letter case aside. False when the value cannot be read, so that
// the caller can keep what it knew.
bool ReadAutorunValue(bool& bAutorunWanted);

// The player's command when wanted, the empty text otherwise. Failures are
// ignored: the value then stays as it was.
void WriteAutorunValue(bool bAutorunWanted);
