/*
 * Opens the module's output device for the player and feeds it sound through shared memory.
 * DispatchKind takes each command from the channel header and leaves the answer in argument3. Open
 * has to succeed before the commands that act on a device do anything: it opens the device, then
 * MakeBlock creates the mapping, the events and the waiting thread. That thread runs WaitLoop
 * beside the serving thread and shares instance, events and waiting with it, so ReleaseInstance
 * deals with the thread before anything else.
 */
#include "runner/device_server.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"
#include "gix/remote/remote_device_client.h"

namespace {

// Collects the module's devices into the kind area's list: pairs of texts
// ended by an empty name. A device that does not fit ends the list.
class ListWriter : public IGixDeviceEnumerator {
public:
    ListWriter(unsigned char* list, uint32_t bytes)
        : list(reinterpret_cast<wchar_t*>(list)), units(bytes / sizeof(wchar_t)) {}

    // Hands out this object without counting a reference, since AddRef and Release keep no count.
    // A null or unknown iid clears the caller's pointer.
    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override {
        if (!out)
            return GixInvalidArg;
        if (iid &&
            (GixIsEqualId(*iid, IID_IGixDeviceEnumerator) || GixIsEqualId(*iid, IID_IGixUnknown))) {
            *out = static_cast<IGixDeviceEnumerator*>(this);
            return GixOk;
        }
        *out = nullptr;
        return GixNoInterface;
    }
    // Lives on the serving thread's stack for one call.
    uint32_t GIX_CALL AddRef() override { return 1; }
    uint32_t GIX_CALL Release() override { return 1; }
    // A null or empty name is refused because an empty name marks the end of the list, while a
    // null id is stored as an empty text.
    uint32_t GIX_CALL AddDevice(const wchar_t* name, const wchar_t* id) override {
        if (full || !name || !name[0])
            return 0;
        if (!id)
            id = L"";
        // A name of 1 letter with an empty id needs 1 + 1 + 0 + 1 + 1 = 4 units: at moves on by 3
        // and the closing zero lands in the fourth.
        const size_t nameLength = wcslen(name);
        const size_t idLength = wcslen(id);
        // Room for both texts and the empty name that ends the list.
        if (at + nameLength + 1 + idLength + 1 + 1 > units) {
            // Stays set, so a shorter device that comes later is refused too and the list has no
            // gaps.
            full = true;
            return 0;
        }
        memcpy(list + at, name, (nameLength + 1) * sizeof(wchar_t));
        at += nameLength + 1;
        memcpy(list + at, id, (idLength + 1) * sizeof(wchar_t));
        at += idLength + 1;
        // Not counted in at, so the next device's name overwrites this end mark.
        list[at] = 0;
        return 1;
    }

private:
    wchar_t* list;
    size_t units;
    size_t at = 0;
    bool full = false;
};

}  // namespace

// The first value is the pointer width in bits: a runner with 8-byte pointers reports 64.
bool ZrRunnerDeviceKind::SetInfo(ZrGixModuleInfo* out, const Info& info) {
    // As the host keeps it: the device plug-in's name in place of the
    // extensions, the flag word in place of the tag flags.
    return out->Set(sizeof(void*) * 8, info.interfaceVersion, info.pluginVersion,
                    info.instanceLimit, info.pluginId, info.hasConfig, info.flags, info.description,
                    info.credits, info.deviceName, nullptr);
}

ZrRunnerDeviceServer::ZrRunnerDeviceServer()
    : ZrRunnerKindServer(ZrKindAreaDevice, ZrChannelKindDevice) {}

// Done here, while the ReleaseInstance override still exists: a virtual call from the base
// destructor would no longer reach it.
ZrRunnerDeviceServer::~ZrRunnerDeviceServer() {
    ReleaseModule();
}

// Also clears up after a MakeBlock that stopped halfway, so handles are tested before they are
// closed and set to null afterwards.
void ZrRunnerDeviceServer::ReleaseInstance() {
    if (waiter) {
        SetEvent(stopWaiter);
        // A Reset releases a Wait that blocks.
        if (instance && waiting)
            instance->Reset();
        // The device's Wait gets five seconds to come back. Past that the device counts as
        // abandoned for the life of this object, and Open refuses from then on.
        if (WaitForSingleObject(waiter, 5000) != WAIT_OBJECT_0) {
            deviceAbandoned = true;
            // The fourth event: this runner gave its device up.
            if (events[3])
                SetEvent(events[3]);
        }
        CloseHandle(waiter);
        waiter = nullptr;
    }
    if (instance && !deviceAbandoned)
        instance->Release();
    instance = nullptr;
    // The player's Wait ends at the third event once the device is gone.
    if (events[2])
        SetEvent(events[2]);
    // Closing drops only this side's handles: an event the player has open lives on and keeps its
    // set state.
    for (HANDLE& event : events) {
        if (event)
            CloseHandle(event);
        event = nullptr;
    }
    if (stopWaiter)
        CloseHandle(stopWaiter);
    stopWaiter = nullptr;
    if (block)
        UnmapViewOfFile(block);
    block = nullptr;
    if (blockMapping)
        CloseHandle(blockMapping);
    blockMapping = nullptr;
    blockFrames = 0;
}

// A false return can leave some of the objects made; Open then calls ReleaseInstance, which closes
// them.
bool ZrRunnerDeviceServer::MakeBlock(uint64_t bytes) {
    wchar_t base[ZrChannelNameLetters + 1];
    ZrMakeChannelName(base, sizeof(base));
    wchar_t name[ZrChannelNameLetters + 8];
    ZrSPrintf(name, sizeof(name), L"%s%s", base, ZrDeviceObjectSuffixes[0]);
    blockMapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                           static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes), name);
    // Objects that existed already belong to someone else.
    if (blockMapping && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(blockMapping);
        blockMapping = nullptr;
    }
    if (!blockMapping)
        return false;
    block = static_cast<unsigned char*>(MapViewOfFile(blockMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!block)
        return false;
    for (int i = 0; i < 4; ++i) {
        ZrSPrintf(name, sizeof(name), L"%s%s", base, ZrDeviceObjectSuffixes[i + 1]);
        // The request and the answer are auto-reset; "closed" and "ended" stay set.
        events[i] = CreateEventW(nullptr, i >= 2, FALSE, name);
        if (events[i] && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(events[i]);
            events[i] = nullptr;
        }
        if (!events[i])
            return false;
    }
    // The test switch: a runner that makes only three of the four events.
    wchar_t fault[8];
    // The length test and the letter test together accept just the value 3. The null left behind
    // is why ReleaseInstance tests events[3] before setting it.
    if (GetEnvironmentVariableW(L"ORVAN_TEST_DEVICE_EVENTS", fault, 8) == 1 && fault[0] == L'3') {
        CloseHandle(events[3]);
        events[3] = nullptr;
    }
    stopWaiter = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stopWaiter)
        return false;
    // Started after the events and stopWaiter exist, since WaitLoop copies their handles as it
    // begins.
    waiter = CreateThread(nullptr, 0, &WaiterMain, this, 0, nullptr);
    if (!waiter)
        return false;
    // The name goes out last, and without a suffix: the mapping adds entry 0 of
    // ZrDeviceObjectSuffixes to it and the events add entries 1 to 4.
    unsigned char* field = KindArea() + ZrDeviceBlockNameAt;
    memset(field, 0, ZrChannelNameBytes);
    ZrStrCpy(reinterpret_cast<wchar_t*>(field), base, ZrChannelNameBytes);
    return true;
}

DWORD WINAPI ZrRunnerDeviceServer::WaiterMain(void* self) {
    static_cast<ZrRunnerDeviceServer*>(self)->WaitLoop();
    return 0;
}

void ZrRunnerDeviceServer::WaitLoop() {
    // With both set, the wait reports the lowest index, so a stop wins over a request that is
    // still pending.
    HANDLE waits[2] = {stopWaiter, events[0]};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        // Read by ReleaseInstance on the serving thread to decide whether a Reset is needed.
        waiting = true;
        instance->Wait();
        waiting = false;
        // A Wait ended by the device's closing is answered by the third event.
        if (WaitForSingleObject(stopWaiter, 0) == WAIT_OBJECT_0)
            break;
        SetEvent(events[1]);
    }
}

// The previous device is closed first, so a failed open leaves none. The answer stays 0 until the
// device and its shared objects all exist.
void ZrRunnerDeviceServer::Open() {
    header->argument3 = 0;
    ReleaseInstance();
    if (!module || deviceAbandoned)
        return;
    const uint64_t frames = header->argument1;
    // A copy, so that the size worked out below and the module's Open see the same format.
    GixOutDeviceFormat format;
    memcpy(&format, KindArea() + ZrDeviceFormatAt, sizeof(format));
    const uint32_t frameBytes = ZrDeviceFrameBytes(format.sampleFormat, format.channels);
    // 1000 frames of 4 bytes give 4000 bytes. A frame count above 32 bits could wrap this product,
    // so it is refused by a test of its own, which also keeps the later casts to 32 bits exact.
    const uint64_t bytes = frameBytes * frames;
    if (!frameBytes || frames == 0 || frames > 0xFFFFFFFFu || bytes > ZrDeviceMaxBlockBytes)
        return;
    wchar_t name[ZrDeviceTextBytes / 2];
    wchar_t id[ZrDeviceTextBytes / 2];
    if (!ZrCopyPeerText(name, sizeof(name),
                        reinterpret_cast<const wchar_t*>(KindArea() + ZrDeviceNameAt),
                        ZrDeviceTextBytes) ||
        !ZrCopyPeerText(id, sizeof(id), reinterpret_cast<const wchar_t*>(KindArea() + ZrDeviceIdAt),
                        ZrDeviceTextBytes))
        return;
    IGixOutDevice* opened = nullptr;
    const uint32_t result = module->Open(name, id, &format, static_cast<uint32_t>(frames), &opened);
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    // Set before MakeBlock because the thread started there calls the device through it, and
    // because ReleaseInstance needs it to release the device on failure.
    instance = opened;
    blockFrames = static_cast<uint32_t>(frames);
    if (!MakeBlock(bytes)) {
        ReleaseInstance();
        return;
    }
    header->argument3 = result;
}

// The answer is 1 even for an empty list, which tells a module without devices from a missing
// module.
void ZrRunnerDeviceServer::EnumDevices() {
    header->argument3 = 0;
    if (!module)
        return;
    ListWriter writer(KindArea() + ZrDeviceListAt, ZrDeviceListBytes);
    memset(KindArea() + ZrDeviceListAt, 0, ZrDeviceListBytes);
    module->EnumDevices(&writer);
    header->argument3 = 1;
}

void ZrRunnerDeviceServer::DispatchKind(int32_t command) {
    const uint64_t argument = header->argument1;
    if (command == ZrDeviceOpen) {
        Open();
        return;
    }
    if (command == ZrDeviceEnum) {
        EnumDevices();
        return;
    }
    // From here on a device and its block are needed; a command that comes without them is
    // answered with 0.
    header->argument3 = 0;
    if (!instance || !block)
        return;
    switch (command) {
    // A count that is too large is not cut down: with a block of 1000 frames, a write of 1001
    // never reaches the device and the answer stays 0.
    case ZrDeviceWrite:
        // Never past the block the mapping holds.
        if (argument <= blockFrames)
            header->argument3 = instance->Write(block, static_cast<uint32_t>(argument));
        break;
    case ZrDeviceGetPosition: header->argument3 = instance->GetPosition(); break;
    case ZrDeviceReset: header->argument3 = instance->Reset(); break;
    case ZrDevicePause: header->argument3 = instance->Pause(); break;
    case ZrDeviceResume: header->argument3 = instance->Resume(); break;
    case ZrDeviceSetVolume:
        header->argument3 = instance->SetVolume(static_cast<uint32_t>(argument));
        break;
    case ZrDeviceSetSpeed:
        header->argument3 = instance->SetSpeed(static_cast<uint32_t>(argument));
        break;
    default: break;
    }
}
