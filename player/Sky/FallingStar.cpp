// The falling star: its rig found at load, its countdown and swing per frame.
#include "VellumarApp.h"

void CVellumarApp::InitFallingStar() {}

void CVellumarApp::UpdateFallingStar() {}
