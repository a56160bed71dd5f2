// Letting a thread's waiting window messages through during long work, as
// every loop of the program that does so must: each timer at most once a
// call. A timer whose handler outlasts its period (a busy machine) falls due
// again as soon as the queue is looked at, and a loop that empties the queue
// would never return to the work it interrupted.
#pragma once

#include <windows.h>

#include <functional>

// Takes the messages waiting for the calling thread in turn and hands each
// to handle, until none waits, handle answers false, or a timer comes a
// second time (it is handled, then the call ends). While a menu of the thread
// is open (the call runs inside its loop), keys and mouse messages are left
// waiting for the menu.
void ZrPumpWaitingMessages(const std::function<bool(MSG& message)>& handle);
// The same, each message translated and dispatched.
void ZrDispatchWaitingMessages();
