// The sky's set-up at load: the starry sky, the sun's lens flares and the
// glow around the moon.
#include "VellumarApp.h"

void CVellumarApp::InitStarrySky() {}

void CVellumarApp::InitLensFlares() {}

void CVellumarApp::InitGlow() {}
