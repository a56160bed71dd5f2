// The timed lyrics of the playing song: lines read from a ".kra", ".lrc" or
// ".txt" lyric file (beside the song, inside its archive, or found in the
// lyric folder), from a
// text, or from the text events of a MIDI song. The lines are kept as an
// event list (one timed-text event per line) that the displays follow.
#pragma once

#include <climits>
#include <cstdint>

#include "base/files/zr_file_name.h"
#include "midi/midi_event.h"

class ZrArcNode;

class ZrLyric {
public:
    enum TimeType {
        TimeTypeNone = 0,
        TimeTypeWinAmp = 1,
        TimeTypeNormal = 2
    };

    ZrLyric() = default;
    ~ZrLyric();
    ZrLyric(const ZrLyric&) = delete;
    ZrLyric& operator=(const ZrLyric&) = delete;

    // The lyric file of a song: beside it (.kra, .lrc, .txt in this order),
    // for a song inside an archive beside it in the archive (selected in
    // node, which then stays on the lyric file; without a node none), else
    // found in the lyric folder by the song's name.
    bool OpenForSong(const ZrFileName& song, ZrArcNode* node = nullptr);
    // A lyric file on disk (its first 256 KiB); false without time tags.
    bool OpenFromFile(const wchar_t* path);
    // The member selected in node, read the same way; the file name becomes
    // its archive path and member.
    bool OpenFromNode(ZrArcNode* node);
    bool OpenFromText(const wchar_t* text);
    // size bytes, decoded as a text file when decode is set, else UTF-16.
    bool OpenFromBuffer(const unsigned char* bytes, unsigned long size, int decode);
    // Without lines yet, one line per text event of a MIDI song's event list
    // (count cells), sung whole from its time on.
    void OpenFromMidiLyrics(const ZrMidiEvent* midiEvents, uint32_t count);
    // A time from a tag, in ms with the header's offset and ratio applied;
    // -1 stays -1.
    int32_t TimeOf(int32_t tagMs) const;
    void Clear();

    ZrMidiEvent* events = nullptr;  // ZrMidiAllocEvents block, one kind-4 event per line
    int32_t eventCount = 0;
    int32_t wordTiming = 0;    // some line has several time tags
    int32_t offset = INT_MAX;  // "@Offset", ms; INT_MAX when not given
    int32_t timeType = TimeTypeNone;
    double timeRatio = 0;  // "@TimeRatio"; 0 when not given
    ZrFileName fileName;   // the lyric file read

private:
    double Ratio() const;
    void ReadHeaderLine(const wchar_t* line);

    // The header keywords met, one bit each, valid values or not: only a
    // keyword's first line counts.
    unsigned keywordsMet = 0;
};

// Whether a lyric file's first 64 lines hold a time tag: a file on disk of
// more than 5 bytes, an archive member (selected in node) of at least 6
// bytes, or bytes in memory.
bool ZrIsLyricFile(const wchar_t* path);
bool ZrIsLyricStream(ZrArcNode* node);
bool ZrIsLyricBuffer(const void* bytes, uint32_t size);

// The time tag "[m:s.f:c]" that begins at text (ms into *time, characters
// into *length); false when text does not begin one.
bool ZrParseLyricTimeTag(const wchar_t* text, int32_t* time, int* length);
