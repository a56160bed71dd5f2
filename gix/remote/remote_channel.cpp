/*
 * Carries commands between two processes through a named shared mapping, three named events and a
 * pair of sequence words. The requesting side writes a command, raises its word and spins, then
 * sleeps until the serving side's word shows the same number; the serving side runs commands one
 * after another on its own thread. Each side marks its word when it sleeps, so events are set only
 * for a sleeping peer. OpenChannel builds or checks the shared objects, SignalExit ends the talk,
 * and Close waits for the peer before it frees anything the peer's thread may still use.
 */
#include "gix/remote/remote_channel.h"

#include <mmsystem.h>
#include <objbase.h>
#include <process.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "base/threads/message_pump.h"
#include "base/threads/zr_random.h"
#include "gix/remote/not_answering_box.h"
#include "gix/remote/remote_pool.h"

namespace {

// {E8F06621-252E-441F-A266-E76984AB8679} in its in-memory layout.
constexpr uint8_t ChannelMagic[16] = {0x21, 0x66, 0xF0, 0xE8, 0x2E, 0x25, 0x1F, 0x44,
                                      0xA2, 0x66, 0xE7, 0x69, 0x84, 0xAB, 0x86, 0x79};
// The rights on the peer process that a channel uses: waiting for its end,
// handing it the serving thread's handle, its program's name; the player
// may also end a runner that does not answer.
constexpr DWORD PeerProcessAccess =
    SYNCHRONIZE | PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION;
constexpr DWORD WakeMask = 0x1CFF;
// How long the requesting side waits for a peer's serving thread when it
// closes; a broken peer must not hold the player forever.
constexpr DWORD CloseWaitMs = 5000;

// Counts nested ZrRemoteInit calls; only the first and the last matching calls do any work.
int startCount = 0;
bool nativeAmd64 = false;
// Set in the runner process: channels opened afterwards ask for no right to end the peer, and no
// question box is shown.
bool inRunner = false;

DWORD HookValue(const wchar_t* name, DWORD fallback) {
    wchar_t text[32];
    const DWORD length = GetEnvironmentVariableW(name, text, 32);
    // A length of 32 or more means the text did not fit and was not delivered.
    if (length == 0 || length >= 32)
        return fallback;
    const long long value = ZrStrToInt64(text, -1);
    // Zero, negative and very large numbers fall back as well, so a hook can set neither a zero
    // nor an endless timeout.
    return value > 0 && value < 0x7FFFFFFF ? static_cast<DWORD>(value) : fallback;
}

bool MakeName(wchar_t* out, int bytes, const wchar_t* name, const wchar_t* suffix) {
    return ZrSPrintf(out, bytes, L"%s%s", name, suffix) > 0;
}

// A handle that the serving process says it duplicated into this process:
// accepted only when it is a thread of that process, so a broken peer cannot
// make this side wait on or close one of its own handles.
HANDLE PeerThreadHandle(uint64_t value, DWORD servingId) {
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    // In a 32-bit process the cast drops the upper half: 0x100000004 would become handle 4.
    // Comparing back with the full value refuses such a number.
    if (!handle || static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)) != value)
        return nullptr;
    typedef DWORD(WINAPI * ProcessOfThread)(HANDLE);
    // Looked up once at run time. Without the function no peer handle can be checked, so each one
    // is refused.
    static ProcessOfThread processOfThread =
        reinterpret_cast<ProcessOfThread>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcessIdOfThread")));
    if (!processOfThread || processOfThread(handle) != servingId)
        return nullptr;
    return handle;
}

// The words both processes write: every access is atomic, and a store
// followed by a load of the other side's word is ordered (sequentially
// consistent), so of two sides that each store then look, at least one sees
// the other's store. That is what keeps a wake-up from being lost.
uint32_t LoadWord(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word).load(std::memory_order_seq_cst);
}

void StoreWord(uint32_t& word, uint32_t value) {
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_seq_cst);
}

// Whether this process may run on more than one processor: on one, the
// other side cannot run while this one spins, so the spin would only delay it.
bool SpinningCanPay() {
    static const bool pays = [] {
        DWORD_PTR process = 0;
        DWORD_PTR system = 0;
        if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
            return false;
        // Clearing the lowest set bit leaves something only when two or more processors are
        // allowed: 0100 becomes 0, 0101 becomes 0100. The result is kept, so a later change of
        // affinity is not noticed.
        return (process & (process - 1)) != 0;
    }();
    return pays;
}

// Calls done until it answers true or about microseconds have passed;
// its last answer.
template <class Done>
bool SpinUntil(Done done, int microseconds) {
    // One look replaces the whole spin here; the caller then goes to sleep as after a spin that
    // ran out.
    if (!SpinningCanPay())
        return done();
    static const int64_t ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart > 0 ? frequency.QuadPart : int64_t{1000000};
    }();
    // With 10000000 ticks a second, 50 microseconds are 500 ticks.
    const int64_t limit = ticksPerSecond * microseconds / 1000000;
    const int64_t shortLimit = ticksPerSecond * ZrRequesterSpinMicroseconds / 1000000;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    for (unsigned round = 1;; ++round) {
        if (done())
            return true;
        YieldProcessor();
        // The clock is read only on every 32nd round to keep the looks cheap. Even a limit of 0
        // therefore looks 32 times, and a spin may run slightly past its limit.
        if ((round & 31) == 0) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            const int64_t spent = now.QuadPart - start.QuadPart;
            if (spent >= limit)
                return done();
            // A long watch lets a thread waiting for this processor (the
            // peer itself, on a busy machine) run between its looks.
            if (spent >= shortLimit)
                SwitchToThread();
        }
    }
}

}  // namespace

DWORD ZrRemoteCallTimeout() {
    // Read once for the process: changing the variable after the first call has no effect.
    static const DWORD value = HookValue(L"ORVAN_TEST_CALL_TIMEOUT_MS", 5000);
    return value;
}

DWORD ZrRemoteIdleTimeout() {
    // The default is 15 minutes. ServeLoop starts this countdown when it receives the idle command
    // with a first argument of 0.
    static const DWORD value = HookValue(L"ORVAN_TEST_IDLE_TIMEOUT_MS", 900000);
    return value;
}

void ZrMakeChannelName(wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 4)
        return;
    int letters = bytes / 2;
    if (letters > ZrChannelNameLetters + 1)
        letters = ZrChannelNameLetters + 1;
    // One unit is kept for the terminator: 10 bytes are 5 units and give 4 letters. A name
    // shortened this way is refused by OpenChannel, which wants the full length.
    --letters;
    for (int i = 0; i < letters; ++i)
        buffer[i] = static_cast<wchar_t>(ZrRandomRange(65, 90));
    buffer[letters] = 0;
}

void ZrGetRunnerPath(wchar_t* buffer, int bytes, uint32_t bitness) {
    if (!buffer || bytes < 2)
        return;
    buffer[0] = 0;
    wchar_t own[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    // A length equal to the buffer's means the path was cut, and a cut path would name the wrong
    // folder.
    if (length == 0 || length >= MAX_PATH)
        return;
    wchar_t* slash = wcsrchr(own, L'\\');
    if (!slash)
        return;
    // Cuts after the last backslash, so C:\App\x64\a.exe leads to C:\App\x64\..\x86\zrrungix.exe
    // for bitness 32. On any failure the buffer stays empty, which StartRunner takes as no runner.
    slash[1] = 0;
    if (ZrSPrintf(buffer, bytes, L"%s%s", own,
                  bitness == 32 ? L"..\\x86\\zrrungix.exe" : L"..\\x64\\zrrungix.exe") < 0)
        buffer[0] = 0;
}

void ZrRemoteInit() {
    if (startCount++ > 0)
        return;
    SYSTEM_INFO info;
    // Reports the machine's own architecture even when the caller is a 32-bit process.
    GetNativeSystemInfo(&info);
    nativeAmd64 = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

void ZrRemoteDone() {
    // The first test keeps a call without a matching ZrRemoteInit from driving the count below
    // zero.
    if (startCount <= 0 || --startCount > 0)
        return;
    ZrShutdownRemotePool();
}

void ZrRemoteInRunner() {
    // Must be set before a channel is opened, because OpenChannel chooses the access rights from
    // it.
    inRunner = true;
}

bool ZrRemoteIsAmd64() {
    // Before the first ZrRemoteInit the stored answer is not filled in yet, so the system is asked
    // directly.
    if (startCount == 0) {
        SYSTEM_INFO info;
        GetNativeSystemInfo(&info);
        return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    }
    return nativeAmd64;
}

// Succeeds only when a terminator lies within both the field and the buffer. A field of 8 bytes
// holding "ABCD" has none, so the answer is false and the buffer is left empty rather than cut.
bool ZrCopyPeerText(wchar_t* buffer, int bufferBytes, const wchar_t* field, int fieldBytes) {
    if (!buffer || bufferBytes < 2)
        return false;
    buffer[0] = 0;
    const int units = fieldBytes / 2;
    const int room = bufferBytes / 2;
    for (int i = 0; i < units && i < room; ++i) {
        // The unit is fetched into ch before it is stored and tested, as the field may lie in
        // memory the peer can still write.
        const wchar_t ch = field[i];
        buffer[i] = ch;
        if (ch == 0)
            return true;
    }
    buffer[0] = 0;
    return false;
}

bool ZrIsChannelName(const wchar_t* name) {
    if (!name || wcslen(name) != ZrChannelNameLetters)
        return false;
    for (const wchar_t* at = name; *at; ++at) {
        if (*at < L'A' || *at > L'Z')
            return false;
    }
    return true;
}

bool ZrCopyPeerChannelName(wchar_t* buffer, const void* field) {
    // The name is checked in a local copy, so buffer receives either a complete valid name or an
    // empty text. It must hold ZrChannelNameLetters + 1 units.
    wchar_t name[ZrChannelNameBytes / 2];
    buffer[0] = 0;
    if (!ZrCopyPeerText(name, sizeof(name), static_cast<const wchar_t*>(field),
                        ZrChannelNameBytes) ||
        !ZrIsChannelName(name))
        return false;
    memcpy(buffer, name, sizeof(wchar_t) * (ZrChannelNameLetters + 1));
    return true;
}

// ---------------------------------------------------------------------------

ZrRemoteBase::ZrRemoteBase(uint32_t size, const GUID& channelKind, bool requestingSide)
    : dataSize(size), kind(channelKind), requesting(requestingSide ? 1 : 0) {}

ZrRemoteBase::~ZrRemoteBase() {
    Close();
}

bool ZrRemoteBase::IsAlive() const {
    // The exit event is manual-reset, so this look does not use up the signal for others that wait
    // on it.
    return header && exitEvent && WaitForSingleObject(exitEvent, 0) != WAIT_OBJECT_0;
}

void ZrRemoteBase::Abandon() {
    // A channel that never opened must not end the one that exists under the
    // name: its exit event is closed without being set.
    if (exitEvent)
        CloseHandle(exitEvent);
    exitEvent = nullptr;
    // With the header gone, Close skips the peer's thread handles and the wait for them.
    if (header)
        UnmapViewOfFile(header);
    header = nullptr;
    data = nullptr;
    Close();
}

bool ZrRemoteBase::OpenChannel(const wchar_t* name, DWORD serving, DWORD requestingProcess,
                               bool create) {
    // Drops any earlier channel of this object first. This also sets givenUp, which is cleared
    // again only after a complete opening.
    Close();
    if (!name || ZrStrLen(name) != ZrChannelNameLetters)
        return false;
    wchar_t objectName[80];
    MakeName(objectName, sizeof(objectName), name, L"_exit");
    exitEvent = CreateEventW(nullptr, TRUE, FALSE, objectName);
    // Must be read directly after the creation, before another call can replace the error code.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    // A creator needs a new name and an attaching side an existing one, so equal values are the
    // two wrong cases: creating over an existing event, or attaching to none.
    if (!exitEvent || existed == create) {
        Abandon();
        return false;
    }
    MakeName(objectName, sizeof(objectName), name, L"_cmd");
    // This event and the done event are auto-reset: each signal releases one wait. The exit event
    // is manual-reset, so it stays set for both sides.
    commandEvent = CreateEventW(nullptr, FALSE, FALSE, objectName);
    bool squatted = create && GetLastError() == ERROR_ALREADY_EXISTS;
    MakeName(objectName, sizeof(objectName), name, L"_done");
    doneEvent = CreateEventW(nullptr, FALSE, FALSE, objectName);
    squatted = squatted || (create && GetLastError() == ERROR_ALREADY_EXISTS);
    if (!commandEvent || !doneEvent || squatted) {
        Abandon();
        return false;
    }
    const DWORD access = inRunner ? PeerProcessAccess : PeerProcessAccess | PROCESS_TERMINATE;
    // Each side opens the other one: the requesting side the server, the serving side the
    // requester.
    peerProcess = OpenProcess(access, FALSE, requesting ? serving : requestingProcess);
    if (!peerProcess) {
        Abandon();
        return false;
    }
    // Computed in 64 bits so that a large data size cannot wrap; the mapping call takes the two
    // halves separately.
    const uint64_t total = sizeof(ZrRemoteChannelHeader) + static_cast<uint64_t>(dataSize);
    MakeName(objectName, sizeof(objectName), name, L"_fm");
    mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                           static_cast<DWORD>(total >> 32), static_cast<DWORD>(total), objectName);
    const bool mappingExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!mapping || mappingExisted == create) {
        Abandon();
        return false;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, static_cast<SIZE_T>(total));
    if (!view) {
        Abandon();
        return false;
    }
    header = static_cast<ZrRemoteChannelHeader*>(view);
    if (create) {
        // Both sequence words start at 0, equal to each side's own sequence, so a new channel has
        // no command pending.
        memset(view, 0, static_cast<size_t>(total));
        header->headerSize = sizeof(ZrRemoteChannelHeader);
        memcpy(header->magic, ChannelMagic, sizeof(ChannelMagic));
        header->dataSize = dataSize;
        header->kind = kind;
        header->servingProcessId = serving;
        header->requestingProcessId = requestingProcess;
        ZrStrCpy(header->name, name, sizeof(header->name));
    } else {
        // An attaching side trusts nothing the creator wrote until it matches.
        ZrRemoteChannelHeader copy;
        // The checks run on a private copy, which the other process cannot change between one
        // comparison and the next.
        memcpy(&copy, header, sizeof(copy));
        // Ends the name by force, since the creator may have written one without a terminator.
        copy.name[63] = 0;
        const bool matches = copy.headerSize == sizeof(ZrRemoteChannelHeader) &&
                             memcmp(copy.magic, ChannelMagic, sizeof(ChannelMagic)) == 0 &&
                             copy.dataSize == dataSize && memcmp(&copy.kind, &kind, 16) == 0 &&
                             copy.servingProcessId == serving &&
                             copy.requestingProcessId == requestingProcess &&
                             ZrStrCmp(copy.name, name) == 0;
        if (!matches) {
            Abandon();
            return false;
        }
    }
    data = reinterpret_cast<unsigned char*>(header) + sizeof(ZrRemoteChannelHeader);
    sequence = 0;
    // Close set this on entry; left true, it would make Call fail and the serving loop refuse
    // commands.
    givenUp = false;
    servingId = serving;
    requestingId = requestingProcess;
    ZrStrCpy(channelName, name, sizeof(channelName));
    return true;
}

// The order matters: the exit event is set first so that the peer starts to end, then its thread
// is waited for, and only then are mapping and process handle freed. Members are cleared as they
// go, so a repeated call finds nothing left to do.
void ZrRemoteBase::Close() {
    givenUp = true;
    if (exitEvent) {
        SetEvent(exitEvent);
        CloseHandle(exitEvent);
        exitEvent = nullptr;
    }
    if (doneEvent) {
        CloseHandle(doneEvent);
        doneEvent = nullptr;
    }
    if (commandEvent) {
        CloseHandle(commandEvent);
        commandEvent = nullptr;
    }
    // Only the requesting side does this: the values in the header are handles the server
    // duplicated into this process, and they mean nothing in the server's own.
    if (header && requesting) {
        const uint64_t threadValue = header->servingThread;
        const uint64_t endValue = header->servingEnd;
        // Taken out of the header, so that no later reader uses handle values that are closed
        // below.
        header->servingThread = 0;
        header->servingEnd = 0;
        HANDLE thread = PeerThreadHandle(threadValue, servingId);
        // Equal values are one handle, which must not be closed twice.
        HANDLE end = endValue == threadValue ? nullptr : PeerThreadHandle(endValue, servingId);
        HANDLE waits[3];
        DWORD count = 0;
        if (end)
            waits[count++] = end;
        if (thread)
            waits[count++] = thread;
        // The peer's process joins the wait so that its death ends it early. It is added only
        // beside a thread handle; without one there is nothing to wait for here.
        if (count && peerProcess)
            waits[count++] = peerProcess;
        if (count)
            WaitForMultipleObjects(count, waits, FALSE, CloseWaitMs);
        if (end)
            CloseHandle(end);
        if (thread)
            CloseHandle(thread);
    }
    // runnerBits has two meanings: the bitness of a started runner on the requesting side, the
    // serving thread's id on the other. The test of requesting must therefore stay in front.
    if (requesting && runnerBits && peerProcess) {
        // A runner this side started, told to exit, ends with its channel: one
        // that does not end in time (a plug-in that hangs at its end) is
        // ended, so that none outlives the player's use of it.
        if (WaitForSingleObject(peerProcess, CloseWaitMs) != WAIT_OBJECT_0) {
            TerminateProcess(peerProcess, 1);
            WaitForSingleObject(peerProcess, CloseWaitMs);
        }
    }
    if (header) {
        UnmapViewOfFile(header);
        header = nullptr;
        data = nullptr;
    }
    if (mapping) {
        CloseHandle(mapping);
        mapping = nullptr;
    }
    if (peerProcess) {
        CloseHandle(peerProcess);
        peerProcess = nullptr;
    }
}

bool ZrRemoteBase::StartRunner(const wchar_t* kindWord, uint32_t bitness) {
    if (peerProcess) {
        // runnerBits must still be set during Close, which ends the old runner by it; it is
        // cleared only afterwards.
        Close();
        runnerBits = 0;
    }
    if (bitness == 64 && !ZrRemoteIsAmd64())
        return false;
    wchar_t name[ZrChannelNameLetters + 1];
    for (int i = 0; i < ZrChannelNameLetters; ++i)
        name[i] = static_cast<wchar_t>(ZrRandomRange(65, 90));
    name[ZrChannelNameLetters] = 0;
    wchar_t path[MAX_PATH];
    ZrGetRunnerPath(path, sizeof(path), bitness);
    if (!path[0])
        return false;
    wchar_t commandLine[MAX_PATH + 200];
    // The runner receives the channel name, the kind word and this process's id, which it needs to
    // attach as the serving side.
    if (ZrSPrintf(commandLine, sizeof(commandLine), L"\"%s\" \"%s\" %s %lu", path, name, kindWord,
                  static_cast<unsigned long>(GetCurrentProcessId())) < 0)
        return false;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // Started suspended, so the channel is complete under its name before the runner's first
    // instruction looks for it.
    if (!CreateProcessW(path, commandLine, nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process))
        return false;
    const bool opened = OpenChannel(name, process.dwProcessId, GetCurrentProcessId(), true);
    // Resumed even when the channel failed: a suspended process could never reach its end, which
    // the next wait needs.
    ResumeThread(process.hThread);
    if (!opened)
        WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!opened)
        return false;
    // Set only for a channel that opened; from here on Close is responsible for ending this
    // runner.
    runnerBits = bitness;
    return true;
}

void ZrRemoteBase::SignalExit() {
    // Handles and mapping stay open, as another thread may still be waiting on them. Close or the
    // destructor frees them later.
    givenUp = true;
    if (exitEvent)
        SetEvent(exitEvent);
}

LONG ZrRemoteBase::Release() {
    const LONG count = --refCount;
    if (count == 0)
        delete this;
    // The local copy is returned because the object may be gone by now.
    return count;
}

void ZrRemoteBase::SetServingThreadPriority(int priority) {
    if (!header)
        return;
    // The value comes from shared memory and is checked again at each use.
    HANDLE thread = PeerThreadHandle(header->servingThread, servingId);
    if (thread)
        SetThreadPriority(thread, priority);
}

void ZrRemoteBase::GetPeerModuleName(wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 2)
        return;
    buffer[0] = 0;
    if (!peerProcess)
        return;
    // The length is in units, while bytes counts bytes.
    DWORD length = static_cast<DWORD>(bytes / 2);
    if (!QueryFullProcessImageNameW(peerProcess, 0, buffer, &length))
        buffer[0] = 0;
    buffer[bytes / 2 - 1] = 0;
}

// ---------------------------------------------------------------------------

ZrRemoteClientBase::ZrRemoteClientBase(uint32_t size, const GUID& channelKind)
    : ZrRemoteBase(size, channelKind, true) {}

bool ZrRemoteClientBase::ReturnToPool() {
    // True tells Release to delete the object, so the base class keeps nothing. An override that
    // answers false keeps the object alive after its last reference.
    return true;
}

uint64_t ZrRemoteClientBase::Answer() const {
    // The answer comes back in the field that carried Call's third argument, so it must be read
    // before the next Call overwrites it.
    return header ? header->argument3 : 0;
}

bool ZrRemoteClientBase::IsAnswered() const {
    return (LoadWord(header->reserved2) & ~ZrChannelSleeping) == sequence;
}

// Sends one command and waits for its answer. The header has room for a single command and nothing
// here locks it, so calls on one channel must not overlap. After a failure givenUp stays set and
// later calls return false at once.
bool ZrRemoteClientBase::Call(int32_t command, uint64_t argument1, uint64_t argument2,
                              uint64_t argument3, int spinMicroseconds) {
    if (!header || !exitEvent || givenUp)
        return false;
    header->command = command;
    header->argument1 = argument1;
    header->argument2 = argument2;
    header->argument3 = argument3;
    // Steps of 2 leave the lowest bit out of the count. From 4 the next command is 6: it is
    // pending while the server's word, without its sleeping flag, still says 4, and answered once
    // it says 6.
    sequence += 2;
    // Published after the command and its arguments, so a server that sees the new number also
    // sees the fields that belong to it.
    StoreWord(header->reserved1, sequence);
    // A server that is still spinning finds the number by itself, and the cost of an event is
    // saved.
    if (LoadWord(header->reserved2) & ZrChannelSleeping)
        SetEvent(commandEvent);
    if (spinMicroseconds > ZrRequesterLongSpinMicroseconds)
        spinMicroseconds = ZrRequesterLongSpinMicroseconds;
    if (SpinUntil([this] { return IsAnswered(); }, spinMicroseconds))
        return true;
    // Tells the server that an event is now needed. The loop looks at the answer again before its
    // first wait, which catches one published just before this store. The server masks the flag
    // out, so this is not taken for a new command.
    StoreWord(header->reserved1, sequence | ZrChannelSleeping);
    // The done event may be left set by earlier answers that came while this
    // side was going to sleep (two at most): only the sequence number counts.
    // A peer that keeps setting it without answering is broken.
    HANDLE waits[3] = {peerProcess, exitEvent, doneEvent};
    for (int strays = 0; !IsAnswered(); ++strays) {
        if (strays > 2 || WaitAnswering(waits, 3, command, false) != WAIT_OBJECT_0 + 2) {
            // Reached when the peer ended, the exit event was set, the wait failed or three
            // wake-ups brought no answer.
            SignalExit();
            return false;
        }
    }
    return true;
}

namespace {

struct PeerWindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindVisibleWindowOf(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<PeerWindowSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // TRUE goes on to the next window, FALSE stops at the first visible one of the process.
    if (process != search->processId || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

bool ZrRemoteClientBase::PeerWindowAnswers() const {
    if (!servingId)
        return false;
    PeerWindowSearch search = {servingId, nullptr};
    EnumWindows(FindVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
    DWORD_PTR ignored = 0;
    // An empty message tests whether the window's thread still handles messages, for at most 1000
    // ms. A peer without a visible window counts as not answering.
    return search.found &&
           SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored) != 0;
}

// Waits in rounds of the call timeout and returns like a plain wait, with the signalled handle's
// index. After each round without a signal it either waits on silently or asks the user whether to
// end the peer.
DWORD ZrRemoteClientBase::WaitAnswering(const HANDLE* waits, DWORD count, int32_t command,
                                        bool pump, bool quietWhileWindowAnswers) {
    DWORD result = WaitPumping(waits, count, ZrRemoteCallTimeout(), pump);
    while (result == WAIT_TIMEOUT) {
        // The runner holds no right to end the player, so its box could
        // only ask a question whose Yes does nothing: it waits on without
        // one (the player's own box about the runner ends the call when
        // the user ends the runner; the player's end ends it too).
        if (inRunner || (quietWhileWindowAnswers && PeerWindowAnswers())) {
            result = WaitPumping(waits, count, ZrRemoteCallTimeout(), pump);
            continue;
        }
        wchar_t description[1024];
        description[0] = 0;
        GetDescription(description, sizeof(description));
        if (description[0])
            ZrStrCat(description, L"\r\n", sizeof(description));
        wchar_t module[MAX_PATH];
        GetPeerModuleName(module, sizeof(module));
        wchar_t text[1024];
        ZrSPrintf(text, sizeof(text),
                  L"%s\r\nProcessID=%d\r\nから応答がありません。強制終了しますか?\r\n\r\n"
                  L"%sCommandID=%d\r\n\r\n"
                  L"設定画面を開いているときにもこのメッセージは表示されます。\r\n"
                  L"設定画面を閉じるとこの表示は自動的に消えます。",
                  module, static_cast<int>(servingId), description, command);
        DWORD index = WAIT_TIMEOUT;
        const int answer = ZrShowNotAnsweringBox(text, L"確認", 0x52024, waits, count, &index);
        // The box's wait has already used up the signal of an auto-reset event such as the done
        // event. Its index must be returned here; waiting again would miss it.
        if (index != WAIT_TIMEOUT)
            return WAIT_OBJECT_0 + index;
        // The next wait then ends through the peer's process handle, which Call puts first in
        // waits.
        if (answer == IDYES)
            TerminateProcess(peerProcess, 0);
        result = WaitPumping(waits, count, ZrRemoteCallTimeout(), pump);
    }
    return result;
}

DWORD ZrRemoteClientBase::WaitPumping(const HANDLE* waits, DWORD count, DWORD ms, bool pump) {
    if (!pump)
        return WaitForMultipleObjects(count, waits, FALSE, ms);
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            return WAIT_TIMEOUT;
        const DWORD result = MsgWaitForMultipleObjects(count, waits, FALSE, ms - elapsed, WakeMask);
        // Index count stands for window messages. They are dispatched and the wait goes on with
        // the time left, so messages do not extend the timeout.
        if (result != WAIT_OBJECT_0 + count)
            return result;
        ZrDispatchWaitingMessages();
    }
}

LONG ZrRemoteClientBase::Release() {
    const LONG count = --refCount;
    if (count == 0 && ReturnToPool())
        delete this;
    return count;
}

// ---------------------------------------------------------------------------

ZrRemoteServerBase::ZrRemoteServerBase(uint32_t size, const GUID& channelKind)
    : ZrRemoteBase(size, channelKind, false) {
    InitializeCriticalSection(&wakeLock);
    InitializeConditionVariable(&wakeAsked);
}

// The serving thread must end first because it uses the channel, then the waker because it sets
// the done event, and only then are both closed. The lock goes last.
ZrRemoteServerBase::~ZrRemoteServerBase() {
    SignalExit();
    if (servingThread) {
        // Here runnerBits is the serving thread's id. The last reference is often dropped on that
        // thread, and waiting for itself would never end.
        if (GetCurrentThreadId() != runnerBits)
            WaitForSingleObject(servingThread, INFINITE);
        CloseHandle(servingThread);
        servingThread = nullptr;
    }
    StopWaker();
    Close();
    DeleteCriticalSection(&wakeLock);
}

void ZrRemoteServerBase::StopWaker() {
    if (!wakerThread)
        return;
    EnterCriticalSection(&wakeLock);
    // Changed under the lock, so the waker cannot miss it between testing the flags and going to
    // sleep.
    wakerEnds = true;
    LeaveCriticalSection(&wakeLock);
    WakeConditionVariable(&wakeAsked);
    WaitForSingleObject(wakerThread, INFINITE);
    CloseHandle(wakerThread);
    wakerThread = nullptr;
}

// Leaves setting the done event to a helper thread, started at the first need, so the serving
// thread goes straight on with its command. Requests that arrive before the helper runs merge into
// one signal.
void ZrRemoteServerBase::WakeLater() {
    if (!wakerThread) {
        wakerThread =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WakerMain, this, 0, nullptr));
        // Without a helper the event is set here, so the requester is still woken.
        if (!wakerThread) {
            SetEvent(doneEvent);
            return;
        }
    }
    EnterCriticalSection(&wakeLock);
    wakePending = true;
    LeaveCriticalSection(&wakeLock);
    WakeConditionVariable(&wakeAsked);
}

unsigned __stdcall ZrRemoteServerBase::WakerMain(void* argument) {
    ZrRemoteServerBase* self = static_cast<ZrRemoteServerBase*>(argument);
    EnterCriticalSection(&self->wakeLock);
    for (;;) {
        // The loop is needed because a condition variable may wake without cause, and because a
        // request may have come before the first sleep.
        while (!self->wakePending && !self->wakerEnds)
            SleepConditionVariableCS(&self->wakeAsked, &self->wakeLock, INFINITE);
        if (self->wakerEnds)
            break;
        self->wakePending = false;
        // The event is set outside the lock, so WakeLater does not have to wait for that call.
        LeaveCriticalSection(&self->wakeLock);
        SetEvent(self->doneEvent);
        EnterCriticalSection(&self->wakeLock);
    }
    LeaveCriticalSection(&self->wakeLock);
    return 0;
}

bool ZrRemoteServerBase::Open(const wchar_t* name, DWORD serving, DWORD requestingProcess,
                              bool create) {
    if (!OpenChannel(name, serving, requestingProcess, create))
        return false;
    // A thread of its own rather than a pooled worker: the serving object
    // usually ends on that thread, which could not give itself back.
    unsigned threadId = 0;
    // Created suspended: the id, the extra reference and the header's handles are in place before
    // the thread runs. Start lets it go.
    servingThread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &ThreadMain, this, CREATE_SUSPENDED, &threadId));
    if (!servingThread) {
        Close();
        return false;
    }
    runnerBits = threadId;
    // This reference belongs to the serving thread, and ThreadMain gives it back.
    ++refCount;
    HANDLE copy = nullptr;
    // The copies are made in the requester's process, whose Close waits on them and closes them. A
    // failed copy leaves 0 in the header, which Close reads as no handle.
    if (DuplicateHandle(GetCurrentProcess(), servingThread, peerProcess, &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS))
        header->servingThread = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(copy));
    copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), servingThread, peerProcess, &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS))
        header->servingEnd = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(copy));
    return true;
}

void ZrRemoteServerBase::Start(bool com) {
    // Stored before the thread is resumed, as ThreadMain reads it once at its start.
    initCom = com ? 1 : 0;
    if (servingThread)
        ResumeThread(servingThread);
}

// Lets a command handler answer early and go on working. ServeLoop sees answered and does not
// publish a second time.
void ZrRemoteServerBase::AnswerNow() {
    if (answered)
        return;
    answered = true;
    StoreWord(header->reserved2, sequence);
    // Equal only when the requester sleeps on this very command. One that is still spinning has no
    // flag set and sees the new number without an event.
    if (LoadWord(header->reserved1) == (sequence | ZrChannelSleeping))
        WakeLater();
}

void ZrRemoteServerBase::PublishAnswer() {
    StoreWord(header->reserved2, sequence);
    if (LoadWord(header->reserved1) == (sequence | ZrChannelSleeping))
        SetEvent(doneEvent);
}

// Lets work that goes on after an early answer find out whether it should stop. It only looks:
// sequence stays as it is, so ServeLoop still takes the command afterwards.
bool ZrRemoteServerBase::NextCommandWaiting(int32_t* command) const {
    if (!answered)
        return false;
    if (givenUp) {
        *command = ZrRemoteIdleCommand;  // the channel ends: nothing more is wanted
        return true;
    }
    if (PendingSequence() == sequence)
        return false;
    *command = header->command;
    return true;
}

uint32_t ZrRemoteServerBase::PendingSequence() const {
    return LoadWord(header->reserved1) & ~ZrChannelSleeping;
}

DWORD ZrRemoteServerBase::WaitEnd(DWORD ms) {
    if (!servingThread)
        return WAIT_OBJECT_0;
    return WaitForSingleObject(servingThread, ms);
}

unsigned __stdcall ZrRemoteServerBase::ThreadMain(void* argument) {
    ZrRemoteServerBase* self = static_cast<ZrRemoteServerBase*>(argument);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    // Copied because Release may delete the object, and the value is needed after that.
    const bool com = self->initCom != 0;
    if (com)
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    self->ServeLoop();
    // Runs before COM is closed, since the destructor may run here. self must not be used
    // afterwards.
    self->Release();
    if (com)
        CoUninitialize();
    return 0;
}

void ZrRemoteServerBase::ServeLoop() {
    // The order gives the results their meaning: 0 for the peer's end, 1 for the exit event, 2 for
    // a command; 3 stands for window messages.
    HANDLE waits[3] = {peerProcess, exitEvent, commandEvent};
    bool timerOn = false;
    DWORD remaining = 0;
    DWORD accounted = 0;
    bool spin = false;
    for (;;) {
        // After an answer the next command often follows at once: watch for
        // it a while, then say this side sleeps and look once more (a
        // command stored before the word changed is seen here, one stored
        // after it sets the event).
        // A side told to end takes no command, not even one already waiting.
        const auto pending = [this] { return !givenUp && PendingSequence() != sequence; };
        bool ready = spin && SpinUntil(pending, ZrServerSpinMicroseconds);
        spin = false;
        if (!ready) {
            StoreWord(header->reserved2, sequence | ZrChannelSleeping);
            ready = pending();
        }
        while (!ready) {
            const DWORD result = MsgWaitForMultipleObjects(
                3, waits, FALSE, timerOn ? remaining : INFINITE, WakeMask);
            if (result == WAIT_OBJECT_0 + 2 || result == WAIT_OBJECT_0 + 3) {
                if (result == WAIT_OBJECT_0 + 3)
                    ZrDispatchWaitingMessages();
                // Messages and stray signals do not restart the idle time. With 900000 ms left and
                // 60000 ms passed since the last account, 840000 ms remain. The cap keeps the
                // unsigned value from wrapping.
                if (timerOn) {
                    const DWORD now = timeGetTime();
                    DWORD elapsed = now - accounted;
                    if (elapsed > remaining)
                        elapsed = remaining;
                    remaining -= elapsed;
                    accounted = now;
                }
                // The command event may be left from a command already taken
                // while spinning: only the sequence number counts.
                ready = pending();
                continue;
            }
            // Marks an end through idleness in the header, as distinct from a lost peer or a
            // requested exit.
            if (result == WAIT_TIMEOUT && timerOn)
                header->closed = 1;
            // The channel is given up: a command sent now fails at once
            // instead of waiting for an answer that will not come.
            SetEvent(exitEvent);
            OnStop();
            return;
        }
        // Takes the sleeping flag back but still shows the old number, so the requester does not
        // mistake this for an answer.
        StoreWord(header->reserved2, sequence);
        sequence = PendingSequence();
        const int32_t command = header->command;
        answered = false;
        // Any real command cancels the idle countdown. The idle command starts it with a first
        // argument of 0 and stops it with any other value.
        if (command != ZrRemoteIdleCommand) {
            Dispatch();
            timerOn = false;
        } else if (header->argument1 == 0) {
            timerOn = true;
            remaining = ZrRemoteIdleTimeout();
            accounted = timeGetTime();
        } else {
            timerOn = false;
        }
        if (!answered)
            PublishAnswer();
        // Spinning pays only right after an answer; the first command is awaited asleep.
        spin = true;
    }
}
