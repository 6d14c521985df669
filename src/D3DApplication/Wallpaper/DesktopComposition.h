// Desktop composition of the window manager, reached through dwmapi.dll at
// run time (the library is missing before Windows Vista).
#pragma once

// False when composition is off or cannot be asked about.
bool IsDesktopCompositionEnabled();
// The window manager's composition switch (its export number 102); the
// overlay wallpaper needs composition off.
void EnableDesktopComposition(bool bEnable);
