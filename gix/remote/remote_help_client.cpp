/*
 * Shows help pages through a viewer in a 64-bit runner, keeping one client for the process in
 * current. A request replaces a client whose runner has ended, builds the page address directly in
 * the channel's data area and then sends the show command. A start that fails leaves current null,
 * so the next request tries again.
 */
#include "gix/remote/remote_help_client.h"

#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/remote/help_topics.h"

namespace {

// Main thread only.
ZrRemoteHelpClient* current = nullptr;

void ForgetCurrent() {
    if (current)
        current->Release();
    current = nullptr;
}

}  // namespace

ZrRemoteHelpClient::ZrRemoteHelpClient()
    : ZrRemoteClientBase(ZrChannelDataHelp, ZrChannelKindHelp) {}

ZrRemoteHelpClient::~ZrRemoteHelpClient() {
    // The viewer is told to close while the channel is still open; after Close no command could
    // reach it.
    Call(ZrHelpClose, 0, 0, 0);
    SignalExit();
    Close();
}

wchar_t* ZrRemoteHelpClient::GetDescription(wchar_t* buffer, int bytes) {
    ZrStrCpy(buffer, L"RemoteHelpServer", bytes);
    return buffer;
}

void ZrShowHelp(uint16_t command, int64_t context) {
    // A wait of 0 ms does not block, it just tells whether the runner process has ended.
    if (current && WaitForSingleObject(current->PeerProcess(), 0) == WAIT_OBJECT_0)
        ForgetCurrent();
    if (!current) {
        current = new ZrRemoteHelpClient;
        if (!current->StartRunner(L"help", 64) || !current->Call(ZrHelpReady, 0, 0, 0) ||
            current->Answer() == 0) {
            ForgetCurrent();
            return;
        }
    }
    // An address that does not fit is not cut: nothing is shown.
    wchar_t* address = reinterpret_cast<wchar_t*>(current->Data());
    if (!ZrHelpAddress(address, ZrChannelDataHelp, ZrProgramFolder, command, context))
        return;
    if (command == ZrHelpContextCommand)
        current->Call(ZrHelpShow, 0, 0, 0);
}

void ZrReleaseHelpClient() {
    ForgetCurrent();
}

DWORD ZrHelpRunnerId() {
    return current ? current->ServingProcessId() : 0;
}
