/*
 * Keeps a singly linked list with one record per heap block, behind an empty head record, so that
 * a single call can release them all. mmInit must run before the first allocation; mmMalloc adds
 * records, while mmRealloc and mmFree look them up by block address. Failures pass through fatal
 * to quit, which empties the list before the program ends. The list has no lock, so calls must not
 * overlap.
 */
#include "midforge/tracked_memory.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct MemRecord {
    MemRecord* next;
    uint32_t size;
    void* block;
    char* tag;
};

MemRecord* memMaster = nullptr;

char* copyText(const char* text) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy)
        memcpy(copy, text, length + 1);
    return copy;
}

// Finds the record in front of the one holding `block`; exits 12 when none does.
MemRecord* findPrevious(void* block, char letter, const char* tag) {
    // Callers check that the head exists. As the head holds no block, every tracked block has a
    // record in front of it, which mmFree needs for unlinking.
    MemRecord* previous = memMaster;
    while (previous->next) {
        if (previous->next->block == block)
            return previous;
        previous = previous->next;
    }
    fatal(12, "MEMORY LEAK FOUND: mallocated table search failed.\n(%p [%c]%s)\n", block, letter,
          tag ? tag : "");
}

}  // namespace

bool mmInit() {
    memMaster = static_cast<MemRecord*>(calloc(1, sizeof(MemRecord)));
    return memMaster != nullptr;
}

bool mmActive() {
    return memMaster != nullptr;
}

void* mmMalloc(size_t size, const char* tag) {
    // malloc(0) may return null, which would look like a failure; the record still stores size 0.
    void* block = malloc(size ? size : 1);
    MemRecord* record = static_cast<MemRecord*>(malloc(sizeof(MemRecord)));
    char* tagCopy = copyText(tag);
    // Nothing is linked yet, so mmFreeAll could not reach these three; free accepts the null ones.
    if (!block || !record || !tagCopy || !memMaster) {
        free(block);
        free(record);
        free(tagCopy);
        fatal(10, "malloc failed.\n");
    }
    record->size = static_cast<uint32_t>(size);
    record->block = block;
    record->tag = tagCopy;
    record->next = memMaster->next;
    memMaster->next = record;
    return block;
}

void* mmCalloc(size_t size, const char* tag) {
    void* block = mmMalloc(size, tag);
    memset(block, 0, size);
    return block;
}

void* mmRealloc(void* block, size_t size, const char* tag) {
    if (!memMaster)
        fatal(12, "MEMORY LEAK FOUND: mallocated table search failed.\n(%p [%c]%s)\n", block, 'r',
              tag);
    MemRecord* record = findPrevious(block, 'r', tag)->next;
    void* grown = realloc(block, size ? size : 1);
    if (!grown) {
        // A failed realloc leaves the old block valid and still recorded, so quit releases it.
        fprintf(stderr, "%s: %p -> %d", tag, block, static_cast<int>(size));
        fatal(10, "realloc failed.\n");
    }
    // Must precede the tag's growth: if that fails, quit frees the address stored here, and the
    // old one may be gone.
    record->block = grown;
    record->size = static_cast<uint32_t>(size);
    size_t oldLength = strlen(record->tag);
    size_t addLength = strlen(tag);
    char* longer = static_cast<char*>(realloc(record->tag, oldLength + addLength + 1));
    if (!longer)
        fatal(10, "realloc failed.\n");
    memcpy(longer + oldLength, tag, addLength + 1);
    record->tag = longer;
    return grown;
}

void mmFree(void* block, const char* name) {
    if (!memMaster)
        return;
    // Unlike free, this does not accept null: no record holds a null block, so the search ends in
    // exit 12.
    MemRecord* previous = findPrevious(block, 'F', name);
    MemRecord* record = previous->next;
    previous->next = record->next;
    free(record->tag);
    free(record);
    free(block);
}

char* mmStrdup(const char* text, const char* tag) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(mmMalloc(length + 1, tag));
    memcpy(copy, text, length + 1);
    return copy;
}

void mmFreeAll() {
    if (!memMaster)
        return;
    while (memMaster->next) {
        MemRecord* record = memMaster->next;
        memMaster->next = record->next;
        free(record->block);
        free(record->tag);
        free(record);
    }
    free(memMaster);
    memMaster = nullptr;
}

uint32_t mmTrackedCount() {
    uint32_t count = 0;
    for (MemRecord* record = memMaster ? memMaster->next : nullptr; record; record = record->next)
        ++count;
    return count;
}

void fatal(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Printed before quit, because the arguments may point into tracked blocks.
    vfprintf(stderr, format, args);
    va_end(args);
    quit(code);
}

void quit(int code) {
    fflush(stdout);
    fflush(stderr);
    // Leaves no registry behind, so after a caught ProgramExit mmInit is needed before allocating
    // again.
    mmFreeAll();
#ifdef MIDFORGE_CATCHABLE_EXIT
    throw ProgramExit{code};
#else
    exit(code);
#endif
}
