// The player's DDE server (service and topic "Orvane Player"): other programs,
// and every later start of the player, send command lines as execute
// transactions and ask for the player's state with request transactions. It
// runs on the main thread's message loop, from the main window's deferred
// start-up to its destruction.
#pragma once

#include <windows.h>

#include <ddeml.h>

#include <cstdint>
#include <string>
#include <vector>

class ZrDdeLink;

// What the request items read and where execute transactions go: the main
// window while it is started.
class ZrDdeServerHost {
public:
    virtual void ProcessCommandLine(const wchar_t* text) = 0;
    // True from the moment a close is asked for until it is given up: a
    // command line acknowledged then would be dropped by the close, while its
    // sender (a second start) ends believing it was taken.
    virtual bool Closing() = 0;
    // The command lines taken and not yet carried out (they wait for a box to
    // close, for the player to finish starting or to be no longer busy).
    virtual int WaitingCommandLines() { return 0; }
    // True once the player has started (its plug-ins loaded, its list
    // restored): requests are answered from then on. Command lines are taken
    // before and wait for it.
    virtual bool Started() { return true; }
    // The play controller's state (0 closed, 1 playing, 2 paused, 3 stopped,
    // 4 seeking), position and length in ms.
    virtual int PlayState() = 0;
    virtual uint32_t PlayPosition() = 0;
    virtual int64_t PlayLength() = 0;
    // The controller's current item as text (path, or path '>' member).
    virtual std::wstring CurrentItem() = 0;
    // The song the window names: the one remembered from the last run and
    // shown, not opened yet, else CurrentItem.
    virtual std::wstring CurrentSongPath() { return CurrentItem(); }
    virtual int ListCount() = 0;
    virtual std::wstring ListFileName() = 0;
    // The value of a tag of the current song's media information; empty when
    // there is none.
    virtual std::wstring TagValue(const wchar_t* name) = 0;

protected:
    ~ZrDdeServerHost() = default;
};

// At most this many command lines wait at a time (taken by the server and
// not yet carried out): further ones are not acknowledged, so that their
// senders know they were not taken (a second start sends its line again).
// Room for the starts of several hundred files opened together in the shell.
constexpr int ZrWaitingCommandLinesMax = 512;

// The answer to a request item (A-Z folded): false when the item gives no data.
bool ZrAnswerDdeRequest(const wchar_t* item, ZrDdeServerHost* host, std::wstring* answer);

// Starts the server for host (kept in the process-wide server pointer); false
// when the service name could not be registered. The server answers nothing
// while ZrSetDdeServerHost has cleared the host.
bool ZrStartDdeServer(ZrDdeServerHost* host);
// The host becomes inert (null) or is set again; the close clears it before
// the window goes.
void ZrSetDdeServerHost(ZrDdeServerHost* host);
void ZrStopDdeServer();

// Command lines acknowledged and not yet handed to the host (they run from
// the message loop right after): a close waits for them as for the host's
// waiting lines.
int ZrPostedDdeCommandLines();
// Those command lines, taken from the loop by a close that ends the program
// before the loop runs them (the end of the session).
std::vector<std::wstring> ZrTakePostedDdeCommandLines();

// The DDEML callback of the server. An execute is acknowledged at once; its
// command line runs from the main thread's message loop right after. While
// the host is closing, an execute is refused (not processed), so that a
// second start waits for the player's end and is the player itself; one that
// asks to quit is acknowledged and dropped, the close under way being that
// quit. A request gets no data until the host has started; each request is
// answered once, with its item's data or a refusal (the conversation's
// window answers it, where Wine's DDE library added an acknowledgement
// after the data that a client holding the conversation took for the
// answer to its next request). The conversation's window also answers
// executes, and only its partner's: nothing of an answer stays allocated in
// the player once it is posted.
HDDEDATA CALLBACK ZrDdeServerCallback(UINT type, UINT format, HCONV conversation, HSZ string1,
                                      HSZ string2, HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

// The DDE service and topic of the player.
extern const wchar_t ZrDdeServiceName[];
