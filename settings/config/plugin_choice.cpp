/*
 * Takes a snapshot of the plug-ins serving the controller's current song and later compares it
 * with what the managers and the controller answer then. The constructor reduces the song's path
 * to one extension, looks up the converter and the decoder or player by it, and keeps the records
 * in use; Compare repeats the lookups with that same extension. Records are kept as bare pointers
 * and their enable state is read through them later, so they must outlive the snapshot.
 */
#include "settings/config/plugin_choice.h"

#include <algorithm>
#include <cstdlib>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "base/files/zr_file_name.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/player_manager.h"
#include "gix/host/unarc_manager.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "playback/media_player.h"

namespace {

constexpr size_t kLongestExtension = 127;

// A null record counts as not disabled, so an empty playing slot or a missing output does not ask
// for anything.
bool Disabled(const ZrGix* record) {
    return record && record->Enabled == 0;
}

}  // namespace

std::wstring ZrSongPluginExtension(const std::wstring& extension, const wchar_t* referenced) {
    if (!ZrIsCueFile(extension.c_str()) || !referenced || !referenced[0])
        return extension;
    std::wstring file = referenced;
    // Cuts off the start position: "a.flac>90" leaves "a.flac". Without a '>' find gives npos and
    // substr keeps the whole text.
    file = file.substr(0, file.find(L'>'));
    return ZrGetExt(file.c_str());
}

std::wstring ZrReadCueReferencedFile(const ZrFileName& song) {
    if (!song.full || !ZrIsCueFile(ZrGetExt(song.full)))
        return L"";
    std::wstring referenced;
    ZrArcNode* node = new ZrArcNode;
    IGixFile* file = nullptr;
    ZrCueSheet sheet;
    if (node->OpenMember(song.container, song.member) &&
        node->OpenFile(&file, node->GetMemberSize()) && sheet.Open(file)) {
        if (const ZrCueTrack* track = sheet.FindTrack(song.GetSubSongNumber()))
            referenced = track->info->Lookup(L"Refferenced File");
    }
    // file is still null when a step before or at OpenFile failed. The node is given back on
    // success and failure alike.
    if (file)
        file->Release();
    node->Release();
    return referenced;
}

ZrPluginChoice::ZrPluginChoice(ZrMediaPlayer& controller) : controller(controller) {
    const ZrFileName& path = controller.path;
    extension = ZrGetExt(path.container ? path.container : L"");
    // A member's extension replaces the container's only when the container is an archive.
    if (path.member && path.member[0] && ZrIsArchivePath(extension.c_str()))
        extension = ZrGetExt(path.member);
    if (ZrIsCueFile(extension.c_str())) {
        ZrMediaInfo* info = controller.GetMediaInfo();
        wchar_t referenced[520] = {};
        if (info)
            info->GetValue(L"Refferenced File", referenced, sizeof(referenced));
        extension = ZrSongPluginExtension(extension, referenced);
    }
    extension.resize(std::min(extension.size(), kLongestExtension));
    converter = ZrConverterManager ? ZrConverterManager->FindForFile(extension.c_str()) : nullptr;
    chosen = ChosenPlayer();
    loaderConverter = controller.GetConverterGix();
    playing[0] = controller.GetPlayingGix(0);
    playing[1] = controller.GetPlayingGix(1);
    output = controller.GetOutputDeviceGix();
    archive = controller.GetArchiveGixes(&archives);
}

ZrPluginChoice::~ZrPluginChoice() {
    free(archives);
}

ZrGix* ZrPluginChoice::ChosenPlayer() const {
    ZrGix* decoder = ZrDecoderManager ? ZrDecoderManager->FindForFile(extension.c_str()) : nullptr;
    if (decoder)
        return decoder;
    return ZrPlayerManager ? ZrPlayerManager->FindForFile(extension.c_str()) : nullptr;
}

bool ZrPluginChoice::Compare(bool* outputDisabled, const wchar_t* portA,
                             const std::function<void()>& selectFirstTemplate) {
    // A changed converter alone is enough to reopen, so true stands unless the converter is the
    // same. Then a disabled playing plug-in still forces it, a .mid song is otherwise left open,
    // and other songs reopen when ChosenPlayer gives another record than before.
    bool restart = true;
    ZrCnvGix* converterNow =
        ZrConverterManager ? ZrConverterManager->FindForFile(extension.c_str()) : nullptr;
    if (converterNow == converter) {
        if (Disabled(playing[0]) || Disabled(playing[1]))
            restart = true;
        else if (ZrStrCmpI(extension.c_str(), L".mid") == 0)
            restart = false;
        else
            restart = ChosenPlayer() != chosen;
    }
    if (outputDisabled)
        *outputDisabled = Disabled(output);

    if (portA && portA[0]) {
        ZrGix* named = ZrDecoderManager ? ZrDecoderManager->FindByPath(portA) : nullptr;
        if (!named && ZrPlayerManager)
            named = ZrPlayerManager->FindByPath(portA);
        // The callback runs even when the song itself can stay open.
        if (Disabled(named)) {
            if (selectFirstTemplate)
                selectFirstTemplate();
            if (named == playing[0])
                restart = true;
        }
    }
    if (restart)
        return true;

    ZrArcGix** now = nullptr;
    ZrArcGix* archiveNow = controller.GetArchiveGixes(&now);
    bool differs = archiveNow != archive || (now == nullptr) != (archives == nullptr);
    // Walks both null-terminated lists in step: {A, B, null} against {A, null} differs at index 1.
    // Equal lists stop at their common null, so neither is read past its end.
    for (size_t i = 0; !differs && now && archives; i++) {
        if (now[i] != archives[i])
            differs = true;
        if (!now[i] || !archives[i])
            break;
    }
    free(now);
    return differs;
}
