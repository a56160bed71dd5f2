/*
 * Plays sound through an output-device plug-in that runs in another process, turning each call
 * into a channel command while the frames themselves travel through a shared mapping. Open has to
 * succeed first: it maps the block, opens four events and records the frame and block sizes. A
 * non-null view then marks the device as open for the calls that follow. Write fills the view
 * before sending its command, and Wait paces the player through the events alone. CloseBlock
 * undoes all of this, and a new Open is refused until it has run.
 */
#include "gix/remote/remote_device_client.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"

// The sign of the code is dropped and its size taken as bits per sample: -32 with 2 channels gives
// 32 / 8 * 2 = 8 bytes. The limits keep a frame at 2048 bytes or less, so the product cannot
// overflow.
uint32_t ZrDeviceFrameBytes(int32_t formatCode, uint32_t channels) {
    const uint32_t bits = static_cast<uint32_t>(formatCode < 0 ? -formatCode : formatCode);
    if (bits == 0 || bits % 8 != 0 || bits > 64 || channels == 0 || channels > 256)
        return 0;
    return bits / 8 * channels;
}

ZrRemoteDeviceClient::ZrRemoteDeviceClient()
    : ZrRemoteKindClient(ZrKindAreaDevice, L"RemoteDeviceServer") {}

ZrRemoteDeviceClient::~ZrRemoteDeviceClient() {
    CloseBlock();
}

// Also cleans up after an Open that got only some of its objects: each one is tested by itself and
// set to null, so a second call does nothing.
void ZrRemoteDeviceClient::CloseBlock() {
    if (view)
        UnmapViewOfFile(view);
    view = nullptr;
    if (blockMapping)
        CloseHandle(blockMapping);
    blockMapping = nullptr;
    for (HANDLE& event : events) {
        if (event)
            CloseHandle(event);
        event = nullptr;
    }
    frameBytes = 0;
    blockFrames = 0;
}

void ZrRemoteDeviceClient::ResetKind() {
    CloseBlock();
}

bool ZrRemoteDeviceClient::Load(ZrGixModuleInfo* info, const wchar_t* path, uint32_t bitness,
                                IGixUnkProvider* provider) {
    return LoadWithInfo(L"device", info, path, bitness, provider);
}

void ZrRemoteDeviceClient::EnumDevices(IGixDeviceEnumerator* enumerator) {
    if (!enumerator || !data)
        return;
    Lock();
    unsigned char* list = KindArea() + ZrDeviceListAt;
    // The list shares offset 0 with the base name of an open answer; without clearing, leftovers
    // could be read as devices.
    memset(list, 0, ZrDeviceListBytes);
    if (!Call(ZrDeviceEnum, 0, 0, 0)) {
        Unlock();
        return;
    }
    // A private copy: the runner can change the area at any time. Every
    // text must end inside the list.
    wchar_t* copy = static_cast<wchar_t*>(malloc(ZrDeviceListBytes));
    if (copy) {
        memcpy(copy, list, ZrDeviceListBytes);
        const size_t units = ZrDeviceListBytes / sizeof(wchar_t);
        size_t at = 0;
        // With "A", 0, "x", 0, 0 the name is at 0 and the id at 2; at 4 the empty name ends the
        // list.
        while (at < units && copy[at]) {
            const wchar_t* name = copy + at;
            const size_t nameLength = wcsnlen(name, units - at);
            // Without a terminator wcsnlen returns units - at, so the sum reaches units and the
            // unfinished pair is dropped.
            if (at + nameLength >= units)
                break;
            at += nameLength + 1;
            if (at >= units)
                break;
            const wchar_t* id = copy + at;
            const size_t idLength = wcsnlen(id, units - at);
            if (at + idLength >= units)
                break;
            at += idLength + 1;
            // Both texts point into copy, which is freed after the loop: they are good only during
            // this call.
            enumerator->AddDevice(name, id);
        }
        free(copy);
    }
    Unlock();
}

bool ZrRemoteDeviceClient::Open(const wchar_t* deviceName, const wchar_t* deviceId,
                                const GixOutDeviceFormat& format, uint32_t framesPerBlock) {
    if (!data || view)
        return false;
    const uint32_t bytes = ZrDeviceFrameBytes(format.sampleFormat, format.channels);
    // Multiplied in 64 bits, since a 32-bit product could wrap round and pass the size limit.
    const uint64_t viewBytes = static_cast<uint64_t>(bytes) * framesPerBlock;
    if (!bytes || !framesPerBlock || viewBytes > ZrDeviceMaxBlockBytes)
        return false;
    Lock();
    unsigned char* area = KindArea();
    memcpy(area + ZrDeviceFormatAt, &format, sizeof(format));
    ZrStrCpy(reinterpret_cast<wchar_t*>(area + ZrDeviceNameAt), deviceName ? deviceName : L"",
             ZrDeviceTextBytes);
    ZrStrCpy(reinterpret_cast<wchar_t*>(area + ZrDeviceIdAt), deviceId ? deviceId : L"",
             ZrDeviceTextBytes);
    memset(area + ZrDeviceBlockNameAt, 0, ZrChannelNameBytes);
    wchar_t base[ZrChannelNameLetters + 1];
    const bool opened = Call(ZrDeviceOpen, framesPerBlock, 0, 0) && Answer() != 0 &&
                        ZrCopyPeerChannelName(base, area + ZrDeviceBlockNameAt);
    if (opened) {
        wchar_t name[ZrChannelNameLetters + 8];
        ZrSPrintf(name, sizeof(name), L"%s%s", base, ZrDeviceObjectSuffixes[0]);
        blockMapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
        // A mapping smaller than the block cannot be mapped at this size.
        if (blockMapping)
            view = static_cast<unsigned char*>(MapViewOfFile(blockMapping, FILE_MAP_ALL_ACCESS, 0,
                                                             0, static_cast<SIZE_T>(viewBytes)));
        for (int i = 0; i < 4; ++i) {
            ZrSPrintf(name, sizeof(name), L"%s%s", base, ZrDeviceObjectSuffixes[i + 1]);
            events[i] = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name);
        }
    }
    // One missing object fails the whole open, as Wait needs every event to be a valid handle.
    const bool complete =
        opened && view && blockMapping && events[0] && events[1] && events[2] && events[3];
    if (complete) {
        frameBytes = bytes;
        blockFrames = framesPerBlock;
    } else {
        CloseBlock();
    }
    Unlock();
    return complete;
}

uint32_t ZrRemoteDeviceClient::Write(const void* frames, uint32_t count) {
    // Never more than the block the view holds.
    if (!view || !frames || count > blockFrames)
        return 0;
    Lock();
    // The count check above keeps this copy within the mapped viewBytes.
    memcpy(view, frames, static_cast<size_t>(count) * frameBytes);
    const uint32_t answer = Call(ZrDeviceWrite, count, 0, 0) ? static_cast<uint32_t>(Answer()) : 0;
    Unlock();
    return answer;
}

uint32_t ZrRemoteDeviceClient::Wait() {
    // Not under the client's lock: Reset, Pause and Resume come from other
    // threads while this one waits.
    if (!events[0])
        return 1;
    SetEvent(events[0]);
    // The order here is the return value, and the lowest index wins when several are signalled.
    // The process handle ends the endless wait if the runner dies.
    HANDLE waits[4] = {events[1], peerProcess, events[2], events[3]};
    const DWORD result = WaitForMultipleObjects(4, waits, FALSE, INFINITE);
    // A failed wait returns a value far above 3 and is reported as 1, like the runner's end.
    return result < WAIT_OBJECT_0 + 4 ? result - WAIT_OBJECT_0 : 1;
}

uint32_t ZrRemoteDeviceClient::Reached(int32_t command) {
    return view && KindCall(command, 0, 0, 0, nullptr) ? 1 : 0;
}

uint32_t ZrRemoteDeviceClient::Simple(int32_t command, uint64_t argument) {
    if (!view)
        return 0;
    uint64_t answer = 0;
    KindCall(command, argument, 0, 0, &answer);
    return answer ? 1 : 0;
}

uint64_t ZrRemoteDeviceClient::GetPosition() {
    if (!view)
        return 0;
    uint64_t answer = 0;
    // A call that fails leaves 0, the same answer as with no device open.
    KindCall(ZrDeviceGetPosition, 0, 0, 0, &answer);
    return answer;
}

uint32_t ZrRemoteDeviceClient::Reset() {
    return Reached(ZrDeviceReset);
}

uint32_t ZrRemoteDeviceClient::Pause() {
    return Reached(ZrDevicePause);
}

uint32_t ZrRemoteDeviceClient::Resume() {
    return Reached(ZrDeviceResume);
}

uint32_t ZrRemoteDeviceClient::SetVolume(uint32_t percent) {
    return Simple(ZrDeviceSetVolume, percent);
}

uint32_t ZrRemoteDeviceClient::SetSpeed(uint32_t percent) {
    return Simple(ZrDeviceSetSpeed, percent);
}

uint64_t ZrRemoteDeviceClient::UpdateConfig(void*) {
    return ZrRemoteGixClient::UpdateConfig();
}
