/*
 * Finds unknown song lengths a little at a time on a timer. Each tick runs Step, which asks
 * NextRow for a row not yet looked at, marks its entry and, when the length is -1, opens the song
 * with a player of its own. A tick that worked is followed by the next after 20 ms, one that found
 * no row by a look after 500 ms. The flag stepping keeps a tick that arrives while a song opens
 * from starting a second step.
 */
#include "app/play_list_length.h"

#include "playback/media_player.h"

namespace {

// One step at most this often while there is work.
constexpr int StepMs = 20;
// How often a probe with nothing left looks again (rows scrolled into view,
// entries added).
constexpr int IdleMs = 500;

}  // namespace

ZrPlayListLengthProbe::ZrPlayListLengthProbe(ZrPlayList& list,
                                             std::function<void(int* first, int* count)> shownRows)
    : list(list), shownRows(std::move(shownRows)), timer(Tick, this) {}

ZrPlayListLengthProbe::~ZrPlayListLengthProbe() {
    timer.Stop();
}

void ZrPlayListLengthProbe::SetMode(int value) {
    mode = value >= 0 && value <= 2 ? value : 0;
    if (mode == 0) {
        timer.Stop();
        period = 0;
        return;
    }
    period = StepMs;
    timer.Start(period);
}

bool ZrPlayListLengthProbe::Unprobed(int row) const {
    const ZrPlayListItem* entry = list.Get(row);
    return entry && !entry->lengthProbed;
}

int ZrPlayListLengthProbe::NextRow(int first, int count) {
    const int total = list.Count();
    if (first < 0)
        first = 0;
    // One past the last row shown, within the list.
    const int end = first + count + 1 < total ? first + count + 1 : total;
    // With first 10, count 20 and 100 entries, rows 10 to 30 are looked at.
    for (int row = first; row < end; ++row) {
        if (Unprobed(row))
            return row;
    }
    if (mode != 2 || total == 0)
        return -1;
    // The other rows, from where the last look stopped, once round.
    if (cursor >= total)
        cursor = 0;
    for (int looked = 0; looked < total; ++looked) {
        const int row = cursor;
        // Moved on before the test, so the next look starts behind the row returned here.
        cursor = cursor + 1 < total ? cursor + 1 : 0;
        if (Unprobed(row))
            return row;
    }
    return -1;
}

bool ZrPlayListLengthProbe::Step() {
    if (stepping || mode == 0)
        return false;
    int first = 0;
    int count = 0;
    if (shownRows)
        shownRows(&first, &count);
    const int row = NextRow(first, count);
    if (row < 0)
        return false;
    stepping = true;
    ZrPlayListItem* entry = list.Get(row);
    // Marked before the song opens, so an entry that fails to open is not tried again at every
    // step.
    entry->lengthProbed = true;
    if (entry->length == -1) {
        ZrMediaPlayer player;
        ZrFileName path;
        path.FromFullName(entry->path.full);
        if (player.Open(path, nullptr, false, nullptr)) {
            // The entry may have moved while the song opened.
            const int at = list.IndexOf(path);
            if (list.UpdateEntryFromPlayer(player, path)) {
                found = true;
                if (OnFound)
                    OnFound(at);
            }
        }
        player.Close(false);
    }
    stepping = false;
    return true;
}

void ZrPlayListLengthProbe::Tick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    auto* self = static_cast<ZrPlayListLengthProbe*>(owner);
    if (self->mode == 0 || self->stepping || (self->Paused && self->Paused()))
        return;
    const bool worked = self->Step();
    const int wanted = worked ? StepMs : IdleMs;
    if (!worked) {
        // Cleared before the call, so OnDone comes once after a run of found lengths and not at
        // each idle look.
        if (self->found) {
            self->found = false;
            if (self->OnDone)
                self->OnDone();
        }
    }
    if (wanted != self->period) {
        self->period = wanted;
        self->timer.Start(wanted);
    }
}
