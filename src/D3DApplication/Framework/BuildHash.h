// The text naming the build, kept in the program's "BUILDHASH" resource.
#pragma once

#include <string>

// Fills the stored text from the resource when it is still empty. A program
// without the resource leaves it empty, and the next call looks again.
void LoadBuildHashOnce(std::string& storedHash);
