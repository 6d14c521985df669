// The camera groups of the main scene, filled once at load.
#include "VellumarApp.h"

void CVellumarApp::InitCameras() {}
