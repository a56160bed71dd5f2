/*
 * Plays audio CDs by sending MCI commands to the drive, either one track or, with track 0, the
 * disc from its first audio track. Opening reads the table of contents into one array, which
 * playing, position and end detection then look up. Those lookups count in milliseconds, so that
 * time format is kept set except while a play command is sent. A wave-in thread runs beside the
 * drive to feed the analyser and is paused whenever playing stops through this class. The end of a
 * track is noticed by polling GetState, not by a notification.
 */
#include "playback/cd_player.h"

#include <mmsystem.h>

#include "base/text/zr_string.h"
#include "gix/abi/gix_file.h"
#include "playback/cd_toc_cache.h"
#include "playback/cd_track_number.h"
#include "playback/mci_api.h"
#include "playback/playback_clock.h"
#include "playback/wave_in_thread.h"

namespace {

// Slots of the one table. Track lengths follow the total at index 0, so table[track] gives the
// right length for the whole disc as well; the start of track n lies at StartIndex + n.
enum : int {
    TotalIndex = 0,
    StartIndex = 100,
    DiscIdIndex = 200,
    NearEndIndex = 201,
};
constexpr uint32_t NoNearEnd = 0xFFFFFFFFu;
constexpr uint32_t NearEndMs = 500;
constexpr int CdFileType = 4105;

// The disc id of the drive's media identity. Drives answer it in
// hexadecimal (at most eight digits, the form cdplayer.ini names discs by);
// some answer in decimal, which a text of more than eight digits can only
// be. "0x" marks hexadecimal too. Anything else gives 0.
uint32_t ParseDiscId(const wchar_t* text) {
    while (*text == L' ')
        ++text;
    bool hex = false;
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        text += 2;
        hex = true;
    }
    int length = 0;
    bool decimalOnly = true;
    for (; text[length] && text[length] != L' '; ++length) {
        const wchar_t c = ZrCharUpper(text[length]);
        if (c >= L'A' && c <= L'F')
            decimalOnly = false;
        else if (c < L'0' || c > L'9')
            return 0;
    }
    // Trailing spaces are accepted, but a second word makes the whole text invalid.
    for (int i = length; text[i]; ++i) {
        if (text[i] != L' ')
            return 0;
    }
    if (length == 0)
        return 0;
    if (length > 8 && !(decimalOnly && !hex))
        return 0;
    // Eight digits or fewer are read as hexadecimal, so "12345678" gives 0x12345678; the nine
    // digits "305419896" are read as decimal and give the same id. Testing the range at every
    // digit also keeps the 64-bit value from overflowing on long texts.
    uint64_t value = 0;
    for (int i = 0; i < length; ++i) {
        const wchar_t c = ZrCharUpper(text[i]);
        const uint32_t digit = c <= L'9' ? uint32_t(c - L'0') : uint32_t(c - L'A' + 10);
        value = length > 8 ? value * 10 + digit : value * 16 + digit;
        if (value > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

ZrCDPlayer::ZrCDPlayer() : ZrPlayer(true) {
    // Zero is a possible clock value, so a separate mark says that no near-end time has been
    // noted.
    table[NearEndIndex] = NoNearEnd;
}

ZrCDPlayer::~ZrCDPlayer() {
    Close();
    // A device lost while reading the table again leaves no open player,
    // but the cache must never point at a gone one.
    ZrCdTocRelease(this);
    // Close returns at once when the device is already gone, so the thread and the file may still
    // be held here. After a full Close both are null.
    delete capture;
    if (file)
        file->Release();
}

bool ZrCDPlayer::Send(UINT message, DWORD_PTR flags, void* params) {
    return ZrMciCalls.sendCommand(device, message, flags, reinterpret_cast<DWORD_PTR>(params)) == 0;
}

bool ZrCDPlayer::SetTimeFormat(DWORD format) {
    MCI_SET_PARMS set = {};
    set.dwTimeFormat = format;
    return Send(MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &set);
}

void ZrCDPlayer::CloseDevice() {
    if (device) {
        MCI_GENERIC_PARMS close = {};
        Send(MCI_CLOSE, MCI_WAIT, &close);
    }
    device = 0;
    isOpen = 0;
}

// Queries the drive into local arrays and copies them to the table once all required answers are
// in, so a failure halfway leaves no mixed table. On failure the device is closed, and the caller
// must not use it further.
bool ZrCDPlayer::ReadToc() {
    auto fail = [this] {
        CloseDevice();
        return false;
    };
    if (!SetTimeFormat(MCI_FORMAT_MILLISECONDS))
        return fail();
    MCI_STATUS_PARMS status = {};
    status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    if (!Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status))
        return fail();
    const int count = status.dwReturn > MaxTracks ? MaxTracks : static_cast<int>(status.dwReturn);
    status = {};
    status.dwItem = MCI_STATUS_LENGTH;
    if (!Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status))
        return fail();
    const uint32_t discLength = static_cast<uint32_t>(status.dwReturn);

    uint32_t lengths[MaxTracks + 1] = {};
    uint32_t starts[MaxTracks + 1] = {};
    for (int i = 1; i <= count; ++i) {
        status = {};
        status.dwItem = MCI_STATUS_POSITION;
        status.dwTrack = static_cast<DWORD>(i);
        if (!Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &status))
            return fail();
        starts[i] = static_cast<uint32_t>(status.dwReturn);
        status = {};
        status.dwItem = MCI_STATUS_LENGTH;
        status.dwTrack = static_cast<DWORD>(i);
        if (!Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &status))
            return fail();
        lengths[i] = static_cast<uint32_t>(status.dwReturn);
        status = {};
        status.dwItem = MCI_CDA_STATUS_TYPE_TRACK;
        status.dwTrack = static_cast<DWORD>(i);
        if (!Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK | MCI_WAIT, &status))
            return fail();
        // A length of 0 marks a data track. Its start is kept, because the audio track before it
        // is measured up to that point.
        if (status.dwReturn != MCI_CDA_TRACK_AUDIO)
            lengths[i] = 0;
    }
    // A track's length runs to the next track's start (the last one's to the
    // end of the disc), so that the gaps between tracks are played.
    uint32_t total = 0;
    // With track 1 starting at 2000 and track 2 at 182000, track 1 gets 180000 ms, even if the
    // drive gave it a shorter length. Data tracks stay 0 and add nothing to the total.
    for (int i = 1; i <= count; ++i) {
        if (lengths[i])
            lengths[i] = (i < count ? starts[i + 1] : discLength) - starts[i];
        total += lengths[i];
    }

    wchar_t identity[256] = {};
    MCI_INFO_PARMSW info = {};
    info.lpstrReturn = identity;
    info.dwRetSize = 255;
    // The result is not checked: a drive without an identity can still be played, and a buffer
    // left zeroed gives disc id 0.
    Send(MCI_INFO, MCI_INFO_MEDIA_IDENTITY | MCI_WAIT, &info);
    identity[255] = 0;

    trackCount = count;
    table[TotalIndex] = total;
    // Runs to MaxTracks rather than count, which clears the slots left by an earlier disc with
    // more tracks.
    for (int i = 1; i <= MaxTracks; ++i) {
        table[i] = lengths[i];
        table[StartIndex + i] = starts[i];
    }
    table[DiscIdIndex] = ParseDiscId(identity);
    opened = 1;
    return true;
}

int ZrCDPlayer::Open(IGixFile* item, IGixFolder*) {
    if (isOpen)
        Close();
    const wchar_t* path = nullptr;
    if (!item || !item->GetRealFileW(&path) || !path)
        return 0;
    if (!OpenPath(path))
        return 0;
    // The reference is taken after the drive has opened, so the failure paths above have nothing
    // to release. Close or the destructor gives it back.
    item->AddRef();
    file = item;
    return 1;
}

int ZrCDPlayer::OpenPath(const wchar_t* path) {
    if (isOpen)
        Close();
    if (!path)
        return 0;
    const wchar_t letter = ZrCharUpper(path[0]);
    // The drive is named by its letter alone; anything else is no drive.
    if (letter < L'A' || letter > L'Z')
        return 0;
    wchar_t element[3] = {letter, L':', 0};
    MCI_OPEN_PARMSW open = {};
    open.lpstrDeviceType = reinterpret_cast<LPCWSTR>(static_cast<DWORD_PTR>(MCI_DEVTYPE_CD_AUDIO));
    open.lpstrElementName = element;
    // Send passes this id along, and there is no device to address until the open command returns
    // one.
    device = 0;
    if (!Send(MCI_OPEN,
              MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT,
              &open))
        return 0;
    device = open.wDeviceID;
    isOpen = 1;
    // ReadToc has already closed the device when it fails, so clearing the fields is enough.
    if (!ReadToc()) {
        ResetFields();
        return 0;
    }
    drive = letter;
    const int number = ZrCDTrackNumber(path);
    // A number outside the disc's tracks selects 0, the whole disc, whose length is the total in
    // slot 0.
    track = number < 1 || number > trackCount ? 0 : number;
    playLength = static_cast<int32_t>(table[track]);
    uint32_t lengths[MaxTracks + 1] = {};
    for (int i = 0; i <= trackCount; ++i)
        lengths[i] = table[i];
    // The cache is given this player as well as the lengths, so Close and the destructor must
    // release it.
    ZrCdTocStore(drive, lengths, trackCount, table[DiscIdIndex], this);
    status.fileType = CdFileType;
    return 1;
}

uint32_t ZrCDPlayer::SelectSong(uint32_t, ZrMediaInfo*) {
    return 1;
}

// Forgets the device id without closing the device, and leaves the file and the capture thread
// alone; the caller deals with those itself. The paused position becomes -1 because 0 is a valid
// place to pause.
void ZrCDPlayer::ResetFields() {
    device = 0;
    isOpen = 0;
    playing = 0;
    pausedPosition = -1;
    drive = 0;
    firstAudioTrack = 0;
    trackCount = 0;
    track = 0;
    for (uint32_t& entry : table)
        entry = 0;
    table[NearEndIndex] = NoNearEnd;
    opened = 0;
    playLength = 0;
}

void ZrCDPlayer::Close() {
    if (!isOpen)
        return;
    // Stop and CloseDevice both need the device id, so they come before ResetFields clears it.
    Stop();
    CloseDevice();
    ZrCdTocRelease(this);
    ResetFields();
    delete capture;
    capture = nullptr;
    if (file) {
        file->Release();
        file = nullptr;
    }
}

bool ZrCDPlayer::Play(uint32_t startMs, uint32_t, uint32_t) {
    pausedPosition = -1;
    // The track count can shrink below the chosen track when GetTrackLengths reads the table
    // again.
    if (!isOpen || track > trackCount)
        return false;
    int from = track;
    if (from == 0) {
        for (int i = 1; i <= trackCount; ++i)
            if (table[i]) {
                from = i;
                break;
            }
        // Only data tracks: nothing to play.
        if (from == 0)
            return false;
        firstAudioTrack = from;
    }
    if (!SetTimeFormat(MCI_FORMAT_TMSF))
        return false;
    MCI_PLAY_PARMS play = {};
    // The start is given as track, minute, second and frame, with 75 frames to the second. 61500
    // ms becomes minute 1, second 1, frame 500 x 75 / 1000 = 37.
    play.dwFrom =
        MCI_MAKE_TMSF(from, startMs / 60000, startMs % 60000 / 1000, startMs % 1000 * 75 / 1000);
    DWORD_PTR flags = MCI_FROM;
    // A middle track ends where the next begins, matching its length in the table. The last track
    // and the whole disc have no end mark and run to the end of the disc.
    if (track > 0 && track < trackCount) {
        play.dwTo = MCI_MAKE_TMSF(track + 1, 0, 0, 0);
        flags |= MCI_TO;
    }

    // The thread is made on the first play and kept through pauses and stops until Close. Without
    // one the disc still plays.
    if (!capture) {
        capture = ZrCreateWaveInThread(status.analyser);
        if (capture)
            capture->Start();
    }
    if (capture)
        capture->SetPaused(false);

    if (playing) {
        MCI_GENERIC_PARMS stop = {};
        Send(MCI_STOP, MCI_WAIT, &stop);
    }
    const bool started = Send(MCI_PLAY, flags, &play);
    // Restored whether or not the play command worked, since GetPosition compares the drive's
    // answer with the milliseconds in the table.
    SetTimeFormat(MCI_FORMAT_MILLISECONDS);
    if (!started) {
        playing = 0;
        if (capture)
            capture->SetPaused(true);
        return false;
    }
    playing = 1;
    status.SetState(1);
    status.SetPosition(startMs);
    table[NearEndIndex] = NoNearEnd;
    return true;
}

uint32_t ZrCDPlayer::GetPosition() {
    if (!isOpen || !playing)
        return 0;
    if (pausedPosition >= 0)
        return static_cast<uint32_t>(pausedPosition);
    MCI_STATUS_PARMS query = {};
    query.dwItem = MCI_STATUS_POSITION;
    if (!Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &query))
        return 0;
    const uint32_t start = track > 0 ? table[StartIndex + track] : 0;
    const uint32_t at = static_cast<uint32_t>(query.dwReturn);
    // Before the head reaches the track the drive may report an earlier place; the unsigned
    // subtraction below would then wrap. With a start of 182000, an answer of 200000 gives 18000.
    if (at <= start)
        return 0;
    const uint32_t position = at - start;
    return position < table[track] ? position : table[track];
}

int ZrCDPlayer::GetState() {
    int state;
    if (!isOpen) {
        state = 3;
    } else if (pausedPosition >= 0) {
        state = 2;
    } else {
        MCI_STATUS_PARMS query = {};
        query.dwItem = MCI_STATUS_MODE;
        const bool known = Send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &query);
        if (known && (query.dwReturn == MCI_MODE_NOT_READY || query.dwReturn == MCI_MODE_STOP)) {
            playing = 0;
            state = 3;
        } else if (known && query.dwReturn == MCI_MODE_PAUSE) {
            state = 2;
        } else {
            // The drive may sit at the end without reporting stop: half a
            // second near the end counts as the end.
            const uint32_t position = GetPosition();
            const uint32_t length = table[track];
            state = 1;
            // A data track has length 0 and so counts as ended at once. Ends found by position
            // leave playing at 1, so a later Stop still sends its command to the drive.
            if (position >= length) {
                state = 3;
            } else if (length - position < NearEndMs) {
                // The first poll inside the last 500 ms notes the time, and a later one decides.
                // For a length of 180000, position 179700 seen at clock 10000 gives state 3 from
                // 10501 on. The unsigned difference stays right when the clock wraps.
                const uint32_t now = ZrPlaybackClock.now();
                if (table[NearEndIndex] == NoNearEnd)
                    table[NearEndIndex] = now;
                else if (now - table[NearEndIndex] > NearEndMs)
                    state = 3;
            }
        }
    }
    status.SetState(state);
    return state;
}

bool ZrCDPlayer::Pause() {
    if (!isOpen || !playing)
        return false;
    // The position must be read before the stop, which loses it. playing stays 1, so GetPosition
    // returns the saved place and Stop still acts on a paused player.
    const int32_t at = static_cast<int32_t>(GetPosition());
    MCI_GENERIC_PARMS stop = {};
    Send(MCI_STOP, MCI_WAIT, &stop);
    pausedPosition = at;
    status.SetState(2);
    if (capture)
        capture->SetPaused(true);
    return true;
}

bool ZrCDPlayer::Resume() {
    // The drive was stopped, not paused, so resuming is a new Play from the saved place; Play
    // itself clears the paused mark.
    if (pausedPosition >= 0)
        Play(static_cast<uint32_t>(pausedPosition), 0, 0);
    return true;
}

void ZrCDPlayer::Stop() {
    // A stop ends a pause too: a stopped player must not report "paused" nor
    // resume from the old place.
    pausedPosition = -1;
    if (!playing)
        return;
    MCI_GENERIC_PARMS stop = {};
    Send(MCI_STOP, MCI_WAIT, &stop);
    playing = 0;
    status.SetState(3);
    status.SetPosition(0);
    if (capture)
        capture->SetPaused(true);
}

// Both times are ignored: the sound ends at once.
void ZrCDPlayer::FadeOut(int32_t, int32_t) {
    Stop();
}

void ZrCDPlayer::SetLoop(bool) {}

// The caller provides room for n values: slot 0 receives the total, slot i the length of track i.
// The table is read again first, so a changed disc shows up, and slots past the last track are set
// to 0.
void ZrCDPlayer::GetTrackLengths(uint32_t* lengths, int n) {
    if (!lengths || n <= 0)
        return;
    if (isOpen)
        ReadToc();
    for (int i = 0; i < n; ++i)
        lengths[i] = i <= trackCount && i <= MaxTracks ? table[i] : 0;
}
