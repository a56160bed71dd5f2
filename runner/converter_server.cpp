/*
 * Carries out the converter commands that arrive through a channel and puts the results in its
 * header and kind area. Open replaces the current converter with one for the attached file, and
 * Convert then runs it and serves the resulting file back. In both, argument3 is cleared first, so
 * every early return reports 0.
 */
#include "runner/converter_server.h"

#include <cstring>

#include "gix/remote/remote_converter_client.h"
#include "gix/remote/remote_tag_info.h"
#include "runner/served_objects.h"

bool ZrRunnerConverterKind::SetInfo(ZrGixModuleInfo* out, const Info& info) {
    // The first value is the pointer width of this process in bits, 64 in a 64-bit runner.
    return out->Set(sizeof(void*) * 8, info.interfaceVersion, info.pluginVersion,
                    info.instanceLimit, info.pluginId, info.hasConfig, info.tagFlags,
                    info.description, info.credits, info.extensions, info.secondExtensions);
}

ZrRunnerConverterServer::ZrRunnerConverterServer()
    : ZrRunnerKindServer(ZrKindAreaConverter, ZrChannelKindConverter) {}

ZrRunnerConverterServer::~ZrRunnerConverterServer() {
    ReleaseModule();
}

void ZrRunnerConverterServer::Open() {
    header->argument3 = 0;
    // The previous converter goes before any check, so a failed Open leaves none open.
    ReleaseInstance();
    if (!module)
        return;
    wchar_t outputFolder[MAX_PATH];
    if (!ZrCopyPeerText(outputFolder, sizeof(outputFolder),
                        reinterpret_cast<const wchar_t*>(KindArea() + ZrConverterFolderAt),
                        ZrModulePathBytes))
        return;
    if (!AttachFileAndFolder())
        return;
    IGixConverter* opened = nullptr;
    const uint32_t result = module->Open(file, folder, outputFolder, &opened);
    // Success needs both a nonzero result and an object. An object that comes with a zero result
    // is released here, or it would leak.
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    instance = opened;
    header->argument3 = result;
}

void ZrRunnerConverterServer::Convert() {
    const uint32_t flags = static_cast<uint32_t>(header->argument1);
    const bool tagsOnly = header->argument2 != 0;
    header->argument3 = 0;
    unsigned char* outputField = KindArea() + ZrConverterOutputAt;
    // Cleared so that the player does not find the name of an earlier output when this conversion
    // gives none.
    memset(outputField, 0, ZrChannelNameBytes);
    if (!instance)
        return;
    ZrRemoteTagInfoClient* tags = nullptr;
    if (!AttachServedTags(&tags))
        return;
    IGixFile* output = nullptr;
    // With tagsOnly the converter gets a null output pointer, so no file can come back and just
    // the tags are filled.
    const uint32_t result = instance->Convert(tagsOnly ? nullptr : &output, tags, flags);
    if (tags)
        tags->Release();
    // The file is served if the conversion succeeded, but this reference is released either way.
    if (output) {
        if (result)
            ZrServeFileBack(output, servingId, PlayerId(), outputField);
        output->Release();
    }
    header->argument3 = result;
}

// An unknown command is ignored and leaves the header as it is.
void ZrRunnerConverterServer::DispatchKind(int32_t command) {
    switch (command) {
    case ZrConverterOpen: Open(); break;
    case ZrConverterConvert: Convert(); break;
    default: break;
    }
}
