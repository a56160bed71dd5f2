/*
 * Lets a plug-in in a runner use the player's tag store. The client packs strings, raw bytes and
 * room for an answer into the channel's data area, or into a named mapping when they are too
 * large; the server copies and parses them in Dispatch and calls the IGixTagInfo it holds. Results
 * return in argument 3, text in the room. To read a standard tag, the client in turn serves its
 * file and folder on separate channels during that call. The client's lock covers each request,
 * because all share one data area.
 */
#include "gix/remote/remote_tag_info.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "base/text/zr_string.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/remote/remote_file.h"
#include "gix/remote/remote_payload.h"

namespace {

// The first four bytes of the data area hold one of these. At offset 4 then follows either the
// payload itself or the name of the mapping that holds it.
enum : uint32_t {
    FormInline = 0,
    FormMapping = 1,
};

// A null string is sent as an empty one, so the reader finds the number of strings it expects.
const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

}  // namespace

ZrRemoteTagInfoServer::ZrRemoteTagInfoServer()
    : ZrRemoteServerBase(ZrChannelDataTagInfo, ZrChannelKindTagInfo) {}

ZrRemoteTagInfoServer::~ZrRemoteTagInfoServer() {
    DropReadFiles();
    if (tags)
        tags->Release();
}

bool ZrRemoteTagInfoServer::Serve(IGixTagInfo* store, const wchar_t* name, DWORD serving,
                                  DWORD requestingProcess, bool create) {
    if (!store || !Open(name, serving, requestingProcess, create))
        return false;
    // The store is set and referenced before Start, because Dispatch ignores every command while
    // tags is null.
    tags = store;
    tags->AddRef();
    Start(true);
    return true;
}

bool ZrRemoteTagInfoServer::AttachReadFiles() {
    // The file is required and the folder is optional: without a folder channel that can be
    // attached, readFolder stays null and the read goes on.
    if (readFile)
        return true;
    wchar_t name[ZrChannelNameBytes / 2];
    // The runner serves these back: it is the serving side of their channels.
    if (!ZrCopyPeerText(name, sizeof(name),
                        reinterpret_cast<const wchar_t*>(data + ZrTagFileChannelAt),
                        ZrChannelNameBytes) ||
        !name[0] || !ZrRemoteFileClient::Attach(&readFile, name, requestingId, servingId))
        return false;
    if (ZrCopyPeerText(name, sizeof(name),
                       reinterpret_cast<const wchar_t*>(data + ZrTagFolderChannelAt),
                       ZrChannelNameBytes) &&
        name[0]) {
        ZrRemoteFolderClient* folder = new ZrRemoteFolderClient;
        if (folder->Attach(name, requestingId, servingId))
            readFolder = folder;
        else
            folder->Release();
    }
    return true;
}

void ZrRemoteTagInfoServer::DropReadFiles() {
    if (readFile)
        readFile->Release();
    if (readFolder)
        readFolder->Release();
    // Both must become null: each read brings new channel names, and AttachReadFiles would
    // otherwise keep the old file.
    readFile = nullptr;
    readFolder = nullptr;
}

void ZrRemoteTagInfoServer::Dispatch() {
    // The header is shared with the other process, so the command and arguments are read once and
    // later steps use these copies.
    const int32_t command = header->command;
    const uint64_t argument1 = header->argument1;
    const uint64_t argument2 = header->argument2;
    if (!tags)
        return;
    switch (command) {
    case ZrTagSkipReader: tags->SetValueWW(nullptr, -1, nullptr, -1); return;
    case ZrTagSetOverwrite: tags->SetOverwrite(argument1 != 0 ? 1 : 0); return;
    case ZrTagReadStandard: {
        const uint32_t type = static_cast<uint32_t>(argument1);
        // Type 0 goes to the store without a file, so no channel is attached.
        if (type == 0) {
            header->argument3 =
                static_cast<uint32_t>(tags->ReadStandardTag(nullptr, nullptr, 0, 0));
            return;
        }
        // Returning here leaves argument 3 as the client preset it, 0xFFFFFFFF, which the client
        // reads as -1.
        if (!AttachReadFiles())
            return;
        header->argument3 = static_cast<uint32_t>(
            tags->ReadStandardTag(readFile, readFolder, type, static_cast<uint32_t>(argument2)));
        // Released before the request ends, because the client shuts its file servers down once
        // its call returns.
        DropReadFiles();
        return;
    }
    // These three carry a payload and go on to the parsing below; every other command has returned
    // by now.
    case ZrTagSetValue:
    case ZrTagAddPicture:
    case ZrTagGetValue: break;
    default: return;
    }
    uint32_t form;
    memcpy(&form, data, 4);
    ZrPeerPayload payload;
    if (form == FormInline)
        payload.UseInline(data + 4, ZrTagPayloadBytes);
    else if (form != FormMapping || !payload.OpenNamed(reinterpret_cast<wchar_t*>(data + 4)))
        return;
    // Parsing works on the private copy, while payload.Write below still reaches the shared bytes.
    ZrPayloadReader reader(payload.Copy(), payload.Size());
    if (command == ZrTagSetValue) {
        const wchar_t* name = reader.NextString();
        const wchar_t* value = reader.NextString();
        if (name && value)
            tags->SetValueWW(name, -1, value, -1);
    } else if (command == ZrTagAddPicture) {
        const wchar_t* typeName = reader.NextString();
        const wchar_t* mimeType = reader.NextString();
        const wchar_t* description = reader.NextString();
        // Argument 1 holds the byte count above and the picture type below: 1000 bytes of type 3
        // arrive as 0x000003E800000003.
        const uint32_t bytes = static_cast<uint32_t>(argument1 >> 32);
        // A description that was read proves that the two strings before it were read as well, as
        // the reader's failure sticks. A count of 0 still gives a non-null pointer, so an empty
        // picture is passed on.
        const unsigned char* picture = description ? reader.NextBytes(bytes) : nullptr;
        if (picture)
            tags->AddPicture(static_cast<uint32_t>(argument1), typeName, mimeType, description,
                             static_cast<int32_t>(static_cast<uint32_t>(argument2)),
                             static_cast<int32_t>(static_cast<uint32_t>(argument2 >> 32)), picture,
                             bytes);
    } else {
        const wchar_t* name = reader.NextString();
        // The room for the answer begins right after the name, so its offset is taken before
        // NextBytes moves on.
        const uint32_t at = reader.Offset();
        const uint32_t bytes = static_cast<uint32_t>(argument1);
        // NextBytes serves here as a bounds test: the room must lie wholly inside the payload.
        if (!name || bytes < 2 || !reader.NextBytes(bytes))
            return;
        // For 7 bytes the buffer has 4 units, the store is offered 6 bytes, unit 2 is forced to
        // zero and 6 bytes are written back. The answer is thus terminated whatever the store
        // wrote.
        std::vector<wchar_t> answer(bytes / 2 + 1, 0);
        const uint32_t result = tags->GetValue(name, answer.data(), bytes & ~1u);
        answer[bytes / 2 - 1] = 0;
        payload.Write(at, answer.data(), bytes & ~1u);
        header->argument3 = result;
    }
}

// ---------------------------------------------------------------------------

wchar_t* ZrRemoteTagInfoClient::Channel::GetDescription(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, L"RemoteTagInfoServer", bytes);
    return buffer;
}

ZrRemoteTagInfoClient::ZrRemoteTagInfoClient() {
    InitializeCriticalSection(&lock);
}

ZrRemoteTagInfoClient::~ZrRemoteTagInfoClient() {
    // The servers go first, while the channel's data area is still there for their names to be
    // cleared in; the lock goes last.
    DropReadServers();
    channel.Close();
    DeleteCriticalSection(&lock);
}

bool ZrRemoteTagInfoClient::Attach(const wchar_t* name, DWORD serving, DWORD requestingProcess) {
    return channel.OpenChannel(name, serving, requestingProcess, false);
}

// Lays out the strings with their terminators, then the extra bytes, then roomBytes of zeroed
// room, and makes the call. Callers hold the lock, as the data area is in use until the answer has
// been copied out.
bool ZrRemoteTagInfoClient::Send(int32_t command, const wchar_t* const* strings, int count,
                                 const void* extra, uint32_t extraSize, uint32_t roomBytes,
                                 uint64_t argument1, uint64_t argument2, uint64_t preset,
                                 wchar_t* answer, uint32_t answerBytes) {
    unsigned char* area = channel.Data();
    if (!area)
        return false;
    // Summed in 64 bits, so that large counts cannot wrap before the limit is tested.
    uint64_t size = 0;
    for (int i = 0; i < count; ++i)
        size += (wcslen(OrEmpty(strings[i])) + 1) * sizeof(wchar_t);
    size += extraSize;
    size += roomBytes;
    if (size > 0x7FFFFFFF)
        return false;
    HANDLE mapping = nullptr;
    unsigned char* target = area + 4;
    uint32_t form = FormInline;
    // A payload of exactly ZrTagPayloadBytes already takes the mapping; inline ones are smaller.
    if (size >= ZrTagPayloadBytes) {
        wchar_t name[ZrChannelNameLetters + 1];
        ZrMakeChannelName(name, sizeof(name));
        mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     static_cast<DWORD>(size), name);
        // CreateFileMappingW also succeeds for a name in use and then returns the existing
        // mapping, whose size and contents belong to someone else. The last error has to be read
        // before another call changes it.
        if (mapping && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mapping);
            mapping = nullptr;
        }
        target =
            mapping
                ? static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))
                : nullptr;
        if (!target) {
            if (mapping)
                CloseHandle(mapping);
            return false;
        }
        form = FormMapping;
        // The whole name field is cleared first, so nothing of an earlier inline payload stays
        // behind the name.
        memset(area + 4, 0, ZrChannelNameBytes);
        memcpy(area + 4, name, sizeof(name));
    }
    memcpy(area, &form, 4);
    unsigned char* at = target;
    for (int i = 0; i < count; ++i) {
        const wchar_t* text = OrEmpty(strings[i]);
        const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
        memcpy(at, text, bytes);
        at += bytes;
    }
    if (extraSize) {
        memcpy(at, extra, extraSize);
        at += extraSize;
    }
    // The pointer is not advanced past the room, because the answer is read from there after the
    // call.
    if (roomBytes)
        memset(at, 0, roomBytes);
    const bool ok = channel.Call(command, argument1, argument2, preset);
    if (ok && answer && answerBytes >= 2) {
        // Copied with the room's bound: the player writes it.
        const uint32_t units = (roomBytes < answerBytes ? roomBytes : answerBytes) / 2;
        // With a room of 6 bytes and a buffer of 7 there are 3 units: at most two characters are
        // copied and the third place is kept for the zero.
        uint32_t i = 0;
        for (; i + 1 < units; ++i) {
            wchar_t ch;
            memcpy(&ch, at + i * 2, 2);
            if (!ch)
                break;
            answer[i] = ch;
        }
        answer[i] = 0;
    }
    // The mapping must outlive both the call, during which the server opens it by name, and the
    // copying of the answer.
    if (mapping) {
        UnmapViewOfFile(target);
        CloseHandle(mapping);
    }
    return ok;
}

uint32_t ZrRemoteTagInfoClient::SetValue(const wchar_t* name, const wchar_t* value) {
    EnterCriticalSection(&lock);
    // Two nulls are a request of their own, the skip-reader command; a single null sends nothing.
    // The result is 1 in each case and does not tell whether a call succeeded.
    if (!name && !value) {
        channel.Call(ZrTagSkipReader, 0, 0, 0);
    } else if (name && value) {
        const wchar_t* strings[2] = {name, value};
        Send(ZrTagSetValue, strings, 2, nullptr, 0, 0, 0, 0, 0, nullptr, 0);
    }
    LeaveCriticalSection(&lock);
    return 1;
}

uint32_t ZrRemoteTagInfoClient::GetValue(const wchar_t* name, wchar_t* buffer, uint32_t bytes) {
    if (buffer && bytes >= 2)
        buffer[0] = 0;
    if (!name || !name[0])
        return 0;
    const wchar_t* strings[1] = {name};
    EnterCriticalSection(&lock);
    uint32_t result = 0;
    wchar_t* answer = bytes >= 2 && buffer ? buffer : nullptr;
    // The room is rounded down to whole UTF-16 units, while argument 1 carries the caller's byte
    // count.
    if (Send(ZrTagGetValue, strings, 1, nullptr, 0, bytes & ~1u, bytes, 0, 0, answer, bytes))
        result = static_cast<uint32_t>(channel.Answer());
    // A result of 0 or 1 counts as no value, so whatever was copied is emptied again.
    if (result <= 1 && buffer && bytes >= 2)
        buffer[0] = 0;
    LeaveCriticalSection(&lock);
    return result;
}

void ZrRemoteTagInfoClient::DropReadServers() {
    if (fileServer) {
        fileServer->SignalExit();
        fileServer->Release();
        fileServer = nullptr;
    }
    if (folderServer) {
        folderServer->SignalExit();
        folderServer->Release();
        folderServer = nullptr;
    }
    // Empty names tell the server that there is nothing to attach; names left over would lead it
    // to channels that are gone.
    if (unsigned char* area = channel.Data()) {
        memset(area + ZrTagFileChannelAt, 0, ZrChannelNameBytes);
        memset(area + ZrTagFolderChannelAt, 0, ZrChannelNameBytes);
    }
}

void ZrRemoteTagInfoClient::ServeReadFiles(IGixFile* file, IGixFolder* folder) {
    DropReadServers();
    unsigned char* area = channel.Data();
    // Without a file both names stay empty, and the server then refuses each type but 0.
    if (!area || !file)
        return;
    // This side serves them: the roles of the tag channel are exchanged.
    const DWORD serving = channel.RequestingProcessId();
    const DWORD requestingProcess = channel.ServingProcessId();
    wchar_t name[ZrChannelNameLetters + 1];
    ZrMakeChannelName(name, sizeof(name));
    fileServer = new ZrRemoteFileServer;
    if (!fileServer->Serve(file, nullptr, name, serving, requestingProcess, true)) {
        fileServer->Release();
        fileServer = nullptr;
        return;
    }
    // The name is published after the server is up, so the other side never finds a name that
    // nobody serves.
    ZrStrCpy(reinterpret_cast<wchar_t*>(area + ZrTagFileChannelAt), name, ZrChannelNameBytes);
    if (!folder)
        return;
    ZrMakeChannelName(name, sizeof(name));
    folderServer = new ZrRemoteFileServer;
    if (!folderServer->Serve(nullptr, folder, name, serving, requestingProcess, true)) {
        // A folder that cannot be served is left out, and the file stays served alone.
        folderServer->Release();
        folderServer = nullptr;
        return;
    }
    ZrStrCpy(reinterpret_cast<wchar_t*>(area + ZrTagFolderChannelAt), name, ZrChannelNameBytes);
}

int32_t ZrRemoteTagInfoClient::ReadStandardTag(IGixFile* file, IGixFolder* folder, uint32_t type,
                                               uint32_t flags) {
    EnterCriticalSection(&lock);
    // The servers have to stand before the call, since the player opens the file while it handles
    // the command. They are dropped afterwards whether or not it succeeded.
    ServeReadFiles(file, folder);
    int32_t result = -1;
    if (channel.Call(ZrTagReadStandard, type, flags, 0xFFFFFFFFu))
        result = static_cast<int32_t>(static_cast<uint32_t>(channel.Answer()));
    DropReadServers();
    LeaveCriticalSection(&lock);
    return result;
}

uint32_t ZrRemoteTagInfoClient::SetOverwrite(uint32_t on) {
    EnterCriticalSection(&lock);
    const bool ok = channel.Call(ZrTagSetOverwrite, on, 0, 0);
    LeaveCriticalSection(&lock);
    return ok ? 1 : 0;
}

uint32_t ZrRemoteTagInfoClient::AddPicture(uint32_t pictureType, const wchar_t* typeName,
                                           const wchar_t* mimeType, const wchar_t* description,
                                           int32_t width, int32_t height, const void* bytes,
                                           uint32_t count) {
    // A null pointer is accepted with a count of 0, where nothing is copied from it.
    if (!bytes && count)
        return 0;
    const wchar_t* strings[3] = {typeName, mimeType, description};
    const uint64_t argument1 = (static_cast<uint64_t>(count) << 32) | pictureType;
    // Height goes above and width below: 640 by 480 gives 0x000001E000000280. The casts to
    // unsigned keep a negative width from spreading into the height.
    const uint64_t argument2 =
        (static_cast<uint64_t>(static_cast<uint32_t>(height)) << 32) | static_cast<uint32_t>(width);
    EnterCriticalSection(&lock);
    const bool ok =
        Send(ZrTagAddPicture, strings, 3, bytes, count, 0, argument1, argument2, 0, nullptr, 0);
    LeaveCriticalSection(&lock);
    return ok ? 1 : 0;
}
