// Why a music file the user named cannot be played, in words for the log,
// and the one log line a skipped playlist entry gets.
#pragma once

#include <string>

// Empty when the path names a file that is there to be tried; otherwise the
// reason ("no such file", "the file is empty" ...). Looks at the file system
// only, never at the file's contents.
std::string MusicFileProblem(const std::string& strPath);

// "Music: skipped "<path>": <reason>", a path too long to be useful in the
// log shortened to its start and its length.
void LogSkippedMusic(const std::string& strPath, const std::string& strReason);
