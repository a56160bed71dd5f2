// The main window's side of the song-to-song logic for tests and benches: a
// sequential play list, the window's message queue for 0x8065 and its play
// monitor timer, turned by hand.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "app/play_control.h"
#include "base/files/zr_file_name.h"

// Scans entries forward from current to answer what plays next, with played as a parallel vector
// that Add keeps at the same length. Posted advances wait in posted until Turn or HandlePosted
// passes them to the controller, whereas SendAdvance calls it at once, inside the caller's own
// call. control must be set before either path runs. A period of 0 means that the timer is
// stopped.
class ListHost : public ZrPlayControlHost {
public:
    int ListCount() override { return static_cast<int>(entries.size()); }
    bool NextEntry(ZrFileName* out) override {
        // With current at -1 the scan starts at entry 0. It does not wrap, so after the last entry
        // the answer is false and out is left alone.
        for (size_t i = static_cast<size_t>(current + 1); i < entries.size(); ++i) {
            if (!onlyUnplayed || !played[i]) {
                *out = entries[i];
                return true;
            }
        }
        return false;
    }
    bool NextEntryAfter(const ZrFileName& item, ZrFileName* out) override {
        const int index = IndexOf(item);
        if (index < 0)
            return false;
        // NextEntry searches from current, so current is moved to item for the search and then put
        // back.
        const int saved = current;
        current = index;
        const bool found = NextEntry(out);
        current = saved;
        return found;
    }
    bool FirstEntry(ZrFileName* out) override {
        if (entries.empty())
            return false;
        *out = entries[0];
        return true;
    }
    bool IsInList(const ZrFileName& item) override { return IndexOf(item) >= 0; }
    void MarkPlayed(const ZrFileName& item) override {
        const int i = IndexOf(item);
        if (i >= 0)
            played[static_cast<size_t>(i)] = true;
    }
    void ClearPlayedMarks() override { played.assign(entries.size(), false); }
    void SetCurrentEntry(const ZrFileName* item) override {
        // An item outside the list sets -1 and is still noted in opened, while null clears current
        // without a note.
        current = item ? IndexOf(*item) : -1;
        if (item)
            opened.push_back(current);
    }
    void PostAdvance(int reason) override { posted.push_back(reason); }
    void SendAdvance(int reason) override { control->OnAdvance(reason); }
    void StartMonitorTimer(uint32_t periodMs) override { period = periodMs; }
    void StopTimers() override { period = 0; }

    void Add(const ZrFileName& item) {
        entries.push_back(item);
        played.push_back(false);
    }
    int IndexOf(const ZrFileName& item) const {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].IsEqual(item))
                return static_cast<int>(i);
        }
        return -1;
    }
    // One turn of the window's message loop: a monitor tick when its timer
    // runs, then the posted messages.
    void Turn() {
        // The tick goes first, so an advance that it posts is handled in the same turn.
        if (period)
            control->PlayMonitorTick();
        HandlePosted();
    }
    void HandlePosted() {
        while (!posted.empty()) {
            const int reason = posted.front();
            // Taken off before the call, because OnAdvance may post again; such a message is
            // handled by this same loop.
            posted.pop_front();
            control->OnAdvance(reason);
        }
    }
    bool Idle() const { return period == 0 && posted.empty(); }

    std::vector<ZrFileName> entries;
    std::vector<bool> played;
    std::vector<int> opened;  // entries made current, in order
    int current = -1;
    bool onlyUnplayed = false;
    std::deque<int> posted;
    uint32_t period = 0;
    ZrPlayControl* control = nullptr;
};
