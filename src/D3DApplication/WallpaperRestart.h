// Starts a new copy of the player in wallpaper mode, which then takes over
// from this one through the single-instance handshake.
#pragma once

// Logs "Restarting <command> ... " and how it went. Tries CreateProcess with
// the autorun command first and the shell's "open" second.
void LaunchWallpaperCopy();
