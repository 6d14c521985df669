// The benchmark's landscape-only player: a copy of the built player whose
// packs and tuning text leave out everything the sky draws (gradient, clouds,
// sun billboards and their lens flares, falling star, moon and its glow,
// skybox, stars and space boxes), so that its frame is the landscape alone:
// the ground, groves, lake, objects and the mountains under their fog. The
// bare drawing then draws the same landscape pack, and the two frame times
// compare like with like. The player's own code is left as it is: the sky
// parts it cannot find in a pack it simply does not draw, and the stars and
// space boxes have tuning switches of their own. The copy also draws without
// the solid pass, which serves only the sky layers, so that both draw in one
// order (the mountains first).
#pragma once

#include <string>
#include <vector>

namespace LandscapeCopy
{
// Writes the copy of the player at strCopy, the landscape pack it carries at
// strPack and its tuning text at strTuning; false with the reason when the
// player's resources cannot be read or the copy cannot be written.
bool Write(const std::string& strPlayer, const std::string& strCopy, const std::string& strPack,
           const std::string& strTuning, std::string* pProblem);

// Writes a copy of the player at strCopy whose tuning text has each key set
// (pValues: key, value); its packs stay. For measuring what a part of the
// frame costs: the same player with one part switched off through its key.
bool WriteTuned(const std::string& strPlayer, const std::string& strCopy, const char* const (*pValues)[2],
                size_t nValues, std::string* pProblem);

// Writes a copy of the player at strCopy whose packs leave out the objects
// named (a name ending in '*' stands for every name it begins); its tuning
// stays. What an object costs is the copy without it against the player.
bool WriteWithout(const std::string& strPlayer, const std::string& strCopy, const std::vector<std::string>& names,
                  std::string* pProblem);

// The tuning text with each key set: its line's value replaced where it has a
// line, a line of its own added where it has none.
std::string WithValues(const std::string& strText, const char* const (*pValues)[2], size_t nValues);
} // namespace LandscapeCopy
