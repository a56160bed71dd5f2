// The tag tool's writer for a multi-song file: it opens the file through a
// decoder plug-in, measures every song by decoding it up to a limit, and
// writes the PLS song list; it also turns the song list beside a file into a
// tag file. Main thread; one file per writer.
#pragma once

#include <cstdint>

#include "gix/abi/gix_decoder.h"
#include "media/song_list_export.h"
#include "playback/decode_context.h"

class ZrSongListWriter : public ZrDecodeContext {
public:
    // Called after each measured block: (percent 0..100, song, song count,
    // user); non-zero stops the export.
    typedef int (*Progress)(int percent, int song, int count, void* user);

    ZrSongListWriter();

    // Opens a file whose extension a plug-in lists as multi-song and selects
    // song 1 to learn its format; false when it is not multi-song or no
    // decoder opens it.
    bool Open(const wchar_t* filePath);
    // Measures every song that can be selected and writes the "playlist"
    // section of target. False when progress asked to stop or the file could
    // not be written.
    bool ExportPls(const wchar_t* target, Progress progress, void* user);
    // Writes a song list into the tag file tagPath with the texts: songPath
    // itself when it is a ".pls", else the list beside it (a file or
    // "archive>member"); false when there is no song list or the file could
    // not be written.
    bool WriteTagFile(const wchar_t* songPath, const wchar_t* tagPath);

    const GixSoundInfo& GetFirstSongInfo() const { return soundInfo; }
    const wchar_t* GetPath() const { return path; }

    ZrSongListTexts texts;
    // Audio after which a song counts as endless, in ms; -1: do not measure.
    int32_t measureLimit = 90000;
    // The fade and length given to an endless song, in ms (-1: none).
    int32_t defaultFade = 5000;
    int32_t defaultLength = -1;

private:
    // The song's length and fade in ms; false when progress asked to stop.
    bool Measure(int song, int count, Progress progress, void* user, int64_t* lengthMs,
                 int64_t* fadeMs);

    GixSoundInfo soundInfo;
    wchar_t path[260] = {};
};
