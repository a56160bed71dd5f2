// The side files the tag tool writes for a multi-song file: its PLS song
// list from the measured songs, and a tag file made from the song list beside
// it. The measuring (decoding every song) feeds ZrWritePlsSongList.
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"

// Texts the tag tool fills before writing; empty texts are not written.
struct ZrSongListTexts {
    wchar_t Title[1024] = {};
    wchar_t Artist[1024] = {};
    wchar_t Album[1024] = {};
    wchar_t Genre[1024] = {};
    wchar_t Date[1024] = {};
};

// One measured song; times in 100-ns units, -1 none.
struct ZrMeasuredSong {
    int32_t number = 0;  // the song's own number, from 1
    int64_t length = -1;
    int64_t fade = -1;
};

// A song time "[[h:]m:]s['hundredths]" as the song lists read it; a negative
// time gives an empty text. Returns buffer.
wchar_t* ZrFormatSongTime(wchar_t* buffer, int bytes, int64_t time);

// Writes the "playlist" section of the PLS target (other sections stay) for
// the file songPath: one "File%d" entry per song, numbered as that type's
// song lists number it. title: the base of every song's title (empty: the
// file's name). False when the file could not be written.
bool ZrWritePlsSongList(const wchar_t* target, const wchar_t* songPath, const wchar_t* title,
                        const ZrMeasuredSong* songs, int count);

// Reads the song list beside the song (file in folder) and writes its songs
// into the tag file tagPath (other content stays): the texts into the first
// song's file section, then one "@Song%d" key per song. False when there is
// no song list or the file could not be written.
bool ZrWriteTagFile(IGixFile* song, IGixFolder* folder, const wchar_t* tagPath,
                    const ZrSongListTexts& texts);
