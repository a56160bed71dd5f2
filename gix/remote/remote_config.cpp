/*
 * Carries a plug-in's settings calls between two processes over a shared data area: the client
 * packs, the server unpacks. A client method takes its lock, lets Send lay out strings, extra
 * bytes and answer room, and reads the result through Answer or from the room before it unlocks.
 * Dispatch reads the pieces in that same order, calls the store or the enumerator, and puts the
 * result in argument3. The store is created by the attach command, so Attach has to come before
 * the reads and writes. A change in the order of strings must be made on both ends together.
 */
#include "gix/remote/remote_config.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "base/text/zr_string.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/remote/remote_payload.h"

namespace {

// The three forms travel as the first four bytes of the data area, so both processes must agree on
// their values. InlineBytes is the space after that number: 4 + 8192 = 8196 bytes.
enum : uint32_t {
    InlineBytes = 8192,
    FormInline = 0,
    FormMapping = 1,
    FormRaw = 2,
};

// A null string is sent as an empty one, a lone terminator of 2 bytes. Leaving it out would shift
// the later strings by one place when the server reads them back.
const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

}  // namespace

ZrRemoteConfigServer::ZrRemoteConfigServer()
    : ZrRemoteServerBase(ZrChannelDataConfig, ZrChannelKindConfig) {
    InitializeCriticalSection(&enumeratorLock);
}

ZrRemoteConfigServer::~ZrRemoteConfigServer() {
    if (store)
        store->Release();
    if (enumerator)
        enumerator->Release();
    if (provider)
        provider->Release();
    DeleteCriticalSection(&enumeratorLock);
}

// The provider is stored before Start, because an attach request handled by Dispatch needs it to
// create the store. If Open fails, no reference has been taken.
bool ZrRemoteConfigServer::Serve(IGixUnkProvider* unkProvider, const wchar_t* name, DWORD serving,
                                 DWORD requestingProcess, bool create) {
    if (!Open(name, serving, requestingProcess, create))
        return false;
    provider = unkProvider;
    if (provider)
        provider->AddRef();
    Start(true);
    return true;
}

// The new reference is taken before the old one is dropped, so passing the enumerator already held
// does not destroy it. The old one is released after the lock is left, which keeps its cleanup
// code from running under the lock.
void ZrRemoteConfigServer::SetEnumerator(IGixConfigEnumerator* next) {
    if (next)
        next->AddRef();
    EnterCriticalSection(&enumeratorLock);
    IGixConfigEnumerator* old = enumerator;
    enumerator = next;
    LeaveCriticalSection(&enumeratorLock);
    if (old)
        old->Release();
}

// Runs one request. Command, argument1 and form are copied out of shared memory first, so the
// value tested is the value used even if the other process writes there meanwhile. A request that
// fails a check returns early and leaves argument3 as it was.
void ZrRemoteConfigServer::Dispatch() {
    const int32_t command = header->command;
    const uint64_t argument1 = header->argument1;
    uint32_t form;
    memcpy(&form, data, 4);
    if (command == ZrConfigAttach) {
        if (form != FormRaw)
            return;
        GUID id;
        memcpy(&id, data + 4, sizeof(id));
        // Attach can come more than once, since SetPluginId sends it again when the GUID becomes
        // known. The earlier store is given up before the next is created.
        if (store) {
            store->Release();
            store = nullptr;
        }
        uint32_t result = 0;
        // A plug-in without a GUID has the record's own store.
        const GUID none = {};
        const bool named = memcmp(&id, &none, sizeof(id)) != 0;
        if (provider)
            result = provider->CreateInstance(&IID_IGixConfig, named ? &id : nullptr, nullptr,
                                              nullptr, nullptr, reinterpret_cast<void**>(&store));
        // A result of 0 means no store. The pointer is cleared so that the null check below drops
        // later reads and writes.
        if (!result)
            store = nullptr;
        header->argument3 = result;
        return;
    }
    // This relies on the command numbers being contiguous, 0 to 9. A new command outside that
    // range would be dropped here before it reached the switch.
    if (command < ZrConfigSetInt || command > ZrConfigAddItem)
        return;
    ZrPeerPayload payload;
    if (form == FormInline)
        payload.UseInline(data + 4, InlineBytes);
    else if (form != FormMapping || !payload.OpenNamed(reinterpret_cast<wchar_t*>(data + 4)))
        return;
    // Strings are read from a private copy, so the runner cannot change
    // them while the store uses them.
    ZrPayloadReader reader(payload.Copy(), payload.Size());
    // For the string and binary commands argument1 is a byte count; for the integer and float
    // commands it is the value or the default itself.
    const uint32_t bytes32 = static_cast<uint32_t>(argument1);
    switch (command) {
    case ZrConfigSetInt:
    case ZrConfigSetFloat:
    case ZrConfigSetStr:
    case ZrConfigSetBin:
    case ZrConfigGetInt:
    case ZrConfigGetFloat:
    case ZrConfigGetStr:
    case ZrConfigGetBin: {
        const wchar_t* section = reader.NextString();
        const wchar_t* key = reader.NextString();
        if (!section || !key || !store)
            return;
        if (command == ZrConfigSetInt) {
            store->SetInt(section, key, static_cast<int64_t>(argument1));
        } else if (command == ZrConfigSetFloat) {
            double value;
            // A double crosses as its 64 bits, not as a converted number: 1.0 arrives as
            // 0x3FF0000000000000. A cast from argument1 would yield a huge number instead.
            memcpy(&value, &argument1, sizeof(value));
            store->SetFloat(section, key, value);
        } else if (command == ZrConfigSetStr) {
            const wchar_t* text = reader.NextString();
            if (text)
                store->SetStr(section, key, text);
        } else if (command == ZrConfigSetBin) {
            const unsigned char* bytes = reader.NextBytes(bytes32);
            if (bytes)
                store->SetBin(section, key, bytes, bytes32);
        } else if (command == ZrConfigGetInt) {
            header->argument3 =
                static_cast<uint64_t>(store->GetInt(section, key, static_cast<int64_t>(argument1)));
        } else if (command == ZrConfigGetFloat) {
            double fallback;
            memcpy(&fallback, &argument1, sizeof(fallback));
            const double value = store->GetFloat(section, key, fallback);
            uint64_t bits;
            memcpy(&bits, &value, sizeof(bits));
            header->argument3 = bits;
        } else if (command == ZrConfigGetStr) {
            const wchar_t* fallback = reader.NextString();
            // The offset is taken before NextBytes moves past the answer room, because the answer
            // is written back at the room's start. NextBytes is called here only to check that the
            // room lies within the payload.
            const uint32_t at = reader.Offset();
            if (!fallback || !reader.NextBytes(bytes32) || bytes32 < 2)
                return;
            // One unit more than the store is told about, all zero. With bytes32 = 10 the vector
            // holds 6 units, the store may fill 5, and 10 bytes go back.
            std::vector<wchar_t> answer(bytes32 / 2 + 1, 0);
            const uint32_t result = store->GetStr(section, key, answer.data(), bytes32, fallback);
            payload.Write(at, answer.data(), bytes32 & ~1u);
            header->argument3 = result;
        } else {
            const uint32_t at = reader.Offset();
            if (!reader.NextBytes(bytes32))
                return;
            // At least one byte is allocated, because data() of an empty vector may be null.
            std::vector<unsigned char> answer(bytes32 ? bytes32 : 1, 0);
            const uint32_t result = store->GetBin(section, key, answer.data(), bytes32);
            payload.Write(at, answer.data(), bytes32);
            header->argument3 = result;
        }
        break;
    }
    case ZrConfigAddSection:
    case ZrConfigAddItem: {
        // The lock covers only the pointer copy and the AddRef. The call itself runs on that own
        // reference, so SetEnumerator can swap the enumerator meanwhile without waiting for it or
        // freeing it.
        EnterCriticalSection(&enumeratorLock);
        IGixConfigEnumerator* target = enumerator;
        if (target)
            target->AddRef();
        LeaveCriticalSection(&enumeratorLock);
        if (!target)
            return;
        int32_t result = 0;
        if (command == ZrConfigAddSection) {
            GixConfigSection section;
            section.name = reader.NextString();
            section.label = reader.NextString();
            section.description = reader.NextString();
            if (section.name && section.label && section.description)
                result = static_cast<int32_t>(target->AddSection(&section));
        } else {
            GixConfigItem item;
            item.type = static_cast<uint32_t>(argument1);
            // The order must match the array in the client's AddItem. If a string is missing, the
            // item is not added and the answer stays 0.
            const wchar_t** fields[9] = {
                &item.section,    &item.key,     &item.label,       &item.defaultValue,
                &item.minimum,    &item.maximum, &item.suggestions, &item.suggestionLabels,
                &item.description};
            bool complete = true;
            for (const wchar_t** field : fields) {
                *field = reader.NextString();
                complete = complete && *field;
            }
            if (complete)
                result = static_cast<int32_t>(target->AddItem(&item));
        }
        target->Release();
        // Widened with its sign, so -1 becomes 64 set bits. The client tests for nonzero, and a
        // negative result therefore counts as success there.
        header->argument3 = static_cast<uint64_t>(static_cast<int64_t>(result));
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------

ZrRemoteConfigClient::ZrRemoteConfigClient(const GUID* id)
    : ZrRemoteClientBase(ZrChannelDataConfig, ZrChannelKindConfig) {
    if (id)
        pluginId = *id;
    else
        memset(&pluginId, 0, sizeof(pluginId));
    InitializeCriticalSection(&lock);
}

// The last extra mapping is kept between requests, so it is given back here.
ZrRemoteConfigClient::~ZrRemoteConfigClient() {
    if (extraView)
        UnmapViewOfFile(extraView);
    if (extraMapping)
        CloseHandle(extraMapping);
    DeleteCriticalSection(&lock);
}

wchar_t* ZrRemoteConfigClient::GetDescription(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, L"RemoteConfigServer", bytes);
    return buffer;
}

// The class inherits two interfaces, each at its own address in the object, so the cast must match
// the id asked for. IGixUnknown is answered with the IGixConfig part, which gives the same pointer
// each time. A null iid gets GixNoInterface and a null out value.
HRESULT ZrRemoteConfigClient::QueryInterface(const GUID* iid, void** out) {
    if (!out)
        return GixInvalidArg;
    if (iid && (GixIsEqualId(*iid, IID_IGixConfig) || GixIsEqualId(*iid, IID_IGixUnknown))) {
        *out = static_cast<IGixConfig*>(this);
        AddRef();
        return GixOk;
    }
    if (iid && GixIsEqualId(*iid, IID_IGixConfigEnumerator)) {
        *out = static_cast<IGixConfigEnumerator*>(this);
        AddRef();
        return GixOk;
    }
    *out = nullptr;
    return GixNoInterface;
}

// Both interfaces and the channel base share this one count, so a reference taken through one may
// be released through another.
uint32_t ZrRemoteConfigClient::AddRef() {
    return static_cast<uint32_t>(++refCount);
}

uint32_t ZrRemoteConfigClient::Release() {
    return static_cast<uint32_t>(ZrRemoteClientBase::Release());
}

// Succeeds only if the channel opens and the attach command gets through. An opened channel alone
// has no store behind it.
bool ZrRemoteConfigClient::Attach(const wchar_t* name, DWORD serving, DWORD requestingProcess) {
    if (!OpenChannel(name, serving, requestingProcess, false))
        return false;
    return SetPluginId(pluginId);
}

// Sends the GUID raw at offset 4, which is where Dispatch expects it for this command. An all-zero
// GUID, left by a null id in the constructor, makes the server pass a null id to CreateInstance.
bool ZrRemoteConfigClient::SetPluginId(const GUID& id) {
    if (!data)
        return false;
    pluginId = id;
    EnterCriticalSection(&lock);
    memset(data, 0, ZrChannelDataConfig);
    const uint32_t form = FormRaw;
    memcpy(data, &form, 4);
    memcpy(data + 4, &pluginId, sizeof(pluginId));
    const bool ok = Call(ZrConfigAttach, 0, 0, 0);
    LeaveCriticalSection(&lock);
    return ok;
}

// The caller must hold the lock, and keep it until it has read Answer and the room, since the next
// request overwrites both. Sizes are summed first to choose the form, then the same strings are
// copied. Section "ui", key "w" and 16 bytes of room give 6 + 4 + 16 = 26 bytes, inline, with the
// room at payload offset 10.
bool ZrRemoteConfigClient::Send(int32_t command, const wchar_t* const* strings, int count,
                                const void* extra, uint32_t extraSize, uint32_t roomBytes,
                                uint64_t argument1, uint64_t preset, unsigned char** room) {
    if (!data)
        return false;
    // Summed in 64 bits so that large counts cannot wrap before the limit is tested. The limit
    // also lets the size fit in the low half of the mapping size below.
    uint64_t size = 0;
    for (int i = 0; i < count; ++i)
        size += (wcslen(OrEmpty(strings[i])) + 1) * sizeof(wchar_t);
    size += extraSize;
    size += roomBytes;
    if (size > 0x7FFFFFFF)
        return false;
    unsigned char* target;
    uint32_t form;
    if (size < InlineBytes) {
        target = data + 4;
        form = FormInline;
    } else {
        // The mapping is replaced only when too small. After a request of 10000 bytes one of 9000
        // reuses it under the same name, and one of 12000 makes a new one.
        if (extraBytes < size) {
            if (extraView)
                UnmapViewOfFile(extraView);
            if (extraMapping)
                CloseHandle(extraMapping);
            extraView = nullptr;
            // extraBytes is nonzero only while extraView is mapped. Clearing it first means that a
            // failed creation is tried again by the next large request.
            extraBytes = 0;
            ZrMakeChannelName(extraName, sizeof(extraName));
            extraMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              static_cast<DWORD>(size), extraName);
            // For a name already in use Windows returns a handle to the existing object, whose
            // size and owner are unknown here, so it is refused. GetLastError must be read before
            // another API call changes it.
            if (extraMapping && GetLastError() == ERROR_ALREADY_EXISTS) {
                CloseHandle(extraMapping);
                extraMapping = nullptr;
            }
            if (extraMapping)
                extraView = static_cast<unsigned char*>(
                    MapViewOfFile(extraMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
            if (!extraView) {
                if (extraMapping)
                    CloseHandle(extraMapping);
                extraMapping = nullptr;
                memset(data, 0, ZrChannelDataConfig);
                return false;
            }
            extraBytes = static_cast<uint32_t>(size);
        }
        target = extraView;
        form = FormMapping;
        memset(data + 4, 0, 128);
        memcpy(data + 4, extraName, sizeof(extraName));
    }
    memcpy(data, &form, 4);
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
    // The area still holds bytes of earlier requests. Zeroing the room makes an answer that was
    // not written read as empty.
    if (roomBytes)
        memset(at, 0, roomBytes);
    if (room)
        *room = at;
    return Call(command, argument1, 0, preset);
}

// Returns 0 whether or not the command got through, as the other setters do.
uint32_t ZrRemoteConfigClient::SetInt(const wchar_t* section, const wchar_t* key, int64_t value) {
    const wchar_t* strings[2] = {section, key};
    EnterCriticalSection(&lock);
    Send(ZrConfigSetInt, strings, 2, nullptr, 0, 0, static_cast<uint64_t>(value), 0, nullptr);
    LeaveCriticalSection(&lock);
    return 0;
}

// The default goes out twice: as argument1, which the server hands to the store as its fallback,
// and as the preset answer for a request that Dispatch drops. If Send fails, it is returned
// directly.
int64_t ZrRemoteConfigClient::GetInt(const wchar_t* section, const wchar_t* key,
                                     int64_t defaultValue) {
    const wchar_t* strings[2] = {section, key};
    EnterCriticalSection(&lock);
    int64_t value = defaultValue;
    if (Send(ZrConfigGetInt, strings, 2, nullptr, 0, 0, static_cast<uint64_t>(defaultValue),
             static_cast<uint64_t>(defaultValue), nullptr))
        value = static_cast<int64_t>(Answer());
    LeaveCriticalSection(&lock);
    return value;
}

uint32_t ZrRemoteConfigClient::SetFloat(const wchar_t* section, const wchar_t* key, double value) {
    const wchar_t* strings[2] = {section, key};
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    EnterCriticalSection(&lock);
    Send(ZrConfigSetFloat, strings, 2, nullptr, 0, 0, bits, 0, nullptr);
    LeaveCriticalSection(&lock);
    return 0;
}

double ZrRemoteConfigClient::GetFloat(const wchar_t* section, const wchar_t* key,
                                      double defaultValue) {
    const wchar_t* strings[2] = {section, key};
    uint64_t bits;
    memcpy(&bits, &defaultValue, sizeof(bits));
    EnterCriticalSection(&lock);
    double value = defaultValue;
    if (Send(ZrConfigGetFloat, strings, 2, nullptr, 0, 0, bits, bits, nullptr)) {
        const uint64_t answer = Answer();
        memcpy(&value, &answer, sizeof(value));
    }
    LeaveCriticalSection(&lock);
    return value;
}

uint32_t ZrRemoteConfigClient::SetStr(const wchar_t* section, const wchar_t* key,
                                      const wchar_t* value) {
    const wchar_t* strings[3] = {section, key, value};
    EnterCriticalSection(&lock);
    Send(ZrConfigSetStr, strings, 3, nullptr, 0, 0, 0, 0, nullptr);
    LeaveCriticalSection(&lock);
    return 0;
}

uint32_t ZrRemoteConfigClient::GetStr(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                                      uint32_t bytes, const wchar_t* defaultValue) {
    const wchar_t* fallback = OrEmpty(defaultValue);
    const wchar_t* strings[3] = {section, key, fallback};
    // ZrStrCpy takes its bound as an int, and a larger count would turn negative in the cast.
    const int limit = bytes > 0x7FFFFFFE ? 0x7FFFFFFE : static_cast<int>(bytes);
    EnterCriticalSection(&lock);
    unsigned char* room = nullptr;
    uint32_t result;
    if (Send(ZrConfigGetStr, strings, 3, nullptr, 0, bytes & ~1u, bytes, 0, &room)) {
        result = static_cast<uint32_t>(Answer());
        if (buffer && limit >= 2) {
            // The answer room lies in memory the player writes: copied with its bound.
            const uint32_t units = (bytes & ~1u) / 2;
            uint32_t i = 0;
            // Stops one unit early to leave space for the terminator: bytes = 7 gives 6 usable
            // bytes, 3 units, at most 2 characters. Each character is read once into ch, so the
            // one tested is the one stored.
            for (; i + 1 < units; ++i) {
                wchar_t ch;
                memcpy(&ch, room + i * 2, 2);
                if (!ch)
                    break;
                buffer[i] = ch;
            }
            buffer[i] = 0;
        }
    } else {
        if (buffer)
            ZrStrCpy(buffer, fallback, limit);
        // Without a server the size is that of the fallback in bytes, terminator included: "on"
        // gives 6. It is not reduced when the copy was cut short.
        result = static_cast<uint32_t>((wcslen(fallback) + 1) * sizeof(wchar_t));
    }
    LeaveCriticalSection(&lock);
    return result;
}

uint32_t ZrRemoteConfigClient::SetBin(const wchar_t* section, const wchar_t* key, const void* value,
                                      uint32_t bytes) {
    // A null value is accepted only with a count of 0, where Send skips the copy.
    if (!value && bytes)
        return 0;
    const wchar_t* strings[2] = {section, key};
    EnterCriticalSection(&lock);
    Send(ZrConfigSetBin, strings, 2, value, bytes, 0, bytes, 0, nullptr);
    LeaveCriticalSection(&lock);
    return 0;
}

uint32_t ZrRemoteConfigClient::GetBin(const wchar_t* section, const wchar_t* key, void* buffer,
                                      uint32_t bytes) {
    const wchar_t* strings[2] = {section, key};
    EnterCriticalSection(&lock);
    unsigned char* room = nullptr;
    uint32_t result = 0;
    if (Send(ZrConfigGetBin, strings, 2, nullptr, 0, bytes, bytes, 0, &room))
        result = static_cast<uint32_t>(Answer());
    if (buffer && bytes) {
        // The result comes from the other process, so it bounds the copy only after being checked
        // against the buffer. With bytes = 16, a result of 5 copies 5 and zeroes 11; a result of
        // 20 zeroes all 16 and is still returned.
        if (result && result <= bytes) {
            memcpy(buffer, room, result);
            memset(static_cast<unsigned char*>(buffer) + result, 0, bytes - result);
        } else {
            memset(buffer, 0, bytes);
        }
    }
    LeaveCriticalSection(&lock);
    return result;
}

uint32_t ZrRemoteConfigClient::AddSection(const GixConfigSection* section) {
    if (!section)
        return 0;
    const wchar_t* strings[3] = {section->name, section->label, section->description};
    EnterCriticalSection(&lock);
    const bool ok = Send(ZrConfigAddSection, strings, 3, nullptr, 0, 0, 0, 0, nullptr);
    const uint32_t result = ok && Answer() != 0 ? 1 : 0;
    LeaveCriticalSection(&lock);
    return result;
}

// The type travels in argument1 and the nine strings in the order Dispatch reads them. The answer
// is reduced to 1 or 0, and a failed Send counts as 0.
uint32_t ZrRemoteConfigClient::AddItem(const GixConfigItem* item) {
    if (!item)
        return 0;
    GixConfigItem copy;
    memcpy(&copy, item, sizeof(copy));
    const wchar_t* strings[9] = {
        copy.section,    copy.key,     copy.label,       copy.defaultValue,
        copy.minimum,    copy.maximum, copy.suggestions, copy.suggestionLabels,
        copy.description};
    EnterCriticalSection(&lock);
    const bool ok = Send(ZrConfigAddItem, strings, 9, nullptr, 0, 0, copy.type, 0, nullptr);
    const uint32_t result = ok && Answer() != 0 ? 1 : 0;
    LeaveCriticalSection(&lock);
    return result;
}
