/*
 * Forwards play events to the owner: each function tests its field of the table and, when set,
 * calls it with the table's user data last. The calls are direct, so control comes back only after
 * the owner's function returns.
 */
#include "playback/player_callbacks.h"

void ZrInvokeOpenWrd(const ZrPlayerCallbacks& table, IGixFile* song, IGixFile* midi,
                     IGixFolder* folder, const ZrTempoMap* tempo, int32_t kind) {
    if (table.OnOpenWrd)
        table.OnOpenWrd(song, midi, folder, tempo, kind, table.userData);
}

void ZrInvokeSongStarted(const ZrPlayerCallbacks& table, ZrPlayStatus* status) {
    if (table.OnSongStarted)
        table.OnSongStarted(status, table.userData);
}

void ZrInvokeStopping(const ZrPlayerCallbacks& table) {
    if (table.OnStopping)
        table.OnStopping(table.userData);
}

void ZrInvokeCloseWrd(const ZrPlayerCallbacks& table, int32_t kind) {
    if (table.OnCloseWrd)
        table.OnCloseWrd(kind, table.userData);
}
