// The process-wide slot of a run-time library binding: a library from the
// program's folder, loaded once and thread-safely, shared by every user.
#pragma once

#include <atomic>
#include <mutex>

// Binding is a class whose Load loads its library (ZrLoadProgramLibrary) and
// binds its functions, true when usable, and whose Unload frees whatever Load
// left. Any thread may call Ensure and Get. The first Ensure makes and loads
// the binding; when that fails, no later call tries again in this run. A slot
// is constant-initialised, so one at namespace scope is usable before any
// other initialisation of the program has run.
template <class Binding>
class ZrLibraryOnce {
public:
    constexpr ZrLibraryOnce() = default;
    ZrLibraryOnce(const ZrLibraryOnce&) = delete;
    ZrLibraryOnce& operator=(const ZrLibraryOnce&) = delete;

    // The loaded binding, or null. Takes no lock: the forwarders read it on
    // every call.
    Binding* Get() const { return bound.load(std::memory_order_acquire); }

    // True when the binding is loaded; only the first call tries to load it.
    bool Ensure() {
        if (Get())
            return true;
        std::lock_guard<std::mutex> guard(lock);
        if (bound.load(std::memory_order_relaxed))
            return true;
        if (tried)
            return false;
        tried = true;
        Binding* binding = new Binding();
        if (!binding->Load()) {
            binding->Unload();
            delete binding;
            return false;
        }
        bound.store(binding, std::memory_order_release);
        return true;
    }

    // Shut-down: unloads and destroys the binding. No user may call through it
    // any more, and a library loaded before is not tried again.
    void Release() {
        std::lock_guard<std::mutex> guard(lock);
        Binding* binding = bound.exchange(nullptr, std::memory_order_acq_rel);
        if (binding) {
            binding->Unload();
            delete binding;
        }
    }

    // A new run in the same process, after Release: the next Ensure tries
    // the library again. The program has one run per process and never
    // calls it; a process that makes the main window again (its tests) does,
    // through a test-only hook of each binding.
    void Rearm() {
        std::lock_guard<std::mutex> guard(lock);
        if (!bound.load(std::memory_order_relaxed))
            tried = false;
    }

private:
    std::atomic<Binding*> bound{nullptr};  // written under lock
    std::mutex lock;
    bool tried = false;  // under lock
};
