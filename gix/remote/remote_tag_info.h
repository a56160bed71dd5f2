// A song's tag store across processes. For one Select or Convert call the
// player serves its IGixTagInfo with ZrRemoteTagInfoServer; the runner hands
// the plug-in ZrRemoteTagInfoClient, which forwards every operation. Values of
// any size travel: a payload of 8192 bytes or more goes through an extra
// page-file mapping named at offset 4.
//
// Data area (8452 bytes): u32 payload form at 0 (0 inline, 1 named mapping),
// 8192 bytes of payload at 4, then the channel names of the file (8196) and
// folder (8324) that the runner serves back for ReadStandardTag.
#pragma once

#include "gix/remote/remote_channel.h"
#include "gix/host/tag_info_base.h"

class ZrRemoteFileServer;

enum : int32_t {
    ZrTagSetValue = 0,
    ZrTagSkipReader = 1,
    ZrTagReadStandard = 2,
    ZrTagSetOverwrite = 3,
    ZrTagAddPicture = 4,
    ZrTagGetValue = 5,
};

enum : uint32_t {
    ZrTagPayloadBytes = 8192,
    ZrTagFileChannelAt = 8196,
    ZrTagFolderChannelAt = 8324,
};

class ZrRemoteTagInfoServer : public ZrRemoteServerBase {
public:
    ZrRemoteTagInfoServer();
    bool Serve(IGixTagInfo* tags, const wchar_t* name, DWORD servingId, DWORD requestingId,
               bool create);

protected:
    ~ZrRemoteTagInfoServer() override;
    void Dispatch() override;

private:
    bool AttachReadFiles();
    void DropReadFiles();

    IGixTagInfo* tags = nullptr;
    IGixFile* readFile = nullptr;
    IGixFolder* readFolder = nullptr;
};

// The runner's half: a tag store whose every operation is a command.
class ZrRemoteTagInfoClient : public ZrGixTagInfo {
public:
    ZrRemoteTagInfoClient();
    bool Attach(const wchar_t* name, DWORD servingId, DWORD requestingId);

    int32_t GIX_CALL ReadStandardTag(IGixFile* file, IGixFolder* folder, uint32_t type,
                                     uint32_t flags) override;
    uint32_t GIX_CALL GetValue(const wchar_t* name, wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL SetOverwrite(uint32_t on) override;
    uint32_t GIX_CALL AddPicture(uint32_t pictureType, const wchar_t* typeName,
                                 const wchar_t* mimeType, const wchar_t* description, int32_t width,
                                 int32_t height, const void* data, uint32_t bytes) override;
    uint32_t SetValue(const wchar_t* name, const wchar_t* value) override;

protected:
    ~ZrRemoteTagInfoClient() override;

private:
    class Channel : public ZrRemoteClientBase {
    public:
        Channel() : ZrRemoteClientBase(ZrChannelDataTagInfo, ZrChannelKindTagInfo) {}
        wchar_t* GetDescription(wchar_t* buffer, int bytes) override;
    };

    bool Send(int32_t command, const wchar_t* const* strings, int count, const void* extra,
              uint32_t extraBytes, uint32_t roomBytes, uint64_t argument1, uint64_t argument2,
              uint64_t preset, wchar_t* answer, uint32_t answerBytes);
    void ServeReadFiles(IGixFile* file, IGixFolder* folder);
    void DropReadServers();

    Channel channel;
    CRITICAL_SECTION lock;
    ZrRemoteFileServer* fileServer = nullptr;
    ZrRemoteFileServer* folderServer = nullptr;
};
