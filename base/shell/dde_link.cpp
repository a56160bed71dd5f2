/*
 * Owns one DDEML instance, its two string handles and, for a client, a conversation. StartServer
 * and Connect both go through Initialize and judge its success by the fields it leaves, not by its
 * return value. Execute and Request need the conversation that Connect opens. Teardown runs the
 * other way: conversation, names, then the instance they belong to.
 */
#include "base/shell/dde_link.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

HDDEDATA CALLBACK AnswerNothing(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

}  // namespace

UINT ZrDdeLink::Initialize(PFNCALLBACK callback, const wchar_t* serviceName,
                           const wchar_t* topicName, DWORD flags) {
    // DdeInitializeW reads this value: 0 asks for a new instance. A link in use must be ended
    // first, since its handles are overwritten here without being freed.
    instance = 0;
    service = nullptr;
    topic = nullptr;
    UINT result = DdeInitializeW(&instance, callback ? callback : AnswerNothing, flags, 0);
    if (result != DMLERR_NO_ERROR) {
        instance = 0;
        return result;
    }
    service = DdeCreateStringHandleW(instance, serviceName, CP_WINUNICODE);
    topic = DdeCreateStringHandleW(instance, topicName, CP_WINUNICODE);
    // DDEML keeps an error until it is read, so this one read covers both string handles.
    UINT error = DdeGetLastError(instance);
    if (error == DMLERR_NO_ERROR) {
        return DMLERR_NO_ERROR;
    }
    // Freeing a string handle takes the instance id, so the names go before the instance.
    FreeNames();
    DdeUninitialize(instance);
    instance = 0;
    return error;
}

bool ZrDdeLink::StartServer(PFNCALLBACK callback, const wchar_t* serviceName,
                            const wchar_t* topicName) {
    Initialize(callback, serviceName, topicName, 0);
    // When the registration below fails, the instance and names stay alive until Uninitialize.
    if (instance && service) {
        return DdeNameService(instance, service, nullptr, DNS_REGISTER) != nullptr;
    }
    return false;
}

void ZrDdeLink::Uninitialize() {
    if (!instance) {
        return;
    }
    FreeNames();
    DdeUninitialize(instance);
    // Cleared so that a second call or a later operation does nothing.
    instance = 0;
}

void ZrDdeLink::Connect(PFNCALLBACK callback, const wchar_t* serviceName,
                        const wchar_t* topicName) {
    conversation = nullptr;
    Initialize(callback, serviceName, topicName,
               APPCMD_CLIENTONLY | CBF_FAIL_ALLSVRXACTIONS | CBF_SKIP_ALLNOTIFICATIONS);
    // A failed Initialize leaves both at 0. A server that does not answer leaves them set, so
    // Disconnect is still needed.
    if (instance && topic) {
        conversation = DdeConnect(instance, service, topic, nullptr);
    }
}

void ZrDdeLink::Disconnect() {
    if (conversation) {
        DdeDisconnect(conversation);
        conversation = nullptr;
    }
    // Runs without a conversation too, which releases a link whose connect failed.
    Uninitialize();
}

bool ZrDdeLink::Execute(const wchar_t* text, DWORD timeoutMs, UINT* error) {
    if (error) {
        *error = DMLERR_NO_ERROR;
    }
    if (!text || !conversation) {
        return false;
    }
    // The size is in bytes and counts the NUL: "open" gives (4 + 1) * 2 = 10.
    DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    HDDEDATA data =
        DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(text)), bytes,
                             conversation, nullptr, 0, XTYP_EXECUTE, timeoutMs, nullptr);
    if (data) {
        // A synchronous execute answers TRUE, which is no handle to free.
        if (data != reinterpret_cast<HDDEDATA>(TRUE)) {
            DdeFreeDataHandle(data);
        }
        return true;
    }
    const UINT failure = DdeGetLastError(instance);
    if (error) {
        *error = failure;
    }
    // A null answer with no recorded error counts as success.
    return failure == DMLERR_NO_ERROR;
}

bool ZrDdeLink::Request(wchar_t** out, const wchar_t* item, DWORD timeoutMs) {
    if (!out) {
        return false;
    }
    *out = nullptr;
    if (!item || !conversation) {
        return false;
    }
    HSZ itemName = DdeCreateStringHandleW(instance, item, CP_WINUNICODE);
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, itemName, CF_UNICODETEXT,
                                         XTYP_REQUEST, timeoutMs, nullptr);
    if (!data) {
        DdeGetLastError(instance);  // read to clear it
        if (itemName) {
            DdeFreeStringHandle(instance, itemName);
        }
        return false;
    }
    // A null buffer asks only for the size.
    DWORD bytes = DdeGetData(data, nullptr, 0, 0);
    // Two spare bytes hold the terminator: an answer of 7 bytes gets 9, and the NUL goes to index
    // 3 (bytes 6 and 7).
    auto* text = static_cast<wchar_t*>(malloc(static_cast<size_t>(bytes) + 2));
    if (text) {
        DdeGetData(data, reinterpret_cast<LPBYTE>(text), bytes, 0);
        // Terminated at the last whole character, also after an odd byte count.
        text[bytes / 2] = L'\0';
    }
    if (itemName) {
        DdeFreeStringHandle(instance, itemName);
    }
    // The client owns the handle of a synchronous answer; the text was copied out above. This also
    // runs when malloc failed.
    DdeFreeDataHandle(data);
    *out = text;
    return text != nullptr;
}

DWORD ZrDdeLink::QueryString(HSZ handle, wchar_t* buffer, DWORD bytes) {
    // DDEML counts characters here, NUL included: a buffer of 64 bytes is passed as 32.
    return DdeQueryStringW(instance, handle, buffer, bytes / 2, CP_WINUNICODE);
}

HDDEDATA ZrDdeLink::CreateDataHandle(const void* data, DWORD bytes, HSZ item, UINT format) {
    return DdeCreateDataHandle(instance, static_cast<LPBYTE>(const_cast<void*>(data)), bytes, 0,
                               item, format, 0);
}

void ZrDdeLink::FreeNames() {
    if (service) {
        DdeFreeStringHandle(instance, service);
        service = nullptr;
    }
    if (topic) {
        DdeFreeStringHandle(instance, topic);
        topic = nullptr;
    }
}
