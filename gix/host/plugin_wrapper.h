// What callers hold instead of a plug-in's instance: a wrapper belongs to one
// plug-in record, keeps the record's library loaded while an in-process
// instance lives, and carries the notice that settings changed to the
// instance (the holder swaps the pending word from 1 to 0 before its next
// call and, when it was set, calls the instance's UpdateConfig first).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

class ZrGix;

// A wrapper registers itself with its record while it lives and the record
// counts and walks its live wrappers: the pair refer to each other by design,
// the wrapper never owning the record.
class IZrGixWrapper {
public:
    // Sets the update-pending word; 0.
    virtual uint32_t RequestConfigUpdate();
    uint32_t AddRef();
    uint32_t Release();
    // Adds a reference only while one is held: a wrapper whose last
    // reference went stays in its record's list until its destructor has
    // finished, and must not come back to life. True when one was added.
    bool TryAddRef();

    bool IsViaRunner() const { return viaRunner != 0; }
    ZrGix* GetRecord() const { return record; }
    // True once when an update was requested since the last call.
    bool TakeConfigUpdate();

protected:
    // An in-process wrapper counts as a live instance of record at once.
    IZrGixWrapper(ZrGix* record, bool viaRunner);
    virtual ~IZrGixWrapper();
    IZrGixWrapper(const IZrGixWrapper&) = delete;
    IZrGixWrapper& operator=(const IZrGixWrapper&) = delete;

    std::atomic<LONG> refCount{1};
    uint8_t viaRunner;
    ZrGix* record;  // not counted: the record outlives its wrappers
    std::atomic<bool> updatePending{false};
};
