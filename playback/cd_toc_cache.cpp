#include "playback/cd_toc_cache.h"

#include <dbt.h>

#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "playback/cd_player.h"

namespace {

constexpr int CachedLengths = 100;

// One drive's disc. A track count of 0 marks a disc to be read again.
struct CdTocRecord {
    uint32_t lengths[CachedLengths];  // [0] the total, [1..99] the tracks
    int32_t trackCount;
    uint32_t discId;
    wchar_t drive;  // 0: the slot is unused
    ZrCDPlayer* holder;
};

// One slot per drive letter: drives are named by A..Z only.
CdTocRecord records[26] = {};

CdTocRecord* Find(wchar_t drive) {
    if (drive < L'A' || drive > L'Z')
        return nullptr;
    CdTocRecord& record = records[drive - L'A'];
    return record.drive ? &record : nullptr;
}

}  // namespace

void ZrCdTocStore(wchar_t drive, const uint32_t* lengths, int32_t trackCount, uint32_t discId,
                  ZrCDPlayer* holder) {
    if (drive < L'A' || drive > L'Z')
        return;
    CdTocRecord& record = records[drive - L'A'];
    for (int i = 0; i < CachedLengths; ++i)
        record.lengths[i] = i <= trackCount ? lengths[i] : 0;
    record.trackCount = trackCount;
    record.discId = discId;
    record.drive = drive;
    record.holder = holder;
}

void ZrCdTocRelease(ZrCDPlayer* holder) {
    for (CdTocRecord& record : records)
        if (record.holder == holder)
            record.holder = nullptr;
}

bool ZrCDGetToc(const wchar_t* path, int32_t* trackCount, uint32_t* discId, uint32_t* lengths,
                int n) {
    if (n > CachedLengths)
        n = CachedLengths;
    if (n < 0 || !lengths)
        n = 0;
    auto give = [&](const CdTocRecord* record) {
        if (trackCount)
            *trackCount = record ? record->trackCount : 0;
        if (discId)
            *discId = record ? record->discId : 0;
        for (int i = 0; i < n; ++i)
            lengths[i] = record ? record->lengths[i] : 0;
        return record != nullptr;
    };
    const wchar_t drive = path ? ZrCharUpper(path[0]) : 0;
    if (drive < L'A' || drive > L'Z')
        return give(nullptr);
    const CdTocRecord* record = Find(drive);
    if (record && record->trackCount)
        return give(record);

    wchar_t disc[16] = {drive, L':', L'\\', 0};
    ZrStrCat(disc, L"::AudioCD::", sizeof(disc));
    // The disc as a play item: its track file through an archive node.
    ZrCDPlayer reader;
    bool read = false;
    ZrArcNode* node = new ZrArcNode;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    if (node->OpenMember(disc, L"") && node->OpenFileAndFolder(&file, &folder, 0))
        read = reader.Open(file, folder) != 0;
    reader.Close();
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    node->Release();
    record = Find(drive);
    // A disc that could not be read is not reported as a disc without
    // tracks: a stale record gives false like a missing one.
    if (!read || !record || !record->trackCount)
        return give(nullptr);
    return give(record);
}

void ZrCDOnDeviceChange(WPARAM wParam, LPARAM lParam) {
    if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE)
        return;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_VOLUME)
        return;
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
    if (!(volume->dbcv_flags & DBTF_MEDIA))
        return;
    for (int bit = 0; bit < 26; ++bit) {
        if (!(volume->dbcv_unitmask & (1u << bit)))
            continue;
        CdTocRecord& record = records[bit];
        if (!record.drive)
            continue;
        if (record.holder)
            record.holder->Close();
        record.holder = nullptr;
        record.trackCount = 0;
        record.discId = 0;
    }
}

void ZrClearCdTocCache() {
    for (CdTocRecord& record : records)
        record = CdTocRecord{};
}
