// The scheduler binding: the real avrt.dll of the system (Wine's is a stub
// that answers with a fixed handle), its absence (the test runs a second time
// with the library switched off), and the registration's calls through a
// recorder bound in its place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "playback/mmcss.h"

// The test seam beside the binding: binds the three functions without a library.
void ZrBindAvrtFunctions(HANDLE(WINAPI* set)(const wchar_t*, DWORD*), BOOL(WINAPI* revert)(HANDLE),
                         BOOL(WINAPI* priority)(HANDLE, int));

namespace {

// Only a value that begins with '1' counts: an unset variable, an empty one or "0" means the
// library is expected to load.
bool AvrtSwitchedOff() {
    const char* value = std::getenv("ORVAN_EXPECT_NO_AVRT");
    return value && *value == '1';
}

// The bound functions are static and get no context argument, so they reach the recorder through
// current; one recorder may live at a time. Registrations must end before it does, or the revert
// from their destructor goes unrecorded, which is why the tests put them in inner scopes.
struct AvrtRecorder {
    AvrtRecorder() {
        current = this;
        ZrBindAvrtFunctions(Set, Revert, Priority);
    }
    ~AvrtRecorder() {
        // The functions are unbound before current is cleared, so that no call can arrive with a
        // null recorder.
        ZrFreeAvrt();
        current = nullptr;
    }
    std::vector<std::wstring> calls;
    bool refuse = false;
    // Handles start above zero because null means refused, and each grant takes the next number,
    // so a logged priority or revert shows which registration it belongs to.
    int nextHandle = 0x100;

    static HANDLE WINAPI Set(const wchar_t* task, DWORD* index) {
        // The call is logged before the refusal, so a refused attempt still shows. A missing index
        // pointer changes the text and so fails the comparison with the expected list.
        current->calls.push_back(L"set " + std::wstring(task) + (index ? L"" : L" without index"));
        if (current->refuse)
            return nullptr;
        return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(current->nextHandle++));
    }
    static BOOL WINAPI Revert(HANDLE handle) {
        current->calls.push_back(L"revert " + std::to_wstring(reinterpret_cast<INT_PTR>(handle)));
        return TRUE;
    }
    static BOOL WINAPI Priority(HANDLE handle, int priority) {
        current->calls.push_back(L"priority " + std::to_wstring(reinterpret_cast<INT_PTR>(handle)) +
                                 L" " + std::to_wstring(priority));
        return TRUE;
    }
    static inline AvrtRecorder* current;
};

}  // namespace

TEST(MmcssBinding, BindsTheSystemLibraryOrFallsBack) {
    ZrLoadAvrt();
    if (AvrtSwitchedOff()) {
        EXPECT_FALSE(ZrIsMmcssAvailable());
        ZrMmcssRegistration registration;
        // The task and the priority are valid ones, which leaves the absent library as the reason
        // for the failure.
        registration.Init(ZrMmcssTaskProAudio, 3);
        registration.Register();
        EXPECT_FALSE(registration.IsRegistered());
        registration.Revert();
    } else {
        ASSERT_TRUE(ZrIsMmcssAvailable());
        ZrLoadAvrt();  // already bound: nothing
        ZrMmcssRegistration registration;
        registration.Init(ZrMmcssTaskAudio, 2);
        registration.Register();
        EXPECT_TRUE(registration.IsRegistered());
        registration.Register();
        EXPECT_TRUE(registration.IsRegistered());
        registration.Revert();
        EXPECT_FALSE(registration.IsRegistered());
    }
    ZrFreeAvrt();
    EXPECT_FALSE(ZrIsMmcssAvailable());
    // A second free with nothing bound must do no harm.
    ZrFreeAvrt();
}

// Task and priority are checked apart from each other: tasks -1 to 2 are kept and others become
// -1, priorities 0 to 3 are kept and others become 1. So {1, 7} keeps task 1 but gets priority 1.
TEST(MmcssRegistration, InitKeepsOnlyKnownTasksAndPriorities) {
    struct Case {
        int32_t task, priority, taskKept, priorityKept;
    } cases[] = {
        {3, 2, -1, 2}, {1, 7, 1, 1}, {-1, 0, -1, 0}, {2, 3, 2, 3}, {-2, -1, -1, 1}, {0, 4, 0, 1},
    };
    for (const Case& c : cases) {
        ZrMmcssRegistration registration;
        registration.Init(c.task, c.priority);
        EXPECT_EQ(registration.Task(), c.taskKept) << c.task;
        EXPECT_EQ(registration.Priority(), c.priorityKept) << c.priority;
    }
    ZrMmcssRegistration fresh;
    EXPECT_EQ(fresh.Task(), -1);
    EXPECT_EQ(fresh.Priority(), 1);
}

// Priorities 0 to 3 reach the library one lower, as -1 to 2.
TEST(MmcssRegistration, RegistersTaskAndPriorityRevertingFirst) {
    AvrtRecorder avrt;
    struct Case {
        int32_t task, priority;
        std::wstring name;
        int avrtPriority;
    } cases[] = {
        {0, 0, L"Audio", -1},
        {1, 1, L"Playback", 0},
        {2, 2, L"Pro Audio", 1},
        {2, 3, L"Pro Audio", 2},
    };
    for (const Case& c : cases) {
        avrt.calls.clear();
        // Clearing the calls does not reset the counter: the first case uses handles 256 and 257,
        // the second starts at 258.
        int handle = avrt.nextHandle;
        {
            ZrMmcssRegistration registration;
            registration.Init(c.task, c.priority);
            registration.Register();
            // Registering while registered gives the old handle back before asking for a new one.
            registration.Register();
        }
        std::vector<std::wstring> expected = {
            L"set " + c.name,
            L"priority " + std::to_wstring(handle) + L" " + std::to_wstring(c.avrtPriority),
            L"revert " + std::to_wstring(handle),
            L"set " + c.name,
            L"priority " + std::to_wstring(handle + 1) + L" " + std::to_wstring(c.avrtPriority),
            L"revert " + std::to_wstring(handle + 1),  // by the destructor
        };
        EXPECT_EQ(avrt.calls, expected) << c.task;
    }
}

TEST(MmcssRegistration, NoTaskOrRefusedRegistrationHoldsNothing) {
    AvrtRecorder avrt;
    {
        ZrMmcssRegistration registration;
        registration.Init(ZrMmcssTaskPlayback, 1);
        registration.Register();
        registration.Init(ZrMmcssTaskNone, 1);
        registration.Register();  // reverts the held one, then stops
        EXPECT_FALSE(registration.IsRegistered());
    }
    // The first handle, 0x100, is logged as 256, and priority 1 as 0. The destructor adds no
    // second revert.
    EXPECT_EQ(avrt.calls,
              (std::vector<std::wstring>{L"set Playback", L"priority 256 0", L"revert 256"}));

    avrt.calls.clear();
    avrt.refuse = true;
    {
        ZrMmcssRegistration registration;
        registration.Init(ZrMmcssTaskAudio, 1);
        registration.Register();
        EXPECT_FALSE(registration.IsRegistered());
    }
    // After a refusal there is no priority call on the null handle and no revert from the
    // destructor.
    EXPECT_EQ(avrt.calls, (std::vector<std::wstring>{L"set Audio"}));
}
