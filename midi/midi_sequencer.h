// The player kind that plays MIDI songs on midiOut devices: loads the song
// into a ZrMidiData and drives one ZrSeqThread.
#pragma once

#include <cstdint>

#include "midi/midi_data.h"
#include "midi/midi_info.h"
#include "midi/seq_thread.h"
#include "playback/midi_out_settings.h"
#include "playback/player.h"

// Owns data and thread through raw pointers and holds one reference each on the open file and
// folder. The thread is created on demand, so it can be null while a song is open.
class ZrMidiSequencer : public ZrPlayer {
public:
    ZrMidiSequencer();
    ~ZrMidiSequencer() override;

    int Open(IGixFile* file, IGixFolder* folder) override;
    uint32_t SelectSong(uint32_t number, ZrMediaInfo* info) override;
    void Close() override;
    bool Play(uint32_t startMs, uint32_t fadeInMs, uint32_t waitMs) override;
    void Stop() override;
    bool Pause() override;
    bool Resume() override;
    uint32_t GetPosition() override;
    int GetState() override;
    void FadeOut(int32_t delayMs, int32_t durationMs) override;
    void SetLoop(bool on) override;
    void SetSpeed(int percent) override;
    void SetVolume(int percent) override;
    int32_t SetTiming(int64_t length, int64_t loop, int64_t fade, int32_t loopCount) override;
    void SetEndPadding(int32_t ms) override;

    // Unloads the song without deleting the thread, unlike Close.
    void CloseSong();
    void ApplySettings(const ZrSeqSettings* seq, const ZrMidiOutSettings* out);
    void SetKeepRealTime(bool on);
    // Null when no song is loaded. The pointer stays owned here and ends with CloseSong or the
    // next successful Open.
    ZrMidiData* Data() const { return data; }
    const ZrMidiInfo& Info() const { return info; }

private:
    void CreateThread();
    void DeleteThread();

    // Kept as copies, because a thread may be created long after ApplySettings was called.
    ZrSeqSettings seqSettings;
    ZrMidiOutSettings outSettings;
    ZrMidiInfo info;
    ZrMidiData* data = nullptr;
    ZrSeqThread* thread = nullptr;
    // In milliseconds, like the play length it is added to.
    int32_t fade = 0;
    int32_t loopCount = 0;
    bool keepRealTime = false;
};
