// The box that asks whether a runner that does not answer is to be ended. It
// runs on a thread of its own so that the waiting thread keeps watching the
// runner, and it closes by itself when one of the watched handles is signalled.
#pragma once

#include <windows.h>

// Shows text on a thread of its own and waits for any of handles or the box.
// The box's answer with *index = WAIT_TIMEOUT when the user closed it; -1
// with *index = the signalled handle's index when a handle ended the wait.
int ZrShowNotAnsweringBox(const wchar_t* text, const wchar_t* title, UINT flags,
                          const HANDLE* handles, DWORD count, DWORD* index);

// The modal call the box thread makes; MessageBoxW unless a test replaced it.
// It must return when the thread receives WM_QUIT.
typedef int (*ZrNotAnsweringBoxProc)(const wchar_t* text, const wchar_t* title, UINT flags);
