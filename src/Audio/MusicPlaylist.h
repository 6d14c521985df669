// The user's music list and its registry text ("PlayList": one path a line,
// each followed by "\n", "#" lines are comments), shared by the player's music
// start-up and the settings program's playlist dialog, plus the M3U import.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class MusicPlaylist
{
public:
    // Appends every line of the text that names an existing file or folder:
    // first tried as folder + line (plain concatenation, so a non-empty folder
    // ends with a backslash), then as written. Lines are cut at "\n" only and
    // not trimmed; empty lines and lines starting with "#" are skipped. True
    // when the list holds an entry afterwards, counting earlier ones. The
    // lines that name nothing existing are appended to pSkipped when given.
    bool Parse(const std::string& strFolder, const std::string& strText, std::vector<std::string>* pSkipped = nullptr);

    std::string GetEntry(size_t nIndex) const;
    size_t GetCount() const { return m_Entries.size(); }
    void AddEntry(const std::string& strEntry);
    // Later entries move down by one; an index past the end does nothing.
    void RemoveEntry(size_t nIndex);
    // Appends every entry followed by "\n", in order.
    void ToText(std::string& strOutput) const;

private:
    std::vector<std::string> m_Entries;
};

// Appends the files an M3U file names (relative to its own folder or
// absolute) to the playlist; true when the playlist holds an entry afterwards,
// counting earlier ones. Lines may end in CR, LF or CRLF, a UTF-8 byte-order
// mark is skipped, and blank lines, "#" lines and lines naming a folder add
// nothing. An unreadable file adds nothing. Reading stops at the first line
// longer than 2022 characters, which is dropped with everything after it.
bool ReadM3uPlaylist(MusicPlaylist& playlist, const std::string& strPath);

// Whether the path's last characters are the extension, compared without case
// (a user's "SONG.OGG" is an Ogg file, "LIST.M3U" a playlist).
bool PathHasExtension(const std::string& strPath, const char* pszExtension);
