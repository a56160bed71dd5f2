#include "gix/files/archive_open.h"

#include "base/files/temp_folder.h"
#include "base/files/zr_path.h"
#include "gix/files/arc_index.h"
#include "gix/abi/gix_file.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"

ZrArcIndex* ZrOpenArchiveIndex(IGixFile* file, IGixFolder* folder) {
    if (!file || !ZrArchiveManager)
        return nullptr;
    wchar_t name[MAX_PATH];
    name[0] = 0;
    const uint32_t needed = file->GetFileName(name, sizeof(name));
    if (needed == 0 || needed > sizeof(name) || !name[0])
        return nullptr;
    // Members may name themselves with their folders.
    ZrArcGix* record = ZrArchiveManager->FindForFile(ZrGetExt(ZrGetMemberName(name)));
    if (!record)
        return nullptr;
    wchar_t extraction[MAX_PATH];
    ZrMakeTempName(extraction, L"\\", sizeof(extraction));
    if (!extraction[0])
        return nullptr;
    IGixUnArcWrapper* wrapper = record->CreateWrapper();
    if (!wrapper)
        return nullptr;
    if (!wrapper->Open(file, folder, extraction)) {
        wrapper->Release();
        return nullptr;
    }
    // The host extracts its copies into a folder of its own: the plug-in,
    // which may make links in its folder, is never given it.
    ZrArcIndex* index = new ZrArcIndex(wrapper->AsUnArc(), nullptr);
    wrapper->Release();
    return index;
}
