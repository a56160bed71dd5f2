// The seam through which the CD player drives the drive: mciSendCommandW.
// Tests replace it with a recorder that plays a scripted disc; the default is
// the real call.
#pragma once
#include <windows.h>
#include <mmsystem.h>

struct ZrMciApi {
    MCIERROR(WINAPI* sendCommand)
    (MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);
};
extern ZrMciApi ZrMciCalls;
