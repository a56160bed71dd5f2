// The thread the program's file and folder pickers run on. The player's main
// thread is in the multi-threaded apartment, where the shell's dialogs do not
// work: the item dialog is made there as a proxy to an apartment of its own
// whose Show never returns, and the shell's views and their drag and drop
// expect a single-threaded apartment with OLE. Each picker therefore runs on
// a thread of its own in such an apartment while the calling thread goes on
// answering its windows, as it would inside a modal dialog of its own.
#pragma once

#include <windows.h>

#include <functional>

// Runs show (which shows a picker with owner as its owner and returns when
// it is closed) on a new thread with OLE initialised, and returns when show
// has returned. Meanwhile the owner is disabled, as a modal dialog's owner
// is, and the calling thread's messages are dispatched: its windows paint
// and answer other threads and programs. Afterwards the owner is enabled
// and made the active window again. When the owner is destroyed or a
// WM_QUIT arrives meanwhile, the picker is told to close as a modal dialog
// of the owner would be; the WM_QUIT is posted again for the caller's loop.
// False when no thread could be made: show did not run.
bool ZrRunPicker(HWND owner, const std::function<void()>& show);
