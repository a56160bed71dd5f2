// A channel between the player and one other process (as a rule the runner
// zrrungix): a named page-file mapping that starts with ZrRemoteChannelHeader
// and three named events. One side serves (a thread of its own carries out
// one command at a time), the other requests (writes a command with three
// 64-bit arguments, signals and waits for the answer).
//
// Everything that arrives from the other process is untrusted: a runner is
// another program that may be broken. Every reader copies a field out of the
// mapping once and checks it before use; strings are read with a bound.
//
// Kernel objects keep the default security of the creating process; their
// names are 48 random letters, a creator refuses objects that existed before
// it, and an attaching side checks the header (sizes, kind, both process ids
// and the name) before it trusts the channel.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Bytes of a channel name buffer that every caller uses: 48 letters and the terminator fit.
constexpr int ZrChannelNameBytes = 128;
constexpr int ZrChannelNameLetters = 48;

struct ZrRemoteChannelHeader {
    uint32_t headerSize;  // 232
    uint8_t magic[16];
    uint32_t dataSize;  // bytes behind the header
    GUID kind;
    uint32_t servingProcessId;
    uint32_t requestingProcessId;
    uint64_t servingThread;  // a handle valid in the requesting process
    uint64_t servingEnd;     // signalled when the serving work ends, same process
    wchar_t name[64];
    int32_t command;
    // The requesting side's word: the sequence number of its latest command
    // (even, raised by two per command) plus ZrChannelSleeping while it waits
    // blocked for the answer.
    uint32_t reserved1;
    uint64_t argument1;
    uint64_t argument2;
    uint64_t argument3;  // the answer on the way out
    uint32_t closed;     // 1 when the serving side ended after its idle time-out
    // The serving side's word: the sequence number of the command it answered
    // last plus ZrChannelSleeping while it waits blocked for the next one.
    uint32_t reserved2;
};

static_assert(sizeof(ZrRemoteChannelHeader) == 232);
static_assert(offsetof(ZrRemoteChannelHeader, dataSize) == 20);
static_assert(offsetof(ZrRemoteChannelHeader, kind) == 24);
static_assert(offsetof(ZrRemoteChannelHeader, servingProcessId) == 40);
static_assert(offsetof(ZrRemoteChannelHeader, requestingProcessId) == 44);
static_assert(offsetof(ZrRemoteChannelHeader, servingThread) == 48);
static_assert(offsetof(ZrRemoteChannelHeader, servingEnd) == 56);
static_assert(offsetof(ZrRemoteChannelHeader, name) == 64);
static_assert(offsetof(ZrRemoteChannelHeader, command) == 192);
static_assert(offsetof(ZrRemoteChannelHeader, argument1) == 200);
static_assert(offsetof(ZrRemoteChannelHeader, argument3) == 216);
static_assert(offsetof(ZrRemoteChannelHeader, closed) == 224);

// The command that stops (argument 1 = 0) or restarts (other) a serving side's idle timer.
constexpr int32_t ZrRemoteIdleCommand = -1;

// Channel kinds: their GUIDs and data sizes.
inline constexpr GUID ZrChannelKindConverter = {
    0xD7DA396C, 0xAF1D, 0x4869, {0xAD, 0xB1, 0x1D, 0x34, 0x52, 0x1B, 0xDC, 0x45}};
inline constexpr GUID ZrChannelKindDecoder = {
    0x3A56FD4B, 0x9058, 0x44CA, {0x99, 0x1F, 0x2F, 0xF7, 0x5C, 0xFF, 0x8A, 0xB7}};
inline constexpr GUID ZrChannelKindDevice = {
    0xF2A3FB7A, 0xF9F5, 0x411D, {0x80, 0x86, 0xA9, 0x3A, 0x6F, 0x0D, 0xCA, 0x0B}};
inline constexpr GUID ZrChannelKindPlayer = {
    0x29AD9718, 0xF73E, 0x4D2F, {0x93, 0x3B, 0x3E, 0x04, 0x1C, 0xDF, 0x54, 0x12}};
inline constexpr GUID ZrChannelKindUnArc = {
    0xC67AA0D3, 0x2D3D, 0x49BA, {0x9F, 0x56, 0xE0, 0xAA, 0x18, 0x71, 0xC7, 0x50}};
inline constexpr GUID ZrChannelKindDpx = {
    0xE0D4605E, 0xC67F, 0x464C, {0xB3, 0x45, 0x98, 0x22, 0x7C, 0xF9, 0x2C, 0xED}};
inline constexpr GUID ZrChannelKindHelp = {
    0x56E62A9F, 0x019C, 0x4C54, {0x89, 0xFD, 0x9C, 0x1F, 0x03, 0x0F, 0xDF, 0x5F}};
inline constexpr GUID ZrChannelKindConfig = {
    0x5F011F35, 0xB1D4, 0x4A22, {0xB9, 0xD8, 0xAD, 0x6B, 0x95, 0x29, 0xDA, 0x70}};
inline constexpr GUID ZrChannelKindFile = {
    0xB90D9547, 0xD708, 0x427F, {0xB8, 0x94, 0xB9, 0x51, 0x94, 0x48, 0xFF, 0x4D}};
inline constexpr GUID ZrChannelKindTagInfo = {
    0xB7D10274, 0x335A, 0x4AF9, {0xB9, 0x9B, 0x7A, 0xD4, 0xE6, 0x30, 0xD1, 0xE1}};

enum : uint32_t {
    ZrChannelDataDpx = 7642,
    ZrChannelDataHelp = 520,
    ZrChannelDataConfig = 8196,
    ZrChannelDataFile = 9760,
    ZrChannelDataTagInfo = 8452,
};

// Writes (bytes / 2, at most 49) - 1 random letters A-Z and a terminator;
// nothing with fewer than 4 bytes.
void ZrMakeChannelName(wchar_t* buffer, int bytes);
// The program's folder + "..\x86\zrrungix.exe" (bitness 32) or "..\x64\zrrungix.exe".
void ZrGetRunnerPath(wchar_t* buffer, int bytes, uint32_t bitness);
// Counted start and end of the runner layer; the last end empties the pool.
void ZrRemoteInit();
void ZrRemoteDone();
// Called by the runner at its start: a runner never ends the player, so its
// channels open the player without the right to end it.
void ZrRemoteInRunner();
// Whether Windows runs natively on AMD64 (known after ZrRemoteInit).
bool ZrRemoteIsAmd64();
// Copies a text of at most bytes from a field the other process writes:
// terminated within the field or refused (buffer emptied, false).
bool ZrCopyPeerText(wchar_t* buffer, int bufferBytes, const wchar_t* field, int fieldBytes);
// Whether name is a channel name as ZrMakeChannelName makes them: 48 letters A-Z.
bool ZrIsChannelName(const wchar_t* name);
// Copies a channel name (48 letters A-Z) from a field of ZrChannelNameBytes
// the other process writes into buffer (at least 49 characters); false and
// an empty buffer for anything else, an empty field included.
bool ZrCopyPeerChannelName(wchar_t* buffer, const void* field);

// Spin, then block: each side writes its own word of the header (see
// reserved1 and reserved2) and watches the other's for a while before it
// blocks on an event; an event is set only for a side whose word says it
// sleeps. The watch is bounded, so a peer that never answers or ends is
// noticed by the blocking waits as before.
constexpr uint32_t ZrChannelSleeping = 1;
// How long a requesting side watches for the answer, and a serving side for
// the next command after an answer, before it blocks.
constexpr int ZrRequesterSpinMicroseconds = 100;
constexpr int ZrServerSpinMicroseconds = 500;
// The longest a requesting side watches when it expects the answer soon
// (the next render unit of a fast plug-in): waking a sleeping requester
// costs the serving side a kernel call, and the wake-up the requester.
constexpr int ZrRequesterLongSpinMicroseconds = 4000;

// One end of one channel.
class ZrRemoteBase {
public:
    ZrRemoteBase(uint32_t dataSize, const GUID& kind, bool requesting);
    virtual ~ZrRemoteBase();
    ZrRemoteBase(const ZrRemoteBase&) = delete;
    ZrRemoteBase& operator=(const ZrRemoteBase&) = delete;

    // Creates or (create false) attaches to channel name between the serving
    // process and the requesting process. False with nothing left open.
    bool OpenChannel(const wchar_t* name, DWORD servingId, DWORD requestingId, bool create);
    void Close();
    // Requesting side: starts the runner of the bitness with the kind word on a
    // new channel; false with nothing left open (a started runner is waited for).
    bool StartRunner(const wchar_t* kindWord, uint32_t bitness);
    void SignalExit();
    // Atomic; the deleting destructor at zero (the serving objects' release).
    LONG Release();
    void AddRefChannel() { ++refCount; }
    // SetThreadPriority on the serving thread whose handle the header carries.
    void SetServingThreadPriority(int priority);
    // The file name of the peer process's main module; empty when unknown.
    void GetPeerModuleName(wchar_t* buffer, int bytes);

    bool IsOpen() const { return header != nullptr; }
    // True when the channel is open and neither side has given it up.
    bool IsAlive() const;
    ZrRemoteChannelHeader* Header() const { return header; }
    unsigned char* Data() const { return data; }
    uint32_t DataSize() const { return dataSize; }
    const GUID& Kind() const { return kind; }
    HANDLE PeerProcess() const { return peerProcess; }
    DWORD ServingProcessId() const { return servingId; }
    DWORD RequestingProcessId() const { return requestingId; }
    uint32_t RunnerBits() const { return runnerBits; }
    const wchar_t* ChannelName() const { return channelName; }

protected:
    void ClearRunnerBits() { runnerBits = 0; }
    // Closes what a failed open left, without setting the exit event.
    void Abandon();

    uint32_t dataSize;
    GUID kind;
    uint8_t requesting;
    std::atomic<LONG> refCount{1};
    ZrRemoteChannelHeader* header = nullptr;
    unsigned char* data = nullptr;
    HANDLE mapping = nullptr;
    HANDLE commandEvent = nullptr;
    HANDLE doneEvent = nullptr;
    HANDLE exitEvent = nullptr;
    HANDLE peerProcess = nullptr;
    // Bitness of the runner this object started; a serving object keeps its
    // serving thread id here instead.
    uint32_t runnerBits = 0;
    // Requesting side: the sequence number of the latest command; serving
    // side: the command being served.
    uint32_t sequence = 0;
    // Set once this side set the exit event (which stays set): a call fails
    // at once without asking the kernel.
    std::atomic<bool> givenUp{false};
    DWORD servingId = 0;
    DWORD requestingId = 0;
    wchar_t channelName[64] = {};
};

// The requesting side.
class ZrRemoteClientBase : public ZrRemoteBase {
public:
    ZrRemoteClientBase(uint32_t dataSize, const GUID& kind);

    // The text naming this channel in the not-answering box.
    virtual wchar_t* GetDescription(wchar_t* buffer, int bytes) = 0;
    // Called at reference count zero: true when the object is to be deleted.
    // An object that pools itself sends its idle command before it is put
    // into the pool and returns false.
    virtual bool ReturnToPool();

    // True when the serving side signalled done; the answer is then Answer().
    // This side watches for the answer about spinMicroseconds (at most
    // ZrRequesterLongSpinMicroseconds) before it blocks.
    bool Call(int32_t command, uint64_t argument1, uint64_t argument2, uint64_t argument3,
              int spinMicroseconds = ZrRequesterSpinMicroseconds);
    uint64_t Answer() const;
    LONG Release();

protected:
    // Waits for any of waits (count at most 8) with the call time-out; each
    // time-out raises the not-answering box for command, whose Yes ends the
    // peer (in the runner, which may not end the player, it waits on
    // without the box). With pump, this thread's messages are dispatched while it waits.
    // With quietWhileWindowAnswers, a time-out while the peer shows a window
    // that answers messages (a settings window the user has open) waits on
    // without the box; a peer that shows none, or a hung one, still raises it.
    DWORD WaitAnswering(const HANDLE* waits, DWORD count, int32_t command, bool pump,
                        bool quietWhileWindowAnswers = false);

private:
    static DWORD WaitPumping(const HANDLE* waits, DWORD count, DWORD ms, bool pump);
    bool IsAnswered() const;
    // Whether the peer process shows a visible top-level window that answers
    // a message within a second.
    bool PeerWindowAnswers() const;
};

// The serving side.
class ZrRemoteServerBase : public ZrRemoteBase {
public:
    ZrRemoteServerBase(uint32_t dataSize, const GUID& kind);

    bool Open(const wchar_t* name, DWORD servingId, DWORD requestingId, bool create);
    void Start(bool initCom);
    // Waits up to ms for the serving thread to end; WAIT_OBJECT_0 when there is none.
    DWORD WaitEnd(DWORD ms);

protected:
    ~ZrRemoteServerBase() override;
    // Serving thread: every command but the idle command. The arguments are
    // in the header; the answer goes to argument 3.
    virtual void Dispatch() = 0;
    virtual void OnStop() {}
    // Inside Dispatch: the answer in argument 3 goes out now, while the work
    // goes on; the requesting side may read it at once. A requesting side
    // that sleeps is woken by the waking thread, so that the work does not
    // wait for the kernel's wake-up.
    void AnswerNow();
    // After AnswerNow: whether the requesting side has sent its next command,
    // and which (a hint only: the command is taken and checked as every
    // other once the work ends).
    bool NextCommandWaiting(int32_t* command) const;

private:
    static unsigned __stdcall ThreadMain(void* self);
    static unsigned __stdcall WakerMain(void* self);
    // Has the waking thread set the done event; starts it the first time.
    void WakeLater();
    void StopWaker();
    void ServeLoop();
    // The next command's sequence number in the requesting side's word, or
    // the sequence number served last when none is waiting.
    uint32_t PendingSequence() const;
    // Publishes the answer to the command being served and wakes a sleeping requester.
    void PublishAnswer();

    HANDLE servingThread = nullptr;
    uint8_t initCom = 0;
    bool answered = false;
    // The waking thread and what it is asked (under wakeLock): set the done
    // event, end. Its wait costs no kernel object of its own.
    HANDLE wakerThread = nullptr;
    CRITICAL_SECTION wakeLock;
    CONDITION_VARIABLE wakeAsked;
    bool wakePending = false;
    bool wakerEnds = false;
};

// The test hooks of the channel (environment only, read once per process):
// ORVAN_TEST_CALL_TIMEOUT_MS shortens the 5000 ms call time-out and
// ORVAN_TEST_IDLE_TIMEOUT_MS the 900000 ms idle time-out.
DWORD ZrRemoteCallTimeout();
DWORD ZrRemoteIdleTimeout();
