// The sky's backdrop: the cloud layers and the skybox turning about the
// vertical axis, the sky projection, the sky layers and the skybox pass.
#include "VellumarApp.h"

void CVellumarApp::InitClouds() {}

void CVellumarApp::InitSkybox() {}

void CVellumarApp::SetSkyProjection(bool /*bGlowMode*/) {}

void CVellumarApp::DrawSkyLayers(bool /*bGlowMode*/) {}

void CVellumarApp::DrawSkybox() {}
