/*
 * Holds a play item's name as three pointers into one heap block, and lists of such names.
 * Constructors and setters all end in Build, which allocates the block and sets the pointers; Free
 * releases it through container, which is the start of the block. An empty name owns no memory and
 * points at kEmpty, so the three pointers are never null. The list stores plain pointers in its
 * array and creates and deletes the entries itself.
 */
#include "base/files/zr_file_name.h"

#include <cstdlib>
#include <cstring>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"

namespace {

// Shared by every empty view; never freed.
const wchar_t kEmpty[1] = {0};

// Longest combined text FromFullName keeps, terminator included.
constexpr int kFullNameUnits = 520;

}  // namespace

ZrFileName::ZrFileName() : container(kEmpty), member(kEmpty), full(kEmpty) {}

// The default constructor runs first, so the pointers are valid even when Build cannot get memory.
ZrFileName::ZrFileName(const ZrFileName& other) : ZrFileName() {
    Build(other.container, other.member);
}

ZrFileName::ZrFileName(const wchar_t* path) : ZrFileName() {
    Build(path, nullptr);
}

ZrFileName::ZrFileName(const wchar_t* containerPath, const wchar_t* memberPath) : ZrFileName() {
    Build(containerPath, memberPath);
}

ZrFileName::~ZrFileName() {
    Free();
}

ZrFileName& ZrFileName::operator=(const ZrFileName& other) {
    if (this != &other)
        Set(other.container, other.member);
    return *this;
}

ZrFileName& ZrFileName::operator=(const wchar_t* path) {
    SetPath(path);
    return *this;
}

bool ZrFileName::FromFullName(const wchar_t* text) {
    // Working on a copy lets text point into this object's own block.
    wchar_t local[kFullNameUnits];
    ZrStrCpy(local, text ? text : L"", sizeof(local));
    wchar_t* arrow = ZrStrChr(local, L'>');
    if (arrow) {
        *arrow = 0;
        // "a.zip>b.zip>c.mp3" gives the container "a.zip" and the member "b.zip>c.mp3".
        return Set(local, arrow + 1);
    }
    return SetPath(local);
}

bool ZrFileName::SetPath(const wchar_t* path) {
    return Set(path, nullptr);
}

bool ZrFileName::Set(const wchar_t* containerPath, const wchar_t* memberPath) {
    // The parts may point into the block that is about to be freed.
    ZrFileName old;
    old.container = container;
    old.member = member;
    old.full = full;
    container = member = full = kEmpty;
    return Build(containerPath, memberPath);
    // old's destructor frees the previous block.
}

bool ZrFileName::IsEqual(const ZrFileName& other) const {
    return ZrStrCmpI(container, other.container) == 0 && ZrStrCmpI(member, other.member) == 0;
}

const wchar_t* ZrFileName::GetExt() const {
    return ZrGetExt(container);
}

const wchar_t* ZrFileName::GetMemberExt() const {
    return ZrGetExt(member);
}

bool ZrFileName::Build(const wchar_t* containerPath, const wchar_t* memberPath) {
    int c = containerPath ? ZrStrLen(containerPath) : 0;
    int m = memberPath ? ZrStrLen(memberPath) : 0;
    if (c == 0 && m == 0)
        return true;  // all three stay the shared empty text
    // Without a member: the container text once; with one: container,
    // terminator, then container '>' member and terminator.
    size_t units = m == 0 ? size_t(c) + 1 : 2 * size_t(c) + size_t(m) + 3;
    wchar_t* block = static_cast<wchar_t*>(malloc(units * sizeof(wchar_t)));
    if (!block)
        return false;  // the name stays empty
    if (m == 0) {
        std::memcpy(block, containerPath, size_t(c + 1) * sizeof(wchar_t));
        container = full = block;
        member = kEmpty;
        return true;
    }
    std::memcpy(block, containerPath, size_t(c) * sizeof(wchar_t));
    block[c] = 0;
    wchar_t* combined = block + c + 1;
    std::memcpy(combined, containerPath, size_t(c) * sizeof(wchar_t));
    combined[c] = L'>';
    std::memcpy(combined + c + 1, memberPath, size_t(m + 1) * sizeof(wchar_t));
    container = block;
    full = combined;
    // The member is the tail of the combined text and shares its terminator, so it needs no copy
    // of its own.
    member = combined + c + 1;
    return true;
}

void ZrFileName::Free() {
    // A block with an empty container but a member is still freed, because the test compares the
    // address and not the text.
    if (container != kEmpty)
        free(const_cast<wchar_t*>(container));
    container = member = full = kEmpty;
}

ZrFileNameList::~ZrFileNameList() {
    Clear();
    delete spare;
    items.SetCapacity(0);
}

void ZrFileNameList::Add(const ZrFileName& name) {
    items.Add(new ZrFileName(name));
}

void ZrFileNameList::AddPath(const wchar_t* path) {
    items.Add(new ZrFileName(path));
}

void ZrFileNameList::AddList(const ZrFileNameList* other) {
    if (!other)
        return;
    int total = items.count + other->items.count;
    if (items.capacity < total)
        items.SetCapacity(total);
    // The count is fixed before the loop: a list of 3 added to itself ends at 6, while a count
    // read anew each time would keep growing.
    int n = other->items.count;  // other may be this list
    for (int i = 0; i < n; ++i)
        Add(*static_cast<const ZrFileName*>(other->items.items[i]));
}

ZrFileName* ZrFileNameList::Get(int index) {
    if (index >= 0 && index < items.count)
        return static_cast<ZrFileName*>(items.items[index]);
    // Created at the first index out of range and then shared by all such calls, so text written
    // into it would show up in later ones.
    if (!spare)
        spare = new ZrFileName;
    return spare;
}

void ZrFileNameList::Clear() {
    for (int i = 0; i < items.count; ++i)
        delete static_cast<ZrFileName*>(items.items[i]);
    items.Clear(0);
}

int ZrFileName::GetSubSongNumber() const {
    return ZrGetSubSongNumber(member && member[0] ? member : container);
}
