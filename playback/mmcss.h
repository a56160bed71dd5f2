// The binding of the multimedia class scheduler (avrt.dll) and the play
// thread's registration with it. The library is bound at run time, from the
// system folder only, so the program runs without it; then nothing is
// registered.
#pragma once
#include <windows.h>

#include <cstdint>

// Called once the plug-ins are loaded at start-up; nothing when already bound.
// Binds all three scheduler functions or none. Main thread only.
void ZrLoadAvrt();
// At shut-down, when no play thread is registered any more.
void ZrFreeAvrt();
// True while the library is bound.
bool ZrIsMmcssAvailable();

// Task indexes of the scheduler registration.
enum ZrMmcssTask : int32_t {
    ZrMmcssTaskNone = -1,
    ZrMmcssTaskAudio = 0,
    ZrMmcssTaskPlayback = 1,
    ZrMmcssTaskProAudio = 2,
};

// One thread's registration. Owned by the play thread, which registers and
// reverts it on itself only.
class ZrMmcssRegistration {
public:
    ZrMmcssRegistration() = default;
    ~ZrMmcssRegistration() { Revert(); }
    ZrMmcssRegistration(const ZrMmcssRegistration&) = delete;
    ZrMmcssRegistration& operator=(const ZrMmcssRegistration&) = delete;

    // task: -1, 0, 1 or 2, anything else -1; priority: 0..3 (low, normal,
    // high, critical), anything else 1.
    void Init(int32_t task, int32_t priority);
    // Registers the calling thread with the task and priority, reverting a
    // held registration first. Nothing without the library or without a task.
    void Register();
    // Ends a held registration.
    void Revert();

    bool IsRegistered() const { return handle != nullptr; }
    int32_t Task() const { return task; }
    int32_t Priority() const { return priority; }

private:
    HANDLE handle = nullptr;
    int32_t task = ZrMmcssTaskNone;
    int32_t priority = 1;
};
