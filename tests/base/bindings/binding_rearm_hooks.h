#pragma once
// Test-only access to a new run of the png and zlib bindings. The plug-in
// system's shut-down (the main window's close) releases them for the rest of
// the run; a test that makes the main window again in the same process
// starts a new run, in which their next first use loads them again (without
// it every later window had no PNG: no screenshot, no PNG cover).

void ZrPngRearm();
void ZrZlibRearm();

inline void RearmLibraryBindings() {
    ZrPngRearm();
    ZrZlibRearm();
}
