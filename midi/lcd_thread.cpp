/*
 * Shows the playing song as bars and peaks of cells, drawn by a thread that follows the player's
 * event index and position. ReplayEvents passes the events to handlers that set levels, the decay
 * steps lower them with time, and RefreshSegments turns them into lit or dim cells. The surface is
 * three client heights tall: the visible picture, all cells lit, and all cells dim, so a cell is
 * switched by copying it upwards. Redraw requests are counted under the lock and taken up by
 * ApplyPendingRedraw; songs change between PauseDrawing and ResumeDrawing.
 */
#include "midi/lcd_thread.h"

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"
#include "base/threads/scope_guards.h"
#include "base/threads/zr_random.h"
#include "media/timed_text.h"
#include "midi/midi_info.h"
#include "playback/audio_tap_lock.h"
#include "playback/play_status.h"
#include "playback/playback_clock.h"
#include "playback/spectrum_analyzer.h"

namespace {

constexpr uint32_t IdleCellTime = 0x7FFFFFFF;

struct ZrSchemeBase {
    uint8_t red, green, blue;
};

constexpr ZrSchemeBase SchemeBases[16] = {
    {255, 184, 0},   {0, 255, 0},     {184, 255, 0},   {255, 255, 0},
    {0, 255, 255},   {0, 255, 184},   {240, 160, 128}, {112, 112, 255},
    {255, 152, 152}, {160, 255, 255}, {160, 255, 160}, {255, 192, 255},
    {176, 176, 255}, {192, 192, 192}, {255, 255, 255}, {208, 208, 255},
};

// Truncates, so 255 at 5/8 becomes 159. The factor must not exceed 1, as the results are not
// limited to 255.
COLORREF Scaled(COLORREF colour, double factor) {
    return RGB(static_cast<int>(GetRValue(colour) * factor),
               static_cast<int>(GetGValue(colour) * factor),
               static_cast<int>(GetBValue(colour) * factor));
}

// Moves a rectangle of the visible picture to its counterpart in the lit band (one client height
// down) or the dim band (two).
RECT Shifted(const RECT& rect, int dy) {
    return RECT{rect.left, rect.top + dy, rect.right, rect.bottom + dy};
}

}  // namespace

COLORREF ZrLCDSchemeColour(int scheme) {
    const ZrSchemeBase& base = SchemeBases[std::clamp(scheme, 0, 15)];
    return RGB(base.red, base.green, base.blue);
}

int ZrLCDSchemeForModule(int32_t code) {
    if (code == 65 || (code >= 512 && code <= 514))
        return 0;
    if (code == 66)
        return 2;
    if (code == 67 || (code >= 256 && code <= 262))
        return 1;
    if (code == 253 || code == 768)
        return 3;
    // Indexed by code minus 4096, so 4098 gives scheme 6. The range test below has to match the
    // table's eleven entries.
    static const int families[11] = {14, 5, 6, 7, 8, 9, 10, 11, 12, 13, 9};
    if (code >= 4096 && code <= 4106)
        return families[code - 4096];
    if (code >= 0x10000 && code <= 0x1FFFF)
        return 15;
    return 4;
}

uint32_t ZrLCDThread::Now() {
    return ZrPlaybackClock.now();
}

ZrLCDThread::ZrLCDThread() : ZrThread(true) {
    InitializeCriticalSection(&lock);
    wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // These cells stand in for a song without events. 0x90 with zero data is a note-on of velocity
    // 0, which HandleChannelEvent treats as a release, so they light nothing.
    for (ZrMidiEvent& cell : idleCells) {
        cell.Clear();
        cell.time = IdleCellTime;
        cell.SetShortMsg(0x90);
    }
    for (int part = 0; part < 32; ++part)
        channels[part].shown = part < 16 ? 1 : 0;
    events = idleCells;
    eventCount = 2;
}

ZrLCDThread::~ZrLCDThread() {
    Terminate();
    if (wakeEvent)
        SetEvent(wakeEvent);
    Wait(INFINITE);
    FreePictures();
    if (pictureHeap)
        HeapDestroy(pictureHeap);
    if (wakeEvent)
        CloseHandle(wakeEvent);
    DeleteCriticalSection(&lock);
    for (ZrMidiEvent& cell : idleCells)
        cell.FreePayload();
}

void ZrLCDThread::Wake() {
    // A pulse frees a thread that is waiting at that moment and leaves no signal behind, so a
    // request has to be recorded before the call, as RequestPaint does.
    if (!terminated && wakeEvent)
        PulseEvent(wakeEvent);
}

bool ZrLCDThread::WaitFrame(DWORD ms) {
    if (WaitForSingleObject(wakeEvent, ms) != WAIT_OBJECT_0)
        return false;
    return CheckPause();
}

void ZrLCDThread::Attach(ZrLCDTarget* control) {
    if (!control || control == target)
        return;
    target = control;
    SIZE size = target->ClientSize();
    EnterCriticalSection(&lock);
    clientWidth = size.cx;
    clientHeight = size.cy;
    LeaveCriticalSection(&lock);
    // Room for the visible picture and, below it, the lit and the dim copy of the cells.
    surface.Resize(clientWidth, clientHeight * 3);
    coloursDirty = true;
    StoreEvaluatedLayout();
    SetColorScheme(requestedScheme);
    ApplyLayout();
}

void ZrLCDThread::PauseDrawing() {
    Pause(wakeEvent);
}

void ZrLCDThread::ResumeDrawing() {
    Resume(wakeEvent);
}

void ZrLCDThread::Reset() {
    if (!status)
        return;
    // The thread reads the song's pointers and counters without the lock, so it is paused while
    // they are cleared.
    PauseDrawing();
    for (ZrLCDChannel& channel : channels) {
        // Released and without notes, the channels count as idle, so their bars run down and do
        // not vanish at once.
        channel.released = 1;
        channel.activeNotes = 0;
    }
    status = nullptr;
    events = nullptr;
    lyrics = nullptr;
    lyricLine = nullptr;
    lyricStart = lyricEnd = 0;
    lyricNextDraw = 0;
    lyricWidth = lyricHeight = 0;
    masterVolume = 127;
    eventIndex = lyricIndex = 0;
    eventCount = 0;
    lyricCount = 0;
    messageExpiry = 0;
    message[0] = 0;
    if (lyricMode) {
        lyricMode = false;
        EnterCriticalSection(&lock);
        // The lyric mode affects what the bottom band shows, so leaving it calls for a full
        // rebuild.
        ++rebuildRequests;
        LeaveCriticalSection(&lock);
    }
    FreePictures();
    persistentText[0] = 0;
    DrawTopText(DefaultText, false);
    ResumeDrawing();
}

// Takes over the song's events and lyrics, then decides whether to announce it. A new path picks
// colours again and, unless the panel is hidden, starts the title and the module's picture. The
// same path does so just with showAgain on a visible panel, so a repeated song does not announce
// itself each time.
void ZrLCDThread::StartSong(ZrPlayStatus* song, const wchar_t* songTitle, const wchar_t* filePath,
                            bool showAgain) {
    PauseDrawing();
    Reset();
    status = song;
    secondPort = false;
    if (status) {
        moduleCode = status->fileType;
        events = status->events;
        eventCount = status->eventCount;
        lyrics = static_cast<const ZrMidiEvent*>(status->lyricEvents);
        lyricCount = lyrics ? status->lyricCount : 0;
        lyricHold = status->lyricHold;
        // The first of the song's MIDI-information bytes, signed: port B
        // carries notes when it is above 0 (-1 when only other events use
        // it), whichever player filled the block.
        ZrMidiModuleInfo facts;
        std::memcpy(&facts, status->midiInfo, sizeof(facts));
        secondPort = facts.secondPort > 0;
    } else {
        moduleCode = 255;
        lyricHold = 0;
        lyrics = nullptr;
        lyricCount = 0;
    }
    // Keeps the event list usable for a song without MIDI events. SpectrumMode looks at the status
    // block and not at this member, so such a song still counts as one for the spectrum.
    if (!events || eventCount <= 0) {
        events = idleCells;
        eventCount = 2;
    }
    // Drops the 32-part layout that a part message of the previous song may have forced.
    requestedLayout = ZrLCDLayoutAuto;
    StoreEvaluatedLayout();
    lyricMode = false;

    const wchar_t* path = filePath ? filePath : L"";
    if (wcscmp(path, lastPath) != 0) {
        SetColorScheme(requestedScheme);
        StoreEvaluatedLayout();
        ZrStrCpy(lastPath, path, sizeof(lastPath));
        if (hidden) {
            ResumeDrawing();
            return;
        }
    } else if (!(showAgain && !hidden)) {
        ResumeDrawing();
        return;
    }
    if (songTitle && songTitle[0]) {
        ZrStrCpy(title, songTitle, sizeof(title));
        titleOffset = 0;
        // A titleStep other than 0 means that the title is scrolling, so a clock reading of 0 is
        // stored as 1.
        titleStep = Now();
        if (titleStep == 0)
            titleStep = 1;
    }
    uint8_t picture[64];
    ZrLCDModulePicture(moduleCode, picture);
    QueuePicture(picture, sizeof(picture), true);
    ResumeDrawing();
}

// Remembers the request as well as the colour picked for it, because StartSong applies it again:
// the automatic choice then follows the new module and the random one moves on.
void ZrLCDThread::SetColorScheme(int scheme) {
    if (scheme < 0 || scheme > ZrLCDSchemeRandom)
        return;
    requestedScheme = scheme;
    int pick = scheme;
    if (scheme == ZrLCDSchemeAutomatic) {
        pick = ZrLCDSchemeForModule(moduleCode);
    } else if (scheme == ZrLCDSchemeRandom) {
        // Draws again until the colour differs from the last one, so a random change is always
        // visible.
        do {
            pick = ZrRandomRange(0, 15);
        } while (pick == lastPick);
    }
    lastPick = pick;
    if (pick != appliedScheme) {
        appliedScheme = pick;
        coloursDirty = true;
    }
}

void ZrLCDThread::SetTall(bool value) {
    EnterCriticalSection(&lock);
    if (tall != value) {
        tall = value;
        ++rebuildRequests;
    }
    LeaveCriticalSection(&lock);
}

void ZrLCDThread::SetHidden(bool value) {
    // Only the step from hidden to shown needs more than the flag: it drops a scroll in progress
    // and has the whole panel rebuilt.
    if (value || !hidden) {
        hidden = value;
        return;
    }
    PauseDrawing();
    hidden = false;
    titleStep = 0;
    titleOffset = 0;
    EnterCriticalSection(&lock);
    ++rebuildRequests;
    LeaveCriticalSection(&lock);
    ResumeDrawing();
}

void ZrLCDThread::RequestPaint(SIZE client) {
    EnterCriticalSection(&lock);
    // A new size needs new geometry and a new bitmap; otherwise the finished picture just has to
    // be copied to the control again.
    if (client.cx != clientWidth || client.cy != clientHeight) {
        clientWidth = client.cx;
        clientHeight = client.cy;
        ++rebuildRequests;
    } else {
        ++reblitRequests;
    }
    LeaveCriticalSection(&lock);
    Wake();
}

void ZrLCDThread::SetFaceName(const wchar_t* name) {
    EnterCriticalSection(&lock);
    surface.SetFaceName(name ? name : L"");
    ++rebuildRequests;
    LeaveCriticalSection(&lock);
}

// True when the bars come from the audio analyser: there has to be one, and either the song has no
// events or the spectrum is chosen for MIDI too.
bool ZrLCDThread::SpectrumMode() const {
    return status && status->analyser &&
           (status->events == nullptr || status->eventCount <= 0 || midiSpectrum != 0);
}

void ZrLCDThread::ThreadProc() {
    ZrTimerResolutionGuard resolution;
    while (!terminated) {
        uint32_t start = Now();
        UpdateFrame();
        DWORD wait;
        if (hidden) {
            wait = INFINITE;
        } else if (titleStep != 0) {
            wait = 4;
        } else {
            uint32_t spent = Now() - start;
            // Aims at one frame every 10 ms: 3 ms of work leave a wait of 7. When nothing plays
            // and all bars and peaks are down, that becomes 42.
            wait = spent < 10 ? 10 - spent : 1;
            bool playing = status && status->state == 1;
            bool anyUp = false;
            for (int part = 0; part < parts && !anyUp; ++part)
                anyUp = channels[part].peak != 0 || channels[part].bar != 0;
            if (!playing && !anyUp)
                wait *= 6;
        }
        WaitFrame(wait);
        if (terminated)
            break;
        ShowPictures();
        uint8_t spectrumFlag = midiSpectrum;
        if (spectrumFlag != lastMidiSpectrum) {
            lastMidiSpectrum = spectrumFlag;
            requestedLayout = ZrLCDLayoutAuto;
            StoreEvaluatedLayout();
            // Going back from spectrum to notes replays the song from its first event, as volumes
            // and part settings were not followed in the meantime.
            if (!spectrumFlag)
                eventIndex = 0;
        }
    }
}

// Events come before the decay and the cells last, so a new level appears in the same frame.
// Pending redraws are done before the texts, which need the current geometry.
void ZrLCDThread::UpdateFrame() {
    ReplayEvents();
    ApplyPendingRedraw();
    DrawLyricLine();
    ScrollTitle();
    UpdateStatusText();
    ShowSeeking();
    UpdateSpectrum();
    uint32_t now = Now();
    for (int part = 0; part < parts; ++part)
        DecayChannel(part, now);
    // Starts at 1 because segment 0 is the base row, which ApplyLayout has already lit.
    RefreshSegments(1);
}

void ZrLCDThread::ReplayEvents() {
    if (!status)
        return;
    uint32_t position = status->position;
    // A position before the last lyric already passed means that the player went back, so events
    // and lyrics start over and the old line is replaced by an empty one.
    if (lyricIndex > 0 && lyrics && position < lyrics[lyricIndex - 1].time) {
        eventIndex = 0;
        lyricIndex = 0;
        if (lyricCount > 0)
            SelectLyricLine(nullptr, -1, -1);
    }
    int32_t sequencer = status->eventIndex;
    if (eventIndex == eventCount && sequencer < eventCount)
        eventIndex = 0;
    while (eventIndex < eventCount) {
        if (eventIndex < sequencer) {
            HandleEvent(events[eventIndex++]);
        } else if (eventIndex == sequencer) {
            break;
        } else {
            if (status->state == 1) {
                while (eventIndex < eventCount)
                    HandleEvent(events[eventIndex++]);
                eventIndex = std::max(status->loopIndex, 0);
            } else {
                eventIndex = 0;
            }
            break;
        }
    }
    while (lyricIndex < lyricCount) {
        // No lyric is taken until the player drops its hold; after that the local flag stays 0 and
        // the hold is not looked at again.
        if (lyricHold) {
            if (status->lyricHold)
                break;
            lyricHold = 0;
        }
        const ZrMidiEvent& cell = lyrics[lyricIndex];
        if (position < cell.time)
            break;
        ++lyricIndex;
        bool last = lyricIndex >= lyricCount;
        // Lines that have already been overtaken are skipped. With lyrics at 1000, 2000 and 3000
        // and position 2500, just the second is selected, with the span 2000 to 3000. The last
        // line gets -1 as its end.
        if (cell.kind == ZrMidiKindTimedText && (last || position < lyrics[lyricIndex].time)) {
            SelectLyricLine(cell.payload.line, static_cast<int>(cell.time),
                            last ? -1 : static_cast<int>(lyrics[lyricIndex].time));
        }
    }
}

bool ZrLCDThread::IsEventCurrent(const ZrMidiEvent& event) const {
    // Events more than 1000 behind the position are old, which keeps a replay from the start from
    // flashing past messages and pictures. The 64-bit sum cannot wrap.
    return status && uint64_t(event.time) + 1000 >= status->position && status->state == 1;
}

void ZrLCDThread::HandleEvent(const ZrMidiEvent& event) {
    uint8_t kind = event.kind;
    // In spectrum mode UpdateSpectrum owns the bars, so notes and volumes are ignored here while
    // texts, pictures and resets still count.
    if (!SpectrumMode()) {
        if ((kind >= 17 && kind <= 21) || (kind >= 23 && kind <= 31)) {
            HandleChannelEvent(event);
            return;
        }
        if (kind == ZrMidiKindGsParameter) {
            HandleGsPartMessage(event);
            return;
        }
        if (kind >= ZrMidiKindUniversalMasterVolume && kind <= ZrMidiKindXgMasterVolume) {
            HandleMasterVolume(event);
            return;
        }
    }
    if (kind == ZrMidiKindScDisplayText || kind == ZrMidiKindXgDisplayLetters) {
        HandleDisplayText(event);
    } else if (kind == ZrMidiKindScDisplayBitmap || kind == ZrMidiKindXgDisplayBitmap) {
        if (IsEventCurrent(event))
            QueuePicture(event.SysExBytes(), event.SysExLength(), false);
    } else if (kind == ZrMidiKindGsPatchName) {
        HandlePatchName(event);
    } else if (ZrMidiIsResetKind(kind)) {
        HandleModuleReset(event);
    }
}

void ZrLCDThread::HandleGsPartMessage(const ZrMidiEvent& event) {
    // The message's bytes are read only within its length: a short message
    // from a song names no part.
    if (event.SysExLength() < 9)
        return;
    const uint8_t* bytes = event.SysExBytes();
    int x = bytes[7];
    int record;
    // Turns the block number into a record: 1 to 9 give 0 to 8 and 0 gives 9, as GS puts part 10
    // in block 0. The second half repeats the pattern, so 16 gives 25 and 17 gives 16.
    if (x >= 1 && x <= 9)
        record = x - 1;
    else if (x == 0)
        record = 9;
    else if (x <= 15)
        record = x;
    else if (x == 16)
        record = 25;
    else if (x <= 25)
        record = x - 1;
    else if (x <= 31)
        record = x;
    else
        return;
    channels[record].shown = bytes[8] == 0 ? 1 : 0;
    secondPort = true;
    // Setting requestedLayout makes the switch happen once and not for every part message that
    // follows.
    if (requestedLayout != ZrLCDLayout32) {
        EnterCriticalSection(&lock);
        evaluatedLayout = ZrLCDLayout32;
        ++rebuildRequests;
        LeaveCriticalSection(&lock);
        requestedLayout = ZrLCDLayout32;
    }
}

void ZrLCDThread::HandleMasterVolume(const ZrMidiEvent& event) {
    // The value byte's offset for each of the three consecutive kinds. The callers check the kind,
    // so the index stays within the table.
    static const uint32_t valueIndex[3] = {6, 8, 7};
    uint32_t index = valueIndex[event.kind - ZrMidiKindUniversalMasterVolume];
    if (index >= event.SysExLength())
        return;
    uint8_t value = event.SysExBytes()[index];
    if (value < 128)
        masterVolume = value;
}

void ZrLCDThread::HandleChannelEvent(const ZrMidiEvent& event) {
    uint32_t message = event.payload.shortMsg;
    uint8_t statusByte = message & 0xFF;
    if (statusByte < 0x80)
        return;
    int channel = statusByte & 0x0F;
    int command = statusByte & 0xF0;
    int d1 = (message >> 8) & 0x7F;
    int d2 = (message >> 16) & 0x7F;
    bool portB = event.port == 1;
    ZrLCDChannel& a = channels[channel];
    ZrLCDChannel& b = channels[16 + channel];
    bool useA = !portB && a.shown;
    // A part of the second half that is shown also follows port A, so one event can drive two
    // records.
    bool useB = portB || b.shown;

    if (command == 0xB0) {
        if (d1 != 7 && d1 != 11)
            return;
        for (ZrLCDChannel* record : {useA ? &a : nullptr, useB ? &b : nullptr}) {
            if (record)
                (d1 == 7 ? record->volume : record->expression) = d2;
        }
        return;
    }
    if (command != 0x90 && command != 0x80)
        return;
    bool noteOn = command == 0x90 && d2 > 0;
    // A note-on of velocity 0 is a release without a velocity of its own, so 100 is used.
    int velocity = command == 0x90 ? (d2 > 0 ? d2 : 100) : d2;
    double value = velocity;
    if (status && status->volume != 100)
        value = velocity * (status->volume / 100.0);
    // Scales the product of four values up to 127 to the number of segments. Velocity 100 at
    // volume 100, with expression and master volume at 127, gives 9.92, so level 9 of 16 segments,
    // or 4 of 8. Full values reach 16 and are held at 15.
    double k = (parts == 32 ? 8.0 : 16.0) / (127.0 * 127.0 * 127.0 * 127.0);
    int cap = parts == 32 ? 7 : 15;
    auto level = [&](const ZrLCDChannel& record) {
        int result = static_cast<int>(value * record.volume * record.expression * masterVolume * k);
        result = std::min(result, cap);
        // A sounding note shows at least level 1, however quiet it is.
        return result < 2 ? 1 : result;
    };
    if (noteOn) {
        if (portB) {
            // Port B events are forced through even when their part is not marked as shown; for
            // port A, SetChannelLevel leaves out hidden parts.
            SetChannelLevel(16 + channel, level(b), true);
        } else {
            SetChannelLevel(channel, level(a), false);
            SetChannelLevel(16 + channel, level(b), false);
        }
        return;
    }
    auto release = [&](ZrLCDChannel& record) {
        // The level is at least 1, so released is now above 0. DecayChannel needs that, and no
        // notes left, to lower the bar during playback.
        record.released = level(record);
        // The bar drops one step at once so that the release is visible; channel 9, the percussion
        // channel, is left out.
        if (channel != 9 && record.peak > 1 && record.bar > 1)
            --record.bar;
        if (record.activeNotes > 0)
            --record.activeNotes;
    };
    if (useA)
        release(a);
    if (useB)
        release(b);
}

void ZrLCDThread::SetChannelLevel(int part, int value, bool force) {
    ZrLCDChannel& record = channels[part];
    if (!force && !record.shown)
        return;
    uint32_t now = Now();
    if (SpectrumMode()) {
        // In spectrum mode the bar rises straight to one below the level and falls by one step per
        // call.
        if (record.peak < value) {
            record.peak = value;
            record.lastPeakStep = now;
            record.nextPeakStep = now + peakHold;
        }
        if (record.bar < value) {
            record.bar = value - 1;
            record.nextBarStep = now + 15;
        } else if (record.bar > value) {
            --record.bar;
            record.nextBarStep = now;
        }
        // Without held notes the channel counts as idle, so DecayChannel lowers the bar between
        // two spectrum updates.
        record.activeNotes = 0;
        record.released = 1;
        return;
    }
    // A fade scales what is shown too: level 10 with 40 percent faded out becomes 6.
    if (status && status->fadeOutRunning)
        value = (100 - status->fadeOutPercent) * value / 100;
    else if (status && status->fadeInRunning)
        value = value * status->fadeInPercent / 100;
    // Parts 9 and 25 start to fall after half the time, 75 ms instead of 150 in the 16-part
    // layout.
    int shift = (part == 9 || part == 25) ? 1 : 0;
    if (record.peak < value) {
        record.peak = value;
        record.lastPeakStep = now;
        record.nextPeakStep = now + peakHold;
        record.bar = value;
        record.nextBarStep = now + (barTime >> shift);
    } else if (value >= record.bar) {
        record.bar = value;
        record.nextBarStep = now + (barTime >> shift);
    }
    record.released = 0;
    ++record.activeNotes;
}

void ZrLCDThread::DecayChannel(int part, uint32_t now) {
    ZrLCDChannel& record = channels[part];
    if (record.peak > 0 && int32_t(record.nextPeakStep - now) < 0) {
        --record.peak;
        int r = ZrRandomRange(60, 100);
        // The next interval is 60 to 100 percent of the last one, so the peak falls faster as it
        // goes, down to 20 ms a step. After a hold of 400 the span is limited to 133, giving about
        // 80 to 133 ms.
        uint32_t span = std::min<uint32_t>(record.nextPeakStep - record.lastPeakStep, peakHold / 3);
        uint32_t interval = static_cast<uint32_t>(r * 0.01 * span);
        record.nextPeakStep = now + (interval < 21 ? 20 : interval);
        record.lastPeakStep = now;
    }
    // During playback a held note keeps the bar up; in any other state all bars may fall.
    bool idle = !status || status->state != 1 || (record.activeNotes <= 0 && record.released > 0);
    if (idle)
        DecayIdle(part, now);
}

void ZrLCDThread::DecayIdle(int part, uint32_t now) {
    ZrLCDChannel& record = channels[part];
    if (int32_t(record.nextBarStep - now) >= 0)
        return;
    if (record.bar > 0)
        --record.bar;
    // With a barTime of 150 the steps come every 22 to 37 ms; the random part keeps the bars from
    // falling in unison.
    record.nextBarStep =
        now + static_cast<uint32_t>(ZrRandomRange(60, 100) * 0.01 * (barTime >> 2));
}

void ZrLCDThread::ResetChannels(uint32_t now) {
    for (ZrLCDChannel& record : channels) {
        record.peak = 0;
        record.bar = 0;
        record.activeNotes = 0;
        record.nextPeakStep = now + peakHold;
    }
}

void ZrLCDThread::SetCellLit(int column, int row, bool lit) {
    ZrLCDCell& cell = cells[column][row];
    // RefreshSegments asks for the cells again every frame, so an unchanged one must cost nothing.
    if ((cell.lit != 0) == lit)
        return;
    // Stored even without a target, because FullRedraw paints the cells from this flag.
    cell.lit = lit ? 1 : 0;
    if (!target || clientHeight <= 0)
        return;
    RECT from = Shifted(cell.outer, (lit ? 1 : 2) * clientHeight);
    surface.Blit(nullptr, POINT{cell.outer.left, cell.outer.top}, from);
    PresentBand0(cell.outer);
}

void ZrLCDThread::RefreshSegments(int from) {
    for (int part = 0; part < parts; ++part) {
        const ZrLCDChannel& record = channels[part];
        int column = part & 15;
        // With 32 parts the second sixteen use rows 0 to 7 and the first sixteen rows 8 to 15,
        // counted upwards from the base row. Part 17 with bar 3 lights column 1, rows 7 to 4,
        // besides its peak.
        int baseRow = (parts == 32 && part >= 16) ? 7 : 15;
        for (int j = from; j < segments; ++j)
            SetCellLit(column, baseRow - j, record.bar >= j || j == record.peak);
    }
}

int ZrLCDThread::EvaluateLayout() {
    // The spectrum has 16 bands, so it overrides a requested layout; the second port decides when
    // none is requested.
    if (SpectrumMode())
        return ZrLCDLayout16;
    if (requestedLayout == ZrLCDLayout16 || requestedLayout == ZrLCDLayout32)
        return requestedLayout;
    return secondPort ? ZrLCDLayout32 : ZrLCDLayout16;
}

// Records the layout and asks for a rebuild. The change itself is made by ApplyPendingRedraw,
// which compares it with the current one.
void ZrLCDThread::StoreEvaluatedLayout() {
    int layout = EvaluateLayout();
    EnterCriticalSection(&lock);
    evaluatedLayout = layout;
    ++rebuildRequests;
    LeaveCriticalSection(&lock);
}

void ZrLCDThread::ApplyLayout() {
    EnterCriticalSection(&lock);
    int layout = evaluatedLayout;
    LeaveCriticalSection(&lock);
    bool wide = layout == ZrLCDLayout32;
    segments = wide ? 8 : 16;
    parts = wide ? 32 : 16;
    peakHold = wide ? 800 : 400;
    barTime = wide ? 270 : 150;
    // While a picture is showing, the cells belong to it and are left alone.
    if (!pictureShowing) {
        for (auto& column : cells) {
            for (int row = 0; row < 16; ++row)
                column[row].lit = (row == 15 || (wide && row == 7)) ? 1 : 0;
        }
    }
    // Old levels were scaled to the other number of segments, so bars and peaks start from zero.
    ResetChannels(Now());
    currentLayout = layout;
    FullRedraw();
}

// Works out the rectangles of the cells and text bands for a client size and paints the lit and
// the dim copy of the cells. It has to run again after a change of size, colour or tall, since
// SetCellLit copies from those two.
void ZrLCDThread::ComputeGeometry(int w, int h) {
    // A text band is a sixteenth of the width high, 20 pixels at 320; below 2 pixels it is left
    // out.
    double e = tall ? w / 16.0 : 0;
    if (e < 2)
        e = 0;
    int bands = (tall || lyricMode) ? 2 : 1;
    double m = 1, gap = 2;
    // Low panels give up the margin, and step by step the gap, to keep something of the cells.
    if (h <= 96) {
        m = 0;
        gap = h > 64 ? 2 : (h > 32 ? 1 : 0);
    }
    surface.SetBrush(RGB(0, 0, 0));
    RECT all = {0, h, w, h * 3};
    surface.FillRect(all);
    for (int i = 0; i < 16; ++i) {
        // The margin m lies around and between the cells: a width of 161 with m = 1 puts a column
        // every 10 pixels, each 9 wide.
        double x0 = m + i * (w - m) / 16;
        double x1 = x0 + (w - 17 * m) / 16;
        for (int j = 0; j < 16; ++j) {
            double y0 = e + m + j * (h - bands * e - m) / 16;
            double y1 = y0 + (h - bands * e - 17 * m) / 16;
            ZrLCDCell& cell = cells[i][j];
            int left = static_cast<int>(x0), right = static_cast<int>(x1);
            int top = static_cast<int>(y0);
            // A row without any height still gets one pixel.
            int bottom = static_cast<int>(y1) + (y0 == y1 ? 1 : 0);
            int faceRight = static_cast<int>(x1 - gap), faceBottom = static_cast<int>(y1 - gap);
            cell.outer = RECT{left, top, right, bottom};
            cell.face = RECT{left, top, faceRight, faceBottom};
            cell.bottomGap = RECT{left, faceBottom, right, bottom};
            cell.rightGap = RECT{faceRight, top, right, bottom};
            surface.SetBrush(litColour);
            surface.FillRect(Shifted(cell.face, h));
            surface.SetBrush(shadeColour);
            surface.FillRect(Shifted(cell.bottomGap, h));
            surface.FillRect(Shifted(cell.rightGap, h));
            // Dim cells fade towards the lower right, from weight 1 in the first cell to 0.25 in
            // the last. The limit below keeps rounding from exceeding 1.
            double weight = ((0.2 + 0.8 * (1 - i / 16.0)) + (0.2 + 0.8 * (1 - j / 16.0))) / 2;
            surface.SetBrush(Scaled(dimColour, std::min(weight, 1.0)));
            surface.FillRect(Shifted(cell.outer, 2 * h));
        }
    }
    int band = static_cast<int>(e);
    topBand = RECT{0, 0, w, band};
    bottomBand = RECT{0, h - band, w, h};
}

void ZrLCDThread::FullRedraw() {
    if (!target)
        return;
    int w = clientWidth, h = clientHeight;
    RECT band0 = {0, 0, w, h};
    surface.SetBrush(background);
    surface.FillRect(band0);
    surface.FrameRect(band0);
    ComputeGeometry(w, h);
    if (parts == 32 && !pictureShowing) {
        for (auto& column : cells)
            column[7].lit = 1;
    }
    for (auto& column : cells) {
        for (ZrLCDCell& cell : column) {
            // Cells are copied from the lit or the dim band, so ComputeGeometry must have painted
            // both by now.
            RECT from = Shifted(cell.outer, (cell.lit ? 1 : 2) * h);
            surface.Blit(nullptr, POINT{cell.outer.left, cell.outer.top}, from);
        }
    }
    PresentBand0(band0);
    if (lyricMode && lyricLine)
        SelectLyricLine(lyricLine, -1, -1);
    else
        DrawChannelNumbers();
    if (messageExpiry != 0) {
        DrawTopText(message, false);
        // A message in force is drawn again and gets one second from now, whatever time it had
        // left.
        messageExpiry = Now() + 1000;
    } else {
        DrawPersistentText();
    }
}

void ZrLCDThread::DeriveColours() {
    litColour = ZrLCDSchemeColour(appliedScheme);
    shadeColour = Scaled(litColour, 7.0 / 8.0);
    dimColour = Scaled(litColour, 5.0 / 8.0);
    background = RGB(0, 0, 0);
}

void ZrLCDThread::ApplyPendingRedraw() {
    if (coloursDirty) {
        // Done before the counters are read, so this same call repaints the cells in the new
        // colours.
        DeriveColours();
        EnterCriticalSection(&lock);
        coloursDirty = false;
        ++rebuildRequests;
        LeaveCriticalSection(&lock);
    }
    EnterCriticalSection(&lock);
    if (reblitRequests == 0 && rebuildRequests == 0) {
        LeaveCriticalSection(&lock);
        return;
    }
    // The requests are taken and cleared under the lock and the drawing is done outside it, so one
    // that arrives meanwhile stays for the next call.
    reblitRequests = 0;
    bool rebuild = rebuildRequests != 0;
    rebuildRequests = 0;
    int w = clientWidth, h = clientHeight;
    int layout = evaluatedLayout;
    LeaveCriticalSection(&lock);
    if (rebuild) {
        surface.Resize(w, h * 3);
        // ApplyLayout ends in FullRedraw itself, so one of the two is enough.
        if (currentLayout == layout)
            FullRedraw();
        else
            ApplyLayout();
    } else {
        PresentBand0(RECT{0, 0, w, h});
    }
    if (lyricMode && lyricLine)
        SelectLyricLine(lyricLine, -1, -1);
}

void ZrLCDThread::PresentBand0(const RECT& rect) {
    // Empty rectangles are normal here, such as a text band left out for lack of width.
    if (target && rect.right > rect.left && rect.bottom > rect.top)
        target->Present(surface.Context(), rect);
}

void ZrLCDThread::UpdateSpectrum() {
    if (!status || status->state != 1 || !status->analyser)
        return;
    if (status->events && status->eventCount > 0 && !midiSpectrum)
        return;
    uint32_t now = Now();
    if (int32_t(now - nextSpectrum) < 0)
        return;
    double power[16] = {};
    {
        // Held while the analyser's values are computed and read; the levels are set after the
        // block, without it.
        ZrAudioTapGuard tap;
        ZrSpectrumAnalyzer* analyser = status->analyser->Analyse();
        if (!analyser)
            return;
        // Set after the null test, so a missing result is tried again on the next frame and not 60
        // ms later.
        nextSpectrum = now + 60;
        analyser->Transform();
        const ZrComplex* values = analyser->Values();
        int band = 0;
        double edge = 1, previousEdge = 0, sum = 0;
        for (int bin = 0; bin <= 182 && band < 16; ++bin) {
            // Band n ends at 2^(n/2), half an octave above the last; band 15 ends at 181.02 and
            // bin 182 closes it. A bin closes at most one band, so low bands with edges less than
            // one bin apart still get a bin each.
            if (bin > edge || bin == 182) {
                power[band] = sum / (edge - previousEdge);
                sum = 0;
                ++band;
                previousEdge = edge;
                edge = std::pow(2.0, band / 2.0);
                if (bin == 182)
                    break;
            }
            sum += values[bin].re * values[bin].re + values[bin].im * values[bin].im;
        }
    }
    int volume = status->volume;
    for (int band = 0; band < 16; ++band) {
        double p = power[band];
        double f = p <= 0 ? 1 : 1 + std::sqrt(p) * (1 / std::sqrt(512.0)) * 18 * 0.25;
        // A logarithmic scale: at volume 100, ln f = 6 gives level 0 and ln f = 12 gives 15.
        // Silence has f = 1 and goes negative, which is raised to 0 below.
        double g = (volume / 400.0) * (10 * std::log(f) - 60);
        int level = static_cast<int>(g);
        if (parts == 32)
            level = std::min(level >> 1, 7);
        else
            level = std::min(level, 15);
        SetChannelLevel(band, std::max(level, 0), false);
    }
}
