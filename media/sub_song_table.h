// Titles and timing of the songs of a multi-song file, from the side files
// beside it: a tag file (ini text named after the song, else "taginfo.tag"),
// a song list (".pls" or ".m3u" of sub-song lines) or, for audio CDs, the
// Windows cdplayer.ini section of the disc. Times are 100-ns units, -1 none.
#pragma once

#include <cstdint>

#include "base/containers/zr_array.h"
#include "base/settings/ini_file.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "media/media_info.h"

// The CD title file the lookup reads; empty: the Windows folder's cdplayer.ini.
// The main window fills it from the search paths at start-up.
extern wchar_t ZrCdTitleFilePath[260];

// A time "[[h:]m:]s[.fraction]['hundredths]" in 100-ns units; -1 when malformed.
int64_t ZrParseSongTime(const wchar_t* text);

class ZrSongInfo {
public:
    ZrSongInfo();
    ~ZrSongInfo();
    ZrSongInfo(const ZrSongInfo&) = delete;
    ZrSongInfo& operator=(const ZrSongInfo&) = delete;

    wchar_t fileName[260] = {};
    int32_t number = 0;  // from 1; 0 is the file's own entry
    int64_t length = -1;
    int64_t loopLength = -1;  // the repeating part, which ends at the length
    int64_t fade = -1;
    int32_t loopCount = -1;
    ZrMediaInfo* info;  // owned (one reference)

private:
    unsigned char pool[256];
};

// A song list read from the ".pls" or ".m3u" beside a song file.
class ZrSongList {
public:
    ZrSongList() = default;
    ~ZrSongList();
    ZrSongList(const ZrSongList&) = delete;
    ZrSongList& operator=(const ZrSongList&) = delete;

    // Reads the list beside file (or file itself when it is the ".pls");
    // false when there is none or it names no song.
    bool Read(IGixFile* file, IGixFolder* folder);
    // The entry with that number; for 0 the first entry whose number is below 2.
    ZrSongInfo* FindSong(int number) const;
    void Clear();

    int GetCount() const { return songs.count; }
    ZrSongInfo* Get(int index) const { return static_cast<ZrSongInfo*>(songs.Get(index)); }

    ZrArray songs;  // of ZrSongInfo*, owned, in line order
    wchar_t fileName[260] = {};
    int32_t highest = 0;
};

class ZrTagReader {
public:
    ZrTagReader() = default;
    ~ZrTagReader();
    ZrTagReader(const ZrTagReader&) = delete;
    ZrTagReader& operator=(const ZrTagReader&) = delete;

    // Looks for a tag file beside file, else a song list; false when neither
    // is there. Clears first.
    bool Open(IGixFile* file, IGixFolder* folder);
    // The cdplayer.ini section of the disc ("%08x"); false without one.
    bool OpenCdPlayerIni(uint32_t discId);
    // Parses the chosen section once per open.
    void LoadSongInfo();
    // The entry of song number (from 1), or null.
    ZrSongInfo* GetSongInfo(int number);
    // The side file lists its songs: a number without an entry is no song.
    bool HasSongList();
    void Clear();

private:
    enum {
        StateOpened = 1,
        StateLoaded = 2
    };

    bool SelectSection(const wchar_t* name);
    void DropSongs();

    ZrArray songs;  // of ZrSongInfo*, owned, by number once loaded
    ZrIniFile ini;
    ZrSongList songList;
    wchar_t sectionName[260] = {};
    // The selected section; NoKeysSection when the file's section held no
    // keys (the ini text keeps no such section) but sections of its songs
    // ("name::n") are there.
    static constexpr int32_t NoKeysSection = -2;
    int32_t sectionIndex = -1;
    int32_t explicitList = 0;
    int32_t state = 0;
    int32_t cdPlayerMode = 0;
};
