/*
 * Opens a plug-in's named block and mirrors the play position and state into it with plain stores.
 * The creator starts with one reference, and the last Release unmaps the view and closes the
 * handle.
 */
#include "playback/status_mapping.h"

ZrStatusMapping* ZrStatusMapping::Open(const wchar_t* name) {
    if (!name || !*name)
        return nullptr;
    // Reading the size and writing three fields is all the player does, so
    // it asks for no more than read and write access.
    HANDLE handle = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
    if (!handle)
        return nullptr;
    void* view = MapViewOfFile(handle, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (!view) {
        CloseHandle(handle);
        return nullptr;
    }
    auto* fields = static_cast<volatile uint32_t*>(view);
    if (fields[SizeField] != BlockSize) {
        UnmapViewOfFile(view);
        CloseHandle(handle);
        return nullptr;
    }
    // Written only after the size check, so a block of another size is left untouched.
    fields[AttachedField] = 1;
    return new ZrStatusMapping(handle, fields);
}

ZrStatusMapping::ZrStatusMapping(HANDLE handle, volatile uint32_t* view)
    : handle(handle), view(view) {}

ZrStatusMapping::~ZrStatusMapping() {
    UnmapViewOfFile(const_cast<uint32_t*>(view));
    CloseHandle(handle);
}

void ZrStatusMapping::AddRef() {
    references.fetch_add(1);
}

void ZrStatusMapping::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (references.fetch_sub(1) == 1)
        delete this;
}

void ZrStatusMapping::WritePosition(uint32_t ms) {
    view[PositionField] = ms;
}

void ZrStatusMapping::WriteState(int32_t state) {
    // State 3 is shown as 0, and a value outside the table, such as 4, as 1.
    static constexpr uint32_t shown[] = {0, 1, 2, 0};
    view[StateField] = state >= 0 && state < 4 ? shown[state] : 1;
}
