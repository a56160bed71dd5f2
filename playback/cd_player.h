// The CD player: plays an audio CD track (or the whole disc) through the
// Windows MCI CD audio device, which sends the sound to the sound card by
// itself; a wave-in capture thread feeds the spectrum meanwhile.
#pragma once
#include <windows.h>

#include <cstdint>

#include "playback/player.h"

class ZrInputThread;

class ZrCDPlayer : public ZrPlayer {
public:
    ZrCDPlayer();
    ~ZrCDPlayer() override;

    // file: a CD track file whose real path is "E:\Track05.cda" or
    // "E:\::AudioCD::05" (0 or "####" for the whole disc). 1 or 0.
    int Open(IGixFile* file, IGixFolder* folder) override;
    uint32_t SelectSong(uint32_t number, ZrMediaInfo* info) override;
    void Close() override;
    // Only the start position counts; fades and cross-fades are not offered.
    bool Play(uint32_t startMs, uint32_t fadeInMs, uint32_t waitMs) override;
    void Stop() override;
    bool Pause() override;
    bool Resume() override;
    uint32_t GetPosition() override;
    int GetState() override;
    // Stops at once.
    void FadeOut(int32_t delayMs, int32_t durationMs) override;
    void SetLoop(bool on) override;

    // Reads the table of contents again and copies the lengths in ms
    // ([0] the total of the audio tracks, [1..count] the tracks; the rest of
    // the n entries 0).
    void GetTrackLengths(uint32_t* lengths, int n);
    // The track that plays: the path's track, 0 for the whole disc (also for
    // a track number the disc does not have).
    int32_t GetTrack() const { return track; }

    // Opens the drive named by a path's first letter, as Open does for the
    // path of a file; for the table-of-contents cache.
    int OpenPath(const wchar_t* path);

    static constexpr int MaxTracks = 99;

private:
    // Reads track count, lengths, starts and the disc id into the table;
    // closes the device and gives false when a call fails.
    bool ReadToc();
    void CloseDevice();
    bool Send(UINT message, DWORD_PTR flags, void* params);
    bool SetTimeFormat(DWORD format);
    void ResetFields();

    uint32_t device = 0;
    uint8_t isOpen = 0;
    uint8_t playing = 0;
    int32_t pausedPosition = -1;
    wchar_t drive = 0;
    int32_t firstAudioTrack = 0;
    int32_t trackCount = 0;
    int32_t track = 0;
    // [0] total of the audio tracks, [1..99] track lengths (0 for data
    // tracks), [101..199] track starts, [200] disc id, [201] clock time at
    // which the position came within 500 ms of the end (-1 none).
    uint32_t table[202] = {};
    ZrInputThread* capture = nullptr;
};
