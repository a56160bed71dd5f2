/*
 * Binds three functions of avrt.dll at run time and uses them to register a play thread with a
 * scheduler task. ZrLoadAvrt fills the shared pointers, a ZrMmcssRegistration then calls through
 * them, and ZrFreeAvrt clears them and drops the library. SetCharacteristics stands for the whole
 * set: while it is null, Register does nothing.
 */
#include "playback/mmcss.h"

#include "base/files/program_library.h"

typedef HANDLE(WINAPI* SetCharacteristicsProc)(const wchar_t* task, DWORD* taskIndex);
typedef BOOL(WINAPI* RevertCharacteristicsProc)(HANDLE handle);
typedef BOOL(WINAPI* SetPriorityProc)(HANDLE handle, int priority);

namespace {

// Written on the main thread at start-up and shut-down only, while no play
// thread runs; read by play threads in between.
HMODULE Avrt;
SetCharacteristicsProc SetCharacteristics;
RevertCharacteristicsProc RevertCharacteristics;
SetPriorityProc SetPriority;

const wchar_t* const TaskNames[] = {L"Audio", L"Playback", L"Pro Audio"};

}  // namespace

// Binds the three functions as given, without a library: the test seam
// (declared in the tests only). All null unbinds.
void ZrBindAvrtFunctions(SetCharacteristicsProc set, RevertCharacteristicsProc revert,
                         SetPriorityProc priority) {
    SetCharacteristics = set;
    RevertCharacteristics = revert;
    SetPriority = priority;
}

void ZrLoadAvrt() {
    if (SetCharacteristics)
        return;
    HMODULE library = ZrLoadSystemLibrary(L"avrt.dll");
    if (!library)
        return;
    auto set = reinterpret_cast<SetCharacteristicsProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "AvSetMmThreadCharacteristicsW")));
    auto revert = reinterpret_cast<RevertCharacteristicsProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "AvRevertMmThreadCharacteristics")));
    auto priority = reinterpret_cast<SetPriorityProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "AvSetMmThreadPriority")));
    // All or none: Register tests just SetCharacteristics and then calls SetPriority unchecked, so
    // a partial set must not be kept.
    if (!set || !revert || !priority) {
        FreeLibrary(library);
        return;
    }
    Avrt = library;
    ZrBindAvrtFunctions(set, revert, priority);
}

void ZrFreeAvrt() {
    // The pointers go first, so none is left pointing into the unloaded library.
    ZrBindAvrtFunctions(nullptr, nullptr, nullptr);
    if (Avrt) {
        FreeLibrary(Avrt);
        Avrt = nullptr;
    }
}

bool ZrIsMmcssAvailable() {
    return SetCharacteristics != nullptr;
}

void ZrMmcssRegistration::Init(int32_t task, int32_t priority) {
    this->task = task >= -1 && task <= 2 ? task : ZrMmcssTaskNone;
    // The unsigned cast folds both range checks into one: -1 becomes a huge value and falls back
    // to 1.
    this->priority = static_cast<uint32_t>(priority) < 4 ? priority : 1;
}

void ZrMmcssRegistration::Register() {
    if (!SetCharacteristics)
        return;
    // A held registration ends even when the new task is -1, so Init with -1 followed by Register
    // leaves the thread unregistered.
    Revert();
    if (task < 0 || task > 2)
        return;
    DWORD taskIndex = 0;
    handle = SetCharacteristics(TaskNames[task], &taskIndex);
    if (handle) {
        // Priority indexes 0..3 are AVRT_PRIORITY_LOW (-1) .. CRITICAL (2).
        SetPriority(handle, priority - 1);
    }
}

void ZrMmcssRegistration::Revert() {
    if (!handle)
        return;
    if (RevertCharacteristics)
        RevertCharacteristics(handle);
    // Cleared even with the functions unbound, so a second Revert, such as the destructor's, does
    // nothing.
    handle = nullptr;
}
