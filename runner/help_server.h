// The runner's help viewer (64-bit build): shows pages of the program's
// compiled help file, named by an address "<file>::/<page>", with the
// system's HTML Help, and keeps a record of the pages it was asked for.
// Without the help file nothing is shown, but the request is still recorded.
//
// The record is a UTF-8 text file named by ORVAN_TEST_HELP_LOG, one line a
// command: "<runner id> ready", "<runner id> show <address>", "<runner id>
// close". ORVAN_TEST_HELP_NOT_READY=1 makes the viewer refuse to get ready.
#pragma once

#include "gix/remote/remote_channel.h"

class ZrRunnerHelpServer : public ZrRemoteServerBase {
public:
    ZrRunnerHelpServer();

protected:
    ~ZrRunnerHelpServer() override;
    void Dispatch() override;
    void OnStop() override;

private:
    void Show(const wchar_t* address);
    void CloseViewer();
    void Record(const wchar_t* what, const wchar_t* address);

    HMODULE htmlHelp = nullptr;
};
