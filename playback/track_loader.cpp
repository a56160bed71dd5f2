/*
 * Resolves a play item into an open file, its folder and, where a decoder plug-in takes it, decode
 * contexts. Open works in a fixed order: archive member, CUE track, conversion, decoding. The
 * middle steps may replace the file, so the later ones work on what the earlier ones left. The
 * loader holds one reference for each file, folder, converter and node it keeps, and
 * ReleaseObjects gives them back. Decode contexts are deleted with the rest unless a Take method
 * has handed them over first.
 */
#include "playback/track_loader.h"

#include <cstring>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/cloneable_file.h"
#include "gix/host/converter_manager.h"
#include "gix/host/converter_record.h"
#include "gix/host/decoder_manager.h"
#include "gix/abi/gix_folder.h"
#include "gix/host/gix_system.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "midi/midi_data.h"
#include "playback/cd_track_number.h"
#include "playback/decode_context.h"

namespace {

// A decoder plug-in takes the extension; MIDI songs are asked for as ".mid".
bool DecoderTakes(const wchar_t* ext) {
    return ZrDecoderManager && ZrDecoderManager->FindForFile(ZrIsMidiExt(ext) ? L".mid" : ext);
}

// Songs whose unconverted file is kept beside the converted one.
bool KeepsUnconverted(const wchar_t* ext) {
    return !ZrStrCmpI(ext, L".zms") || !ZrStrCmpI(ext, L".zmd");
}

}  // namespace

ZrTrackLoader::ZrTrackLoader() : mediaInfo(new ZrMediaInfo(mediaInfoPool, sizeof(mediaInfoPool))) {}

ZrTrackLoader::~ZrTrackLoader() {
    ReleaseObjects();
    mediaInfo->Release();
}

void ZrTrackLoader::ReleaseObjects() {
    // The contexts go before the files and the folder they were opened on. Each pointer is cleared
    // once released, so a second call finds nothing to do.
    delete mainContext;
    mainContext = nullptr;
    delete secondContext;
    secondContext = nullptr;
    // The files first: a converted file may live in the converter's output
    // folder, which goes with the converter.
    for (IGixFile** held : {&file, &unconvertedFile, &secondFile}) {
        if (*held)
            (*held)->Release();
        *held = nullptr;
    }
    if (folder)
        folder->Release();
    folder = nullptr;
    if (converter)
        converter->Release();
    converter = nullptr;
    if (arcNode)
        arcNode->Release();
    arcNode = nullptr;
}

void ZrTrackLoader::Close() {
    cueSheet.Clear();
    cueTrack = nullptr;
    ReleaseObjects();
    mediaInfo->Clear();
    path = L"";
    songNumber = 0;
    name[0] = 0;
    ext[0] = 0;
}

bool ZrTrackLoader::IsDecodable(const wchar_t* fileName) {
    const wchar_t* extension = ZrGetExt(fileName);
    return ZrIsCueFile(extension) || DecoderTakes(extension);
}

ZrDecodeContext* ZrTrackLoader::TakeMainContext() {
    ZrDecodeContext* taken = mainContext;
    // Clearing the member passes ownership on: ReleaseObjects would otherwise delete the context
    // under the player that took it.
    mainContext = nullptr;
    return taken;
}

ZrDecodeContext* ZrTrackLoader::TakeSecondContext() {
    ZrDecodeContext* taken = secondContext;
    secondContext = nullptr;
    return taken;
}

void ZrTrackLoader::TakeName(IGixFile* from) {
    // Emptied first, so that a name left unwritten reads as empty and not as the previous file's.
    // The sizes passed here count bytes, not characters.
    name[0] = 0;
    from->GetFileName(name, sizeof(name));
    ZrStrCpy(ext, ZrGetExt(name), sizeof(ext));
}

bool ZrTrackLoader::Open(const ZrFileName& item, ZrArcNode* node, const ZrMidiOutSettings* ports,
                         const ZrSeqSettings* seq) {
    // A loader can be opened again without a Close in between; what it held goes first.
    if (arcNode || file)
        Close();
    if (!item.container || !item.container[0])
        return false;

    // The item's container and member through the archive node.
    if (node) {
        // An item without a member stands for the container itself, so the container's own file
        // name is selected.
        const wchar_t* member =
            item.member && item.member[0] ? item.member : ZrGetFileName(item.container);
        if (!node->SelectMember(member))
            return false;
        // Taken only once the member is selected, so the return above has nothing to give back. A
        // new node brings its own reference, and arcNode holds one either way.
        node->AddRef();
    } else {
        node = new ZrArcNode;
        if (!node->OpenMember(item.container, item.member)) {
            node->Release();
            return false;
        }
    }
    arcNode = node;
    if (!arcNode->OpenFileAndFolder(&file, &folder, arcNode->GetMemberSize()) || !file) {
        Close();
        return false;
    }
    // A reference of its own, because OpenCueTrack and Convert may release and replace the file.
    unconvertedFile = file;
    unconvertedFile->AddRef();
    TakeName(file);

    // A CUE track changes the file and folder but not ext, which stays that of the sheet. The
    // decoder test further down therefore lets CUE items pass by their sheet's extension.
    if (ZrIsCueFile(ext) && !OpenCueTrack(item)) {
        Close();
        return false;
    }

    // Receives the unconverted file with its reference when Convert keeps it. From here on, each
    // way out must either store it in secondFile or release it.
    IGixFile* held = nullptr;
    Convert(ext, &held);

    if (!ZrIsCueFile(ext) && !DecoderTakes(ext)) {
        // Players of the other kinds open the file themselves; the internal
        // sequencer keeps an unconverted song beside its conversion.
        if (held && ZrIsMidiExt(ext))
            secondFile = held;
        else if (held)
            held->Release();
        path = item;
        return true;
    }

    mainContext = new ZrDecodeContext;
    if (mainContext->OpenFile(file, folder, seq, ports, nullptr)) {
        mainContext->SetRange(cueTrack);
        if (held) {
            mainContext->SelectSong(1, nullptr);
            // The unconverted song, rendered in the format of its conversion.
            const GixSoundInfo& sound = mainContext->GetSoundInfo();
            GixOpenRequest request;
            // Fields that are not set below stay zero.
            memset(&request, 0, sizeof(request));
            request.size = sizeof(request);
            request.sampleRate = sound.sampleRate;
            request.sampleFormat = sound.sampleFormat;
            request.fadeOutLength = sound.fadeOutLength;
            request.loopCount = sound.loopCount;
            ZrDecodeContext* second = new ZrDecodeContext;
            // A failure here does not fail the item: the main context plays alone, and the
            // unconverted file is released.
            if (second->OpenByExt(held, folder, nullptr, &request)) {
                secondFile = held;
                secondContext = second;
            } else {
                delete second;
                held->Release();
            }
        }
        path = item;
        return true;
    }

    // No decoder opened the file. MIDI songs and some CD tracks still count as open without a
    // context; for the rest the loader closes.
    delete mainContext;
    mainContext = nullptr;
    if (ZrIsMidiExt(ext)) {
        // The internal sequencer plays it.
        path = item;
        secondFile = held;
        return true;
    }
    if (held)
        held->Release();
    // A CD track whose number comes out as 0 is accepted without a context.
    if (ZrIsCdaExt(ext) && ZrCDTrackNumber(item.full) == 0) {
        path = item;
        return true;
    }
    Close();
    return false;
}

bool ZrTrackLoader::OpenCueTrack(const ZrFileName& item) {
    // The sheet must be read before the file is replaced by the track's. On failure the sheet
    // stays in the file member and Open closes the loader.
    cueSheet.Open(file);
    cueTrack = cueSheet.FindTrack(item.GetSubSongNumber());
    if (!cueTrack || !folder)
        return false;
    // Sheets name their files with '\'; member paths separate folders with '/'.
    wchar_t target[260];
    // Works on a copy, since the slashes are changed in place and the sheet's own path stays as it
    // was. "disc\a.wav" becomes "disc/a.wav" and is then split into folder and name.
    ZrStrCpy(target, cueTrack->filePath, sizeof(target));
    ZrBackslashToSlash(target);
    wchar_t trackFolderPath[260];
    ZrGetMemberFolder(trackFolderPath, target, sizeof(trackFolderPath));
    IGixFolder* trackFolder = nullptr;
    if (!folder->OpenFolder(trackFolderPath, &trackFolder) || !trackFolder)
        return false;
    IGixFile* trackFile = nullptr;
    if (!trackFolder->OpenFile(ZrGetMemberName(target), &trackFile) || !trackFile) {
        trackFolder->Release();
        return false;
    }
    // Swapped only after both the folder and the file have opened, so a failure leaves the old
    // pair whole. The sheet itself lives on in unconvertedFile.
    file->Release();
    file = trackFile;
    folder->Release();
    folder = trackFolder;
    return true;
}

// On success the file member becomes the converted file, and the converter is kept with it; on
// failure both stay as they were.
void ZrTrackLoader::Convert(const wchar_t* extension, IGixFile** held) {
    *held = nullptr;
    ZrCnvGix* record = ZrConverterManager ? ZrConverterManager->FindForFile(extension) : nullptr;
    IGixConverterWrapper* wrapper = record ? record->CreateWrapper() : nullptr;
    if (!wrapper)
        return;
    IGixFile* converted = nullptr;
    // The order of the tests matters: Convert runs only after a successful Open, and the silence
    // check only sees a file that is not null.
    if (!wrapper->Open(file, folder) || !wrapper->Convert(&converted, mediaInfo, 0xFFFFFFFFu) ||
        !converted || ZrIsSilentMidiFile(converted)) {
        // The item plays unconverted.
        if (converted)
            converted->Release();
        wrapper->Release();
        return;
    }
    IGixFile* wrapped = new ZrGixCloneableFile(nullptr, converted, nullptr);
    converted->Release();
    // The member's reference moves to the caller here, so it needs neither AddRef nor Release.
    if (KeepsUnconverted(extension))
        *held = file;
    else
        file->Release();
    file = wrapped;
    converter = wrapper;
    // Must stay last: Open passes ext itself as the extension, and TakeName overwrites it. An
    // earlier call would make KeepsUnconverted test the new extension.
    TakeName(file);
}
