// Which part of the selected monitor's picture another monitor shows: the
// centred part with the other monitor's aspect ratio, so pictures are cropped
// to shape rather than letterboxed.
#pragma once

#include <windows.h>

RECT CenteredSourceRect(UINT nSourceWidth, UINT nSourceHeight, UINT nTargetWidth, UINT nTargetHeight);
