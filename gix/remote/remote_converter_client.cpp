/*
 * Forwards the calls of a converter to a plug-in in another process. Open and Convert return 0
 * while there is no channel. Both first serve the objects the module will use, then fill the kind
 * area and send the command under one lock.
 */
#include "gix/remote/remote_converter_client.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/remote/remote_file.h"

ZrRemoteConverterClient::ZrRemoteConverterClient()
    : ZrRemoteKindClient(ZrKindAreaConverter, L"RemoteConverterServer") {}

bool ZrRemoteConverterClient::Load(ZrGixModuleInfo* info, const wchar_t* path, uint32_t bitness,
                                   IGixUnkProvider* provider) {
    return LoadWithInfo(L"converter", info, path, bitness, provider);
}

uint64_t ZrRemoteConverterClient::Open(IGixFile* file, IGixFolder* folder,
                                       const wchar_t* outputFolder) {
    if (!data || !file || !outputFolder || !ServeFileAndFolder(file, folder))
        return 0;
    Lock();
    // Written under the same lock as the Call, so another command cannot replace the folder before
    // the module reads it.
    ZrStrCpy(reinterpret_cast<wchar_t*>(KindArea() + ZrConverterFolderAt), outputFolder,
             ZrModulePathBytes);
    const uint64_t answer = Call(ZrConverterOpen, 0, 0, 0) ? Answer() : 0;
    Unlock();
    return answer;
}

uint32_t ZrRemoteConverterClient::Convert(IGixFile** out, IGixTagInfo* tags, uint32_t flags) {
    if (out)
        *out = nullptr;
    if (!data)
        return 0;
    // A store given and not served fails the conversion: its tags would be
    // lost without a word.
    if (!ServeTagInfo(tags))
        return 0;
    Lock();
    // Cleared so that a name left by an earlier conversion is not taken for this one's output.
    memset(KindArea() + ZrConverterOutputAt, 0, ZrChannelNameBytes);
    const bool done = Call(ZrConverterConvert, flags, out ? 0 : 1, 0) && Answer() != 0;
    wchar_t name[ZrChannelNameLetters + 1];
    // The name is copied out before Unlock, because the next command may overwrite the area.
    const bool named = done && ZrCopyPeerChannelName(name, KindArea() + ZrConverterOutputAt);
    Unlock();
    DropTagInfo();
    if (!done)
        return 0;
    // Tags only: nothing comes back.
    if (!out)
        return 1;
    if (!named)
        return 0;
    // The runner serves the output, this process reads it.
    return ZrRemoteFileClient::Attach(out, name, servingId, requestingId) ? 1 : 0;
}

uint64_t ZrRemoteConverterClient::UpdateConfig(void*) {
    return ZrRemoteGixClient::UpdateConfig();
}
