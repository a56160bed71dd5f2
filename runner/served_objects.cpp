#include "runner/served_objects.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/remote/remote_file.h"

namespace {

// A plug-in's file that keeps the plug-in's library loaded while it lives:
// a file served back outlives the command that made it, and the library may
// be freed meanwhile (the player unloads the module, or loads the next one).
class LibraryHeldFile : public ZrGixUnknownImpl<IGixFile> {
public:
    // file: the reference is taken over; library: pinned until the file goes.
    LibraryHeldFile(IGixFile* file, HMODULE library) : file(file), library(library) {}

    static IGixFile* Hold(IGixFile* file) {
        HMODULE library = nullptr;
        // The library whose code the object's table of functions lies in.
        const void* table = *reinterpret_cast<void* const*>(file);
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                static_cast<const wchar_t*>(table), &library))
            library = nullptr;
        return new LibraryHeldFile(file, library);
    }

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override {
        return file->Read(buffer, bytes);
    }
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override {
        return file->Seek(offset, origin);
    }
    int64_t GIX_CALL GetSize() override { return file->GetSize(); }
    uint32_t GIX_CALL Clone(IGixFile** out) override {
        if (!out)
            return 0;
        IGixFile* clone = nullptr;
        const uint32_t result = file->Clone(&clone);
        *out = clone ? Hold(clone) : nullptr;
        return result;
    }
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override {
        return file->GetFileName(buffer, bytes);
    }
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override {
        return file->GetRealFileW(path);
    }
    uint32_t GIX_CALL GetRealFileA(const char** path) override { return file->GetRealFileA(path); }
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override {
        return file->GetBuffer(data, size);
    }
    uint32_t GIX_CALL Abort() override { return file->Abort(); }

protected:
    ~LibraryHeldFile() override {
        file->Release();
        if (library)
            FreeLibrary(library);
    }

private:
    IGixFile* file;
    HMODULE library;
};

}  // namespace

bool ZrAttachServedFileAndFolder(const wchar_t* fileName, const wchar_t* folderName, DWORD playerId,
                                 DWORD runnerId, IGixFile** file, IGixFolder** folder,
                                 std::shared_ptr<ZrFileBulkKeeper> bulkKeeper) {
    *file = nullptr;
    *folder = nullptr;
    // The player serves the file and folder: it is their serving side.
    if (!fileName[0] ||
        !ZrRemoteFileClient::Attach(file, fileName, playerId, runnerId, std::move(bulkKeeper)))
        return false;
    if (folderName[0]) {
        ZrRemoteFolderClient* served = new ZrRemoteFolderClient;
        if (served->Attach(folderName, playerId, runnerId))
            *folder = served;
        else
            served->Release();
    }
    return true;
}

bool ZrServeFileBack(IGixFile* file, DWORD runnerId, DWORD playerId, unsigned char* nameField) {
    memset(nameField, 0, ZrChannelNameBytes);
    wchar_t name[ZrChannelNameLetters + 1];
    ZrMakeChannelName(name, sizeof(name));
    ZrRemoteFileServer* server = new ZrRemoteFileServer;
    file->AddRef();
    IGixFile* held = LibraryHeldFile::Hold(file);
    // The server belongs to its serving thread alone from here on.
    const bool served = server->Serve(held, nullptr, name, runnerId, playerId, true);
    held->Release();
    if (served)
        ZrStrCpy(reinterpret_cast<wchar_t*>(nameField), name, ZrChannelNameBytes);
    server->Release();
    return served;
}
