// One decoder plug-in instance opened on one file, and everything the player
// adds on top of what the plug-in renders: sub-song choice, a CUE range,
// seeking by decoding forward, loops by samples, the fade-out envelope, the
// silence that ends self-looping songs, end padding, the plug-in's volume and
// mono widened to two channels. Output frames are interleaved doubles.
//
// Used by one thread at a time: the controller's thread while opening and
// selecting, then the decode-ahead thread (Render) and the play thread (Seek),
// which stops the decode-ahead thread before it seeks.
#pragma once

#include <cstdint>

#include "base/containers/zr_array.h"
#include "gix/abi/gix_decoder.h"
#include "midi/midi_info.h"
#include "playback/fader.h"

class IGixDecoderWrapper;
class ZrCueTrack;
class ZrDecGix;
class ZrMediaInfo;
class ZrMidiData;
class ZrMidiOutSettings;
class ZrStatusMapping;
struct ZrSeqSettings;

class ZrDecodeContext {
public:
    ZrDecodeContext();
    ~ZrDecodeContext();
    ZrDecodeContext(const ZrDecodeContext&) = delete;
    ZrDecodeContext& operator=(const ZrDecodeContext&) = delete;

    // Releases everything and returns to the state after construction.
    void Reset();

    // Opens file with the plug-in of that path (relative, as the decoder
    // manager knows it), else with the one chosen for the file's extension
    // (".cda" for CD tracks). request (or null) replaces rate, bits, fade
    // length and loop count of the request built here. The song count, 0 on
    // failure.
    uint32_t OpenByExt(IGixFile* file, IGixFolder* folder, const wchar_t* pluginPath,
                       const GixOpenRequest* request);
    // Files the song names that an older plug-in was given to read (kept
    // extracted while the context lives).
    int GetCompanionCount() const { return companions.count; }
    IGixFile* GetCompanion(int index) const {
        return static_cast<IGixFile*>(companions.Get(index));
    }
    // The track loader's entry: MIDI files through the decoder plug-in that
    // port A of the template names, and the second try for ".dsf" files.
    uint32_t OpenFile(IGixFile* file, IGixFolder* folder, const ZrSeqSettings* seq,
                      const ZrMidiOutSettings* ports, const GixOpenRequest* request);
    // The song number selected, 0 on failure.
    uint32_t SelectSong(uint32_t number, ZrMediaInfo* info);
    // A track of a CUE sheet; null clears the range.
    void SetRange(const ZrCueTrack* track);
    // Range in 100-ns units (an end of -1 or not after the start: to the end
    // of the file).
    void SetRangeTimes(int64_t start, int64_t end);
    // The loop of the song's "loopstart" / "looplength" tags (length -1: to the end).
    void SetLoopFrames(int64_t start, int64_t length);
    // Times in 100-ns units or -1; returns the play length in ms.
    int32_t SetTiming(int64_t length, int64_t loop, int64_t fade, int32_t loopCount);
    // Bits per second of a ranged song, -1 when unknown, 0 without a range.
    int64_t GetAverageBitRate();
    // Target frames relative to the range start; the position reached, relative too.
    int64_t SeekRaw(int64_t target, bool force);
    // As SeekRaw, with the target folded into a loop by samples.
    int64_t Seek(int64_t target, bool force);
    void Rewind(bool force);
    // Frames delivered (fewer than asked: the song ended); *silence receives
    // the trailing frames that the caller should drop (0 none).
    uint32_t Render(double* destination, uint32_t frames, uint32_t* silence);
    // End padding in ms: silence appended up to that position.
    void SetEndPadding(int32_t ms);

    // The frame that Render delivers next, in file frames (-1 not positioned).
    int64_t GetPosition() const { return position; }
    int64_t GetRangeStartFrames() const { return rangeStartFrames; }
    bool HasRangeEnd() const { return rangeSet && rangeEnd != UINT64_MAX; }
    uint64_t GetRangeStart() const { return rangeStart; }
    uint64_t GetRangeEnd() const { return rangeEnd; }
    uint64_t GetPlayEnd() const { return playEnd; }
    const GixSoundInfo& GetSoundInfo() const { return selected; }
    const GixSoundInfo& GetOutputInfo() const { return output; }
    uint32_t GetOutputFrameSize() const { return outFrameSize; }
    ZrStatusMapping* GetStatusMapping() const { return mapping; }
    ZrDecGix* GetRecord() const { return record; }
    ZrMidiData* GetMidiData() const { return midiData; }
    const ZrMidiInfo& GetMidiInfo() const { return midiInfo; }
    int32_t GetFileType() const { return fileType; }
    uint32_t GetSongCount() const { return songCount; }
    uint32_t GetCurrentSong() const { return currentSong; }
    int64_t GetLoopLengthFrames() const { return loopLength; }
    bool HasLoop() const { return hasLoop != 0; }
    bool IsDead() const { return dead != 0; }
    bool IsPcm() const { return pcm != 0; }
    void SetLoopForever(bool on) { loopForever = on ? 1 : 0; }
    ZrFader& GetFader() { return fader; }

private:
    uint32_t Open(ZrDecGix* plugin, IGixFile* file, IGixFolder* folder,
                  const GixOpenRequest* request);
    uint32_t OpenDsfFallback(ZrDecGix* failed, IGixFile* file, IGixFolder* folder,
                             const GixOpenRequest* request);
    uint32_t OpenMidi(IGixFile* file, IGixFolder* folder, const ZrSeqSettings* seq,
                      const ZrMidiOutSettings* ports, const GixOpenRequest* request);
    void GatherCompanions(IGixFile* song, IGixFolder* songFolder);
    void ResetFields();
    void ReleaseAll();
    IGixDecoder* Instance();
    // Renders and converts up to frames source frames into destination
    // (output format); frames beyond want go to the leftover buffer. The frames
    // of the request filled, or -1 when the plug-in gave more than asked.
    int64_t RenderRaw(double* destination, uint32_t want);
    uint32_t TakeLeftover(double* destination, uint32_t frames);
    void ConvertRaw(double* destination, const void* source, uint32_t frames);
    // One stretch up to the loop end; *wrapped when the loop went back.
    uint32_t RenderPart(double* destination, uint32_t frames, uint32_t* silence, bool* wrapped);
    uint32_t DetectSilence(const double* block, uint32_t frames);
    void ResetSilence();
    int64_t LoopFramesOrToEnd() const;

    IGixDecoderWrapper* wrapper;
    IGixFile* file;
    IGixFolder* folder;
    ZrMidiData* midiData;
    ZrMidiInfo midiInfo;
    ZrFader fader;
    uint32_t outFrameSize;
    uint32_t srcFrameSize;
    int64_t position;
    int64_t fadeStart;
    int64_t rangeStartFrames;
    uint64_t rangeStart;
    uint64_t rangeEnd;
    int64_t endPadding;
    int32_t endPaddingMs;
    uint64_t playEnd;
    ZrArray companions;
    double* leftover;
    int32_t leftoverCount;
    uint8_t* raw;
    uint32_t rawCapacity;
    bool widen;
    uint32_t silenceMs;
    uint32_t silenceLength;
    uint32_t quietCount;
    uint32_t equalCount;
    double threshold;
    double previous[2];
    uint32_t loopsDone;
    uint32_t loopsToDo;
    int64_t loopStart;
    int64_t loopLength;
    uint8_t hasLoop;
    uint8_t outroExceeded;
    uint8_t rangeSet;
    uint8_t loopForever;
    uint8_t lengthUnknown;
    uint8_t endOfStream;
    uint8_t positioned;
    uint8_t dead;
    ZrStatusMapping* mapping;
    ZrDecGix* record;
    GixSoundInfo selected;
    GixSoundInfo output;
    int32_t fileType;
    uint32_t currentSong;
    uint32_t songCount;
    uint8_t pcm;
};
