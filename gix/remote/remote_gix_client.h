// The requesting side of a module channel: a plug-in loaded by a runner. The
// client loads the module there, reads its module information, lets it list
// and apply its settings, and serves the player's objects that the plug-in
// needs (file, folder, tag store, settings store) each on a channel of its
// own. The kind clients (decoder, player, ...) derive from it and add their
// kind's commands; their last Release returns the whole connection to the
// pool for the next plug-in of the kind.
//
// One requesting thread at a time: every command runs under the client's lock.
#pragma once

#include <memory>

#include "gix/host/module_info.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_module_layout.h"

struct GixOpenRequest;
struct IGixConfigEnumerator;
struct IGixFile;
struct IGixFolder;
struct IGixTagInfo;
struct IGixUnkProvider;
class ZrRemoteConfigServer;
class ZrFileBulkKeeper;
class ZrRemoteFileServer;
class ZrRemoteTagInfoServer;

// Writes an open request at `at` as it travels to the runner: its first 96
// bytes and the 32-bit field at 96, exactly 100 bytes; without a request, 100
// zero bytes that carry only the size 100.
void ZrPutOpenRequest(unsigned char* at, const GixOpenRequest* request);

class ZrRemoteGixClient : public ZrRemoteClientBase {
public:
    // kindAreaBytes: the kind's area behind the module data area; serverName
    // names the runner's side in the not-answering box.
    ZrRemoteGixClient(uint32_t kindAreaBytes, const GUID& kind, const wchar_t* serverName);
    ~ZrRemoteGixClient() override;

    // The server's name and the plug-in's path.
    wchar_t* GetDescription(wchar_t* buffer, int bytes) override;
    // Sends the release command, drops the servers and the kind's resources,
    // sends the idle command and puts the client into the pool (false).
    bool ReturnToPool() override;
    // Drops what the kind keeps for its area (sample mappings ...).
    virtual void ResetKind() = 0;

    // Starts (or reuses) the runner of the bitness and loads the plug-in there.
    bool LoadModule(const wchar_t* kindWord, const wchar_t* path, uint32_t bitness,
                    IGixUnkProvider* provider);
    // LoadModule, then, with info, GetModuleInfo.
    bool LoadWithInfo(const wchar_t* kindWord, ZrGixModuleInfo* info, const wchar_t* path,
                      uint32_t bitness, IGixUnkProvider* provider);
    void UnloadModule();
    // The module information the runner reports, checked: false when the
    // runner gives none or a record that is not well formed.
    bool GetModuleInfo(ZrGixModuleInfo* out);
    uint64_t UpdateConfig();
    bool EnumConfig(IGixConfigEnumerator* enumerator);
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text);
    // Serve the objects a plug-in call needs (once each until dropped).
    bool ServeFileAndFolder(IGixFile* file, IGixFolder* folder);
    // Serves the tag store of one Select or Convert on a new name, which the
    // runner reads for that call; without a store it names none. False when a
    // store was given and could not be served: the call must then fail, not
    // go on without it.
    bool ServeTagInfo(IGixTagInfo* tags);
    void DropTagInfo();
    void DropFileAndFolder();

    // The kind area, null without a channel.
    unsigned char* KindArea() const { return data ? data + ZrModuleKindArea : nullptr; }
    uint32_t KindAreaBytes() const { return dataSize - ZrModuleKindArea; }

protected:
    // A kind command under the client's lock; false when the call failed.
    // The answer is watched for about spinMicroseconds before this side sleeps.
    bool KindCall(int32_t command, uint64_t argument1, uint64_t argument2, uint64_t preset,
                  uint64_t* answer, int spinMicroseconds = ZrRequesterSpinMicroseconds);
    void Lock() { EnterCriticalSection(&lock); }
    void Unlock() { LeaveCriticalSection(&lock); }

private:
    void DropServers();
    void CloseSettingsEvents();

    const wchar_t* serverName;
    CRITICAL_SECTION lock;
    HANDLE settingsEvents[3] = {};
    ZrRemoteFileServer* fileServer = nullptr;
    ZrRemoteFileServer* folderServer = nullptr;
    ZrRemoteTagInfoServer* tagServer = nullptr;
    ZrRemoteConfigServer* configServer = nullptr;
    // The bulk mapping of the song files served to the runner, kept from one
    // song for the next (with the runner, while the client is pooled).
    std::shared_ptr<ZrFileBulkKeeper> bulkKeeper;
    // The channel names of file, folder, tag store and settings store.
    static constexpr int ZrServedTags = 2;
    wchar_t names[4][ZrChannelNameLetters + 1] = {};
};
