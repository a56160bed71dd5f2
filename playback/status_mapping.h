// The small shared block in which a decoder plug-in lets the player mirror
// its play position and state: 16 bytes in a named file mapping that the
// plug-in creates and the decode context opens. Shared by reference count
// between the decode context and the status blocks that mirror into it.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

class ZrStatusMapping {
public:
    // The block's layout, as the plug-in lays it out.
    static constexpr uint32_t BlockSize = 16;
    enum Field {
        SizeField = 0,
        AttachedField = 1,
        PositionField = 2,
        StateField = 3
    };

    // Opens the plug-in's block of that name and marks it attached; null when
    // there is none or its size field is not 16 (such a block is never used).
    // The caller holds the one reference.
    static ZrStatusMapping* Open(const wchar_t* name);

    ZrStatusMapping(const ZrStatusMapping&) = delete;
    ZrStatusMapping& operator=(const ZrStatusMapping&) = delete;

    void AddRef();
    // The holder that drops the last reference unmaps the view, closes the
    // handle and frees the holder.
    void Release();

    void WritePosition(uint32_t ms);
    // Shows the status block's state (0..4) as the plug-in knows it: 0
    // stopped or failed, 1 playing (seeking too), 2 paused.
    void WriteState(int32_t state);

private:
    ZrStatusMapping(HANDLE handle, volatile uint32_t* view);
    ~ZrStatusMapping();

    HANDLE handle;
    std::atomic<int32_t> references{1};
    volatile uint32_t* view;  // written by this process, read by the plug-in
};
