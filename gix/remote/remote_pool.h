// The process-wide pool of idle runner connections: at most one idle
// requesting-side object per channel kind, so the next user of that kind
// reuses the running runner.
#pragma once

#include <windows.h>

class ZrRemoteClientBase;

// The idle object of the kind with one reference, its idle timer stopped; null
// when there is none or it is no longer usable (then it is deleted).
ZrRemoteClientBase* ZrRemotePoolTake(const GUID& kind);
// Keeps object (reference count 0, idle command already sent) as the kind's
// idle object; one already there is deleted.
void ZrRemotePoolPut(ZrRemoteClientBase* object);
// Deletes every pooled object, which lets its runner end.
void ZrShutdownRemotePool();
// Idle objects held (for tests).
int ZrRemotePoolCount();
