// How the play controller tells its owner what happens: WRD companions to
// show or hide, a song that started, a song about to stop. Every function
// gets the table's user data as its last argument; null fields are skipped.
#pragma once

#include <cstdint>

struct IGixFile;
struct IGixFolder;
class ZrPlayStatus;
class ZrTempoMap;

// WRD kinds of the callbacks.
enum ZrWrdKind : int32_t {
    ZrWrdSherry = 0,  // ".sry"
    ZrWrdNeo = 1,     // ".nbf"
    ZrWrdMimpi = 2,   // ".wrd", ".dv", ".dvs": the outside viewer
};

struct ZrPlayerCallbacks {
    void* userData;
    // The song's file and folder, the MIDI file (the song's own when it has no
    // MIDI data) and the MIDI song's tempo map or null; the tempo map of a
    // MIDI companion is valid only during the call.
    void (*OnOpenWrd)(IGixFile* song, IGixFile* midi, IGixFolder* folder, const ZrTempoMap* tempo,
                      int32_t kind, void* userData);
    void (*OnSongStarted)(ZrPlayStatus* status, void* userData);
    void (*OnStopping)(void* userData);
    void (*OnCloseWrd)(int32_t kind, void* userData);
};

// Each calls one field of the table with its user data; nothing when unset.
void ZrInvokeOpenWrd(const ZrPlayerCallbacks& table, IGixFile* song, IGixFile* midi,
                     IGixFolder* folder, const ZrTempoMap* tempo, int32_t kind);
void ZrInvokeSongStarted(const ZrPlayerCallbacks& table, ZrPlayStatus* status);
void ZrInvokeStopping(const ZrPlayerCallbacks& table);
void ZrInvokeCloseWrd(const ZrPlayerCallbacks& table, int32_t kind);
