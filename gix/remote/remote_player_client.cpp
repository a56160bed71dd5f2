/*
 * Drives a player plug-in that lives in a runner by turning IGixPlayer calls into channel
 * commands. Plain commands go through Answer32 or Sent; calls that pass data through the kind area
 * hold the lock from the call until the result is copied out, because the next command may reuse
 * the same bytes. Load comes first, then Open and Select.
 */
#include "gix/remote/remote_player_client.h"

#include <cstring>

#include "base/text/zr_string.h"

ZrRemotePlayerClient::ZrRemotePlayerClient()
    : ZrRemoteKindClient(ZrKindAreaPlayer, L"RemotePlayerServer") {}

bool ZrRemotePlayerClient::Load(ZrGixModuleInfo* info, const wchar_t* path, uint32_t bitness,
                                IGixUnkProvider* provider) {
    if (!LoadModule(L"player", path, bitness, provider))
        return false;
    if (!info)
        return true;
    Lock();
    // The record the runner left in the kind area, taken only when well formed.
    uint32_t size;
    // The record starts with its own size in four bytes, which is read before the record is handed
    // on.
    memcpy(&size, KindArea() + ZrPlayerModuleInfoAt, 4);
    // The record must end inside the kind area: 16484 bytes less the offset 100 leave room for
    // 16384. When the record is refused, Load returns false although the plug-in itself has been
    // loaded.
    const bool ok = size <= KindAreaBytes() - ZrPlayerModuleInfoAt &&
                    info->SetBytes(KindArea() + ZrPlayerModuleInfoAt, size);
    Unlock();
    return ok;
}

uint32_t ZrRemotePlayerClient::Open(const GixOpenRequest* request, IGixFile* file,
                                    IGixFolder* folder) {
    if (!data || !file || !ServeFileAndFolder(file, folder))
        return 0;
    Lock();
    // The request is written under the lock that also covers the call; argument 1 tells the runner
    // whether there was a request at all.
    ZrPutOpenRequest(KindArea() + ZrPlayerInfoAt, request);
    const uint32_t songs =
        Call(ZrPlayerOpen, request ? 1 : 0, 0, 0) ? static_cast<uint32_t>(Answer()) : 0;
    Unlock();
    return songs;
}

uint32_t ZrRemotePlayerClient::Answer32(int32_t command, uint64_t argument1, uint64_t argument2) {
    uint64_t answer = 0;
    // A failed call gives 0, which the caller cannot tell from a true answer of 0, such as a
    // position at the start.
    KindCall(command, argument1, argument2, 0, &answer);
    return static_cast<uint32_t>(answer);
}

uint32_t ZrRemotePlayerClient::Sent(int32_t command, uint64_t argument1) {
    // No answer is asked for, so 1 means that the command was carried out as a call, not that the
    // plug-in agreed to it.
    return KindCall(command, argument1, 0, 0, nullptr) ? 1 : 0;
}

uint32_t ZrRemotePlayerClient::Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                                      uint32_t flags) {
    // Cleared before the first early return, so a failed select never leaves an old pointer with
    // the caller.
    if (info)
        *info = nullptr;
    if (!data)
        return 0;
    // A store given and not served fails the select, as for a decoder.
    if (!ServeTagInfo(tags))
        return 0;
    Lock();
    uint32_t answer = 0;
    // Flags travel in the upper half and the song in the lower: flags 1 and song 2 give
    // 0x0000000100000002.
    if (Call(ZrPlayerSelect, (static_cast<uint64_t>(flags) << 32) | song, info ? 1 : 0, 0))
        answer = static_cast<uint32_t>(Answer());
    if (answer)
        memcpy(&soundInfo, KindArea() + ZrPlayerInfoAt, sizeof(soundInfo));
    Unlock();
    DropTagInfo();
    // The caller gets a pointer into this object, not a copy: the next successful Select
    // overwrites what it points to, and it ends with the object.
    if (answer && info)
        *info = &soundInfo;
    return answer;
}

uint32_t ZrRemotePlayerClient::Play(uint32_t startMs, uint32_t visible) {
    return Answer32(ZrPlayerPlay, startMs, visible);
}

uint32_t ZrRemotePlayerClient::Pause() {
    return Answer32(ZrPlayerPause);
}

uint32_t ZrRemotePlayerClient::Resume() {
    return Answer32(ZrPlayerResume);
}

uint32_t ZrRemotePlayerClient::Stop() {
    return Sent(ZrPlayerStop);
}

uint32_t ZrRemotePlayerClient::GetPosition() {
    return Answer32(ZrPlayerGetPosition);
}

uint32_t ZrRemotePlayerClient::GetState() {
    return Answer32(ZrPlayerGetState);
}

uint32_t ZrRemotePlayerClient::SetSpeed(uint32_t percent) {
    return Sent(ZrPlayerSetSpeed, percent);
}

uint32_t ZrRemotePlayerClient::SetVolume(uint32_t percent) {
    return Sent(ZrPlayerSetVolume, percent);
}

uint32_t ZrRemotePlayerClient::SetVisible(uint32_t visible) {
    return Sent(ZrPlayerSetVisible, visible);
}

uint32_t ZrRemotePlayerClient::GetWindowRect(int32_t* left, int32_t* top, int32_t* width,
                                             int32_t* height) {
    int32_t values[4] = {};
    Lock();
    // The rectangle arrives at offset 100, where the module information stood after the load. When
    // the call fails the four values stay 0.
    if (Call(ZrPlayerGetWindowRect, 0, 0, 0))
        memcpy(values, KindArea() + ZrPlayerModuleInfoAt, sizeof(values));
    Unlock();
    if (left)
        *left = values[0];
    if (top)
        *top = values[1];
    if (width)
        *width = values[2];
    if (height)
        *height = values[3];
    // The height doubles as the result, so a failed call returns 0.
    return static_cast<uint32_t>(values[3]);
}

uint32_t ZrRemotePlayerClient::SetWindowRect(int32_t left, int32_t top, int32_t width,
                                             int32_t height) {
    // Each coordinate becomes unsigned 32-bit before it is widened. With left 10 and top -5 this
    // gives 0x0000000AFFFFFFFB; widening -5 directly would fill the upper half with ones and lose
    // left.
    const uint64_t position =
        (static_cast<uint64_t>(static_cast<uint32_t>(left)) << 32) | static_cast<uint32_t>(top);
    const uint64_t size =
        (static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32) | static_cast<uint32_t>(height);
    return KindCall(ZrPlayerSetWindowRect, position, size, 0, nullptr) ? 1 : 0;
}

uint32_t ZrRemotePlayerClient::ShowWindow(uint32_t show) {
    return Sent(ZrPlayerShowWindow, show);
}

uint32_t ZrRemotePlayerClient::SetLoop(uint32_t on) {
    return Sent(ZrPlayerSetLoop, on);
}

uint64_t ZrRemotePlayerClient::UpdateConfig(void*) {
    return ZrRemoteGixClient::UpdateConfig();
}
