/*
 * Stores untyped pointers in one realloc'd block, with count as the used part and capacity as the
 * slots available. Add is the one place that grows the block on demand, and Insert builds on it.
 * Sort orders the pointers through a scratch array, and Find and FindIndex rely on that order, so
 * they need a comparator that agrees with the one used for sorting.
 */
#include "base/containers/zr_array.h"

#include <cstdlib>
#include <cstring>

namespace {

// Must equal the initial value of capacity in the header, so that an array emptied by SetCapacity
// behaves like a new one.
constexpr int kInitialCapacity = 32;
// Sorts of fewer items take their scratch array from the stack.
constexpr int kStackScratch = 1024;

void** Reallocate(void** items, int slots) {
    return static_cast<void**>(realloc(items, size_t(slots) * sizeof(void*)));
}

}  // namespace

ZrArray::~ZrArray() {
    free(items);
}

void ZrArray::Add(void* item) {
    // Capacity is already set before any storage exists, so the first item allocates that many
    // slots without doubling.
    if (!items) {
        items = Reallocate(nullptr, capacity);
    } else if (count >= capacity) {
        capacity *= 2;
        items = Reallocate(items, capacity);
    }
    items[count++] = item;
}

void ZrArray::Insert(int index, void* item) {
    if (count == 0 || index < 0 || index >= count) {
        Add(item);
        return;
    }
    // Adds a slot at the end first, which may move the storage and raises count. Inserting at 1
    // into 3 items then shifts 4 - 1 - 1 = 2 pointers.
    Add(nullptr);
    std::memmove(items + index + 1, items + index, size_t(count - 1 - index) * sizeof(void*));
    items[index] = item;
}

void* ZrArray::Get(int index) const {
    return index >= 0 && index < count ? items[index] : nullptr;
}

int ZrArray::IndexOf(const void* item) const {
    for (int i = 0; i < count; ++i) {
        if (items[i] == item)
            return i;
    }
    return -1;
}

void ZrArray::RemoveAt(int index) {
    if (index < 0 || index >= count)
        return;
    std::memmove(items + index, items + index + 1, size_t(count - 1 - index) * sizeof(void*));
    --count;
}

void ZrArray::RemoveRange(int first, int last) {
    if (!items || first < 0 || last >= count || last < first || first >= count)
        return;
    // Removing 1..3 from 5 items moves the 1 pointer behind the range and leaves a count of 2.
    std::memmove(items + first, items + last + 1, size_t(count - 1 - last) * sizeof(void*));
    count -= last - first + 1;
}

void ZrArray::SetCapacity(int n) {
    if (n <= 0) {
        free(items);
        items = nullptr;
        count = 0;
        capacity = kInitialCapacity;
        return;
    }
    items = Reallocate(items, n);
    if (count > n)
        count = n;
    capacity = n;
}

void ZrArray::Clear(int n) {
    int oldCount = count;
    count = 0;
    if (!items)
        return;
    // 0 slots means the storage stays as it is. After 10 items, n = 4 trims to 4 slots and n = 0
    // to 5; after 3 items, n = 8 trims nothing.
    int slots = n > 0 ? (oldCount > n ? n : 0) : (oldCount >= 2 ? oldCount / 2 : 0);
    if (slots > 0) {
        items = Reallocate(items, slots);
        capacity = slots;
    }
}

namespace {

// Merges the sorted runs [first, middle) and [middle, end) through scratch.
// takeFirstOnEqual keeps equal items in order.
void Merge(void** items, void** scratch, int first, int middle, int end,
           ZrArray::Compare& comparator, bool takeFirstOnEqual) {
    // scratch is filled from 0 wherever the runs lie, so it needs end - first slots; the result is
    // copied back to first.
    int a = first, b = middle, out = 0;
    while (a < middle && b < end) {
        int order = comparator.Cmp(items[a], items[b]);
        bool takeFirst = takeFirstOnEqual ? order <= 0 : order < 0;
        scratch[out++] = takeFirst ? items[a++] : items[b++];
    }
    while (a < middle)
        scratch[out++] = items[a++];
    while (b < end)
        scratch[out++] = items[b++];
    std::memcpy(items + first, scratch, size_t(out) * sizeof(void*));
}

// Here last is inclusive, while Merge takes an exclusive end, hence the + 1 in the call below. For
// 0..4 the halves are 0..2 and 3..4.
void SortRange(void** items, void** scratch, int first, int last, ZrArray::Compare& comparator) {
    if (first >= last)
        return;
    if (last - first == 1) {
        if (comparator.Cmp(items[first], items[last]) > 0) {
            void* item = items[first];
            items[first] = items[last];
            items[last] = item;
        }
        return;
    }
    int middle = (first + last) / 2;
    SortRange(items, scratch, first, middle, comparator);
    SortRange(items, scratch, middle + 1, last, comparator);
    Merge(items, scratch, first, middle + 1, last + 1, comparator, false);
}

}  // namespace

void ZrArray::Sort(Compare& comparator, bool stable) {
    if (count < 1)
        return;
    void* stackScratch[kStackScratch];
    // Up to 1023 items use the stack array; from 1024 on the scratch comes from malloc'd storage
    // and is freed at the end.
    void** scratch = count < kStackScratch ? stackScratch : Reallocate(nullptr, count);
    if (stable) {
        // Runs double in width each pass. With 5 items, widths 1 and 2 leave the last item alone,
        // and width 4 merges it with the first four.
        for (int width = 1; width < count; width *= 2) {
            for (int start = 0; start + width < count; start += 2 * width) {
                int end = start + 2 * width < count ? start + 2 * width : count;
                Merge(items, scratch, start, start + width, end, comparator, true);
            }
        }
    } else {
        SortRange(items, scratch, 0, count - 1, comparator);
    }
    if (scratch != stackScratch)
        free(scratch);
}

int ZrArray::FindIndex(const void* key, Compare& comparator) const {
    // The candidates are the n items from base on. With 5 items the first probe is index 2; a
    // larger key leaves base 3 and n 2. Among several equal items, whichever is probed first is
    // returned, not necessarily the first in order.
    int base = 0, n = count;
    while (n > 0) {
        int half = n / 2;
        int order = comparator.Cmp(key, items[base + half]);
        if (order == 0)
            return base + half;
        if (order > 0) {
            base += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return -1;
}

void* ZrArray::Find(const void* key, Compare& comparator) const {
    int index = FindIndex(key, comparator);
    return index >= 0 ? items[index] : nullptr;
}
