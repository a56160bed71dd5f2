/*
 * Lists the Windows MIDI output devices, opens up to eight of them by name and sends short and
 * long messages to them. Open lets go of earlier devices, matches the template's names against the
 * device list and sets the copies x ports layout. SendShort, SendLong and Silence then work on one
 * column in each row, so that the copies get the same messages. Device calls and waits go through
 * ZrMidiOutCalls and ZrSeqClock.
 */
#include "midi/midi_out.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"
#include "midi/midi_out_api.h"
#include "playback/midi_out_settings.h"

namespace {

// A device that keeps answering "still playing" is let go after this many
// tries (10 ms apart when closing, 1 ms apart when unpreparing).
constexpr int ZrMidiOutCloseTries = 300;
constexpr int ZrMidiOutUnprepareTries = 1000;

wchar_t* Duplicate(const wchar_t* text) {
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}

bool IsDigits(const wchar_t* text, int count) {
    for (int i = 0; i < count; ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}

}  // namespace

void ZrMidiOutGetDeviceName(wchar_t* buffer, int bytes, int id) {
    if (!buffer || bytes < 2)
        return;
    buffer[0] = 0;
    MIDIOUTCAPSW caps = {};
    UINT_PTR device = id < 0 ? UINT_PTR(MIDI_MAPPER) : UINT_PTR(id);
    if (ZrMidiOutCalls.getDevCaps(device, &caps, sizeof(caps)) == MMSYSERR_NOERROR) {
        caps.szPname[MAXPNAMELEN - 1] = 0;
        ZrStrCpy(buffer, caps.szPname, bytes);
    }
}

void ZrMidiOutFreeDeviceNames(wchar_t** list) {
    if (!list)
        return;
    // The list ends at its first null entry, so a list broken off by a failed copy can be freed
    // here too.
    for (wchar_t** p = list; *p; ++p)
        std::free(*p);
    std::free(list);
}

int ZrMidiOutGetDeviceNames(wchar_t*** out) {
    *out = nullptr;
    UINT devices = ZrMidiOutCalls.getNumDevs();
    // The limit keeps the number in a suffix to four digits, which the {0001} pattern below counts
    // on.
    if (devices == 0 || devices > 4096)
        return 0;
    wchar_t name[MAXPNAMELEN + 8];
    ZrMidiOutGetDeviceName(name, sizeof(name), -1);
    if (!name[0])
        return 0;
    // One entry for the mapper, one for each device and a null at the end, which calloc already
    // supplies.
    auto** list = static_cast<wchar_t**>(std::calloc(devices + 2, sizeof(wchar_t*)));
    if (!list)
        return 0;
    list[0] = Duplicate(name);
    int count = 1;
    for (UINT k = 0; k < devices && list[count - 1]; ++k) {
        ZrMidiOutGetDeviceName(name, sizeof(name), int(k));
        int length = int(wcslen(name));
        int number = -1;
        // Makes equal names distinct, as Open finds devices by name: three devices called Synth
        // become Synth, Synth{0001} and Synth{0002}. The last match counts, so the search runs to
        // the end.
        for (int i = 0; i < count; ++i) {
            const wchar_t* earlier = list[i];
            if (wcsncmp(earlier, name, size_t(length)) != 0)
                continue;
            const wchar_t* rest = earlier + length;
            if (!*rest)
                number = 0;
            else if (wcslen(rest) == 6 && rest[0] == L'{' && rest[5] == L'}' &&
                     IsDigits(rest + 1, 4))
                number = int(wcstol(rest + 1, nullptr, 10));
        }
        if (number >= 0) {
            wchar_t suffix[16];
            ZrSPrintf(suffix, sizeof(suffix), L"{%04d}", number + 1);
            ZrStrCat(name, suffix, sizeof(name));
        }
        list[count++] = Duplicate(name);
    }
    if (!list[count - 1]) {
        ZrMidiOutFreeDeviceNames(list);
        return 0;
    }
    *out = list;
    return count;
}

// All or nothing: a name that is not in the list or a device that does not open closes the others
// again.
bool ZrMidiOut::Open(const ZrMidiOutSettings& settings, int32_t numDevice) {
    Close();
    wchar_t** names = nullptr;
    int count = ZrMidiOutGetDeviceNames(&names);
    if (count == 0)
        return false;
    bool ok = true;
    for (unsigned slot = 0; slot < 8 && ok; ++slot) {
        const wchar_t* wanted = settings.GetPort(slot);
        int entry = -1;
        if (!*wanted) {
            // Only slot 0 falls back to the mapper; other empty slots, and others that name the
            // mapper, stay closed.
            if (slot != 0)
                continue;
            entry = 0;
        } else {
            for (int i = 0; i < count; ++i)
                if (!ZrStrCmpI(names[i], wanted))
                    entry = i;
            if (entry < 0) {
                ok = false;
                break;
            }
            if (entry == 0 && slot != 0)
                continue;
        }
        UINT id = entry == 0 ? UINT(MIDI_MAPPER) : UINT(entry - 1);
        HMIDIOUT handle = nullptr;
        if (ZrMidiOutCalls.open(&handle, id, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR || !handle)
            ok = false;
        else
            handles[slot] = handle;
    }
    ZrMidiOutFreeDeviceNames(names);
    if (!ok) {
        Close();
        return false;
    }
    // copies x ports makes eight slots for values from 0 to 8, so 3 devices get 4 x 2; any other
    // value gives 0 x 0, where GetHandle finds nothing.
    if (numDevice == 0 || numDevice == 1) {
        copies = 1;
        ports = 8;
    } else if (numDevice == 2) {
        copies = 2;
        ports = 4;
    } else if (numDevice == 3 || numDevice == 4) {
        copies = 4;
        ports = 2;
    } else if (numDevice >= 5 && numDevice <= 8) {
        copies = 8;
        ports = 1;
    } else {
        copies = ports = 0;
    }
    return true;
}

void ZrMidiOut::Close() {
    for (auto& handle : handles) {
        if (!handle)
            continue;
        // Waits about 3 seconds at most, 300 tries 10 ms apart, before the reset below.
        int tries = 0;
        while (ZrMidiOutCalls.close(handle) == MIDIERR_STILLPLAYING) {
            if (++tries == ZrMidiOutCloseTries) {
                // The device does not let go: stop what it plays, try once more.
                ZrMidiOutCalls.reset(handle);
                ZrMidiOutCalls.close(handle);
                break;
            }
            ZrSeqClock.sleep(10);
        }
        handle = nullptr;
    }
    copies = ports = 0;
}

HMIDIOUT ZrMidiOut::GetHandle(int row, int column) const {
    if (row < 0 || row >= copies || column < 0 || column >= ports)
        return nullptr;
    // With 2 copies of 4 ports, row 1 and column 2 are slot 6.
    return handles[column + row * ports];
}

HMIDIOUT ZrMidiOut::GetHandleOrFirst(int row, int column) const {
    HMIDIOUT handle = GetHandle(row, column);
    return handle ? handle : GetHandle(row, 0);
}

void ZrMidiOut::SendShort(uint32_t message, int column) {
    int c = Column(column);
    for (int row = 0; row < copies; ++row)
        if (HMIDIOUT handle = GetHandleOrFirst(row, c))
            ZrMidiOutCalls.shortMsg(handle, message);
}

void ZrMidiOut::SendShortToSlot(uint32_t message, int slot) {
    if (IsOpen(slot))
        ZrMidiOutCalls.shortMsg(handles[slot], message);
}

void ZrMidiOut::SendLong(MIDIHDR* header, int column) {
    if (!header)
        return;
    int c = Column(column);
    for (int row = 0; row < copies; ++row) {
        HMIDIOUT handle = GetHandleOrFirst(row, c);
        if (!handle)
            continue;
        // One header serves all rows in turn, so its flags start from zero for each device and it
        // is unprepared before the next device gets it.
        header->dwFlags = 0;
        if (ZrMidiOutCalls.prepareHeader(handle, header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR)
            continue;
        if (ZrMidiOutCalls.longMsg(handle, header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR &&
            !(header->dwFlags & MHDR_DONE))
            ZrSeqClock.sleep(1);
        // winmm refuses to unprepare a header that is still playing, so this blocks the caller for
        // up to 1000 tries about 1 ms apart.
        for (int tries = 0; ZrMidiOutCalls.unprepareHeader(handle, header, sizeof(MIDIHDR)) ==
                                MIDIERR_STILLPLAYING &&
                            tries < ZrMidiOutUnprepareTries;
             ++tries)
            ZrSeqClock.sleep(1);
    }
}

void ZrMidiOut::Silence(int column, bool full) {
    int c = Column(column);
    for (int row = 0; row < copies; ++row) {
        // No fallback to the first device here: a port without its own device would otherwise cut
        // off what port 0 plays.
        HMIDIOUT handle = GetHandle(row, c);
        if (!handle)
            continue;
        for (DWORD ch = 0; ch < 16; ++ch) {
            // Controller 120 is All Sound Off, and 123 further down All Notes Off; for channel 3
            // the first message is 0x78B3.
            ZrMidiOutCalls.shortMsg(handle, 0xB0 | ch | 120 << 8);
            ZrSeqClock.sleep(1);
        }
        if (!full)
            continue;
        for (DWORD ch = 0; ch < 16; ++ch) {
            ZrMidiOutCalls.shortMsg(handle, 0xB0 | ch | 123 << 8);
            ZrSeqClock.sleep(1);
        }
        ZrMidiOutCalls.reset(handle);
        ZrSeqClock.sleep(1);
    }
}
