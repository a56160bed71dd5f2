// What a play thread and its decode-ahead thread need of the player that
// owns them: its songs as one stream of frames, its status block, its
// cross-fade link and the controller's end-wait flag. The decoder player
// implements it; the threads know only this, so calls go one way: the
// player drives its play thread, the threads call back through here.
#pragma once

#include <cstdint>

class ZrDecodeContext;
class ZrPlayStatus;

class ZrPlaySource {
public:
    virtual ZrPlayStatus* Status() = 0;
    virtual ZrDecodeContext* MainContext() const = 0;
    // The frame reached, after seeking the song to frame (loop folding,
    // resets).
    virtual int64_t SeekFrames(int64_t frame, bool force) = 0;
    virtual uint32_t RenderMixed(double* destination, uint32_t frames, uint32_t* silence) = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsAnyContextDead() const = 0;
    // The previous song's player in a cross-fade: whether it runs its
    // fade-out, whether it is still set, when its fade starts to be heard.
    virtual bool IsLinkedPlayerReady() = 0;
    virtual bool HasLinkedPlayer() = 0;
    virtual uint32_t LinkedFadeHeardAt() = 0;
    // Set while the controller may still queue a next song at the end.
    virtual bool IsEndWaitSet() const = 0;

protected:
    ~ZrPlaySource() = default;
};
