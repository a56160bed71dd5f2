// Tracked heap blocks and the two ways out of the converter.
//
// Every block the converter keeps is registered in one process-wide list so
// that any exit, normal or fatal, releases everything at once, and so that a
// block released or resized without being known is caught.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef MIDFORGE_CATCHABLE_EXIT
// In the test and fuzz builds `quit` throws this instead of ending the process,
// after releasing every tracked block. The program build never throws.
struct ProgramExit {
    int code;
};
#endif

// Creates the registry (the empty head record). Returns false when that fails.
bool mmInit();
// True while a registry exists.
bool mmActive();
// Allocates a tracked block of `size` bytes; exits 10 "malloc failed." on failure.
void* mmMalloc(size_t size, const char* tag);
// Allocates a tracked, zero-filled block.
void* mmCalloc(size_t size, const char* tag);
// Resizes a tracked block; the record's tag grows by `tag`. Exits 12 when the
// block is not tracked, 10 when the resize fails.
void* mmRealloc(void* block, size_t size, const char* tag);
// Tracked release; exits 12 when the block is not tracked. Without a registry
// nothing happens.
void mmFree(void* block, const char* name);
// Copies a text into a tracked block.
char* mmStrdup(const char* text, const char* tag);
// Releases every tracked block, newest first, then the head.
void mmFreeAll();
// Number of blocks currently tracked (tests check that nothing leaks).
uint32_t mmTrackedCount();

// Prints the formatted message to standard error, then quits with `code`.
[[noreturn]] void fatal(int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Releases every tracked block and ends the program with `code`.
[[noreturn]] void quit(int code);
