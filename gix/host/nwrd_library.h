// The outside Neo WRD engine "zrnwdll.dll", one for the process: loaded from
// the program's folder (ZrProgramFolder) by its full path at the first need,
// never through the search path, and kept until the plug-in system shuts
// down (ZrUnloadNwrdLibrary).
#pragma once

#include "wrd/nwrd_engine.h"

// The engine when one was made; null otherwise (nothing is loaded).
ZrNwrdEngine* ZrNwrdLoadedEngine();
// The engine, loading the library first when it is not loaded; null when Neo
// WRD cannot be shown. A library that loaded but refused to make an engine
// is not asked again.
ZrNwrdEngine* ZrNwrdNeedEngine();
// Releases the engine and frees the library.
void ZrUnloadNwrdLibrary();
