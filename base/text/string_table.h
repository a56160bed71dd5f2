#pragma once
#include <windows.h>

class ZrStringTableTestAccess;

// Cache of the program's string-table texts (language 1041), each loaded once
// on first use and kept until the table is destroyed, so callers may hold the
// returned pointers. Any thread may call Get; the lock covers search, load and
// append.
class ZrStringTable {
public:
    ZrStringTable();
    ~ZrStringTable();
    ZrStringTable(const ZrStringTable&) = delete;
    ZrStringTable& operator=(const ZrStringTable&) = delete;

    // The text of a string number (at most 2,046 characters); an empty text
    // when there is no such resource.
    const wchar_t* Get(int number);

private:
    friend class ZrStringTableTestAccess;

    struct Entry {
        int number;
        wchar_t text[1];
    };

    CRITICAL_SECTION lock;
    HANDLE heap;
    Entry** entries;
    int capacity;
    int count;
};

// The process-wide table: created by the plug-in system's start-up right after
// the thread pool and destroyed by its shut-down.
void ZrStringTableCreate();
void ZrStringTableDestroy();
// A text of the process-wide table; an empty text while no table exists.
const wchar_t* ZrLoadStr(int number);
