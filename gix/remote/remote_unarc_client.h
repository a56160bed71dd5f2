// The IGixUnArc of an archive plug-in that runs in a runner, and the archive
// kind's part of the module channel. Entries are fetched in order and kept
// on a private heap; an opened entry is served back by the runner on a
// channel of its own and read through a file of this process.
//
// Archive kind area (2180 bytes): the extraction folder given to the
// module's Open at 0 (520 bytes); the archive information at 520 (64
// bytes); of the entry asked for, the record's word at offset 4 at 584 and
// its bytes 24 to 71 (size, time and the fields the host does not read) at
// 588, its path at 636 (520 bytes) and its second text at 1156 (512 bytes);
// the channel name of an opened entry at 1668.
#pragma once

#include "gix/abi/gix_unarc.h"
#include "gix/remote/remote_kind_client.h"

enum : int32_t {
    ZrUnArcOpen = 0,
    ZrUnArcGetEntry = 1,
    ZrUnArcOpenEntry = 2,
};

enum : uint32_t {
    ZrUnArcFolderAt = 0,
    ZrUnArcInfoAt = 520,
    ZrUnArcEntryWordAt = 584,
    ZrUnArcEntryFieldsAt = 588,  // 48 bytes: the record's bytes 24 to 71
    ZrUnArcEntryPathAt = 636,
    ZrUnArcEntryTextAt = 1156,
    ZrUnArcEntryChannelAt = 1668,
    ZrUnArcEntryPathBytes = 520,
    ZrUnArcEntryTextBytes = 512,
    ZrUnArcEntryFieldBytes = 48,
};

class ZrRemoteUnArcClient : public ZrRemoteKindClient<ZrRemoteUnArcClient, IGixUnArc> {
public:
    static constexpr const GUID& ChannelKind = ZrChannelKindUnArc;

    bool Load(ZrGixModuleInfo* info, const wchar_t* path, uint32_t bitness,
              IGixUnkProvider* provider);
    // Serves file and folder and opens the archive with the extraction
    // folder; on success the archive information is kept.
    bool Open(IGixFile* file, IGixFolder* folder, const wchar_t* tempFolder);
    // Forgets the information and every entry fetched.
    void DropEntries();

    // The information kept at Open; 0 when there is none.
    uint32_t GIX_CALL GetInfo(const GixArchiveInfo** info) override;
    // Entries below the count fetched come from the cache; the next one is
    // fetched; any later one gives 0.
    uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** entry) override;
    uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

    void ResetKind() override;
    // Entries fetched so far (for tests).
    uint32_t CachedEntries() const { return entryCount; }

    ZrRemoteUnArcClient();
    ~ZrRemoteUnArcClient() override;

private:
    HANDLE heap = nullptr;
    GixArchiveInfo info = {};
    GixArchiveEntry** entries = nullptr;
    uint32_t entryCount = 0;
    uint32_t entryCapacity = 0;
};
