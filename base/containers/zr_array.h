// The program's growable array of untyped item pointers. The array never owns
// what its items point to; users free their items before clearing it.
#pragma once

class ZrArray {
public:
    // Orders two items: below 0 when a sorts before b, 0 when equal, above 0 otherwise.
    class Compare {
    public:
        virtual int Cmp(const void* a, const void* b) = 0;

    protected:
        ~Compare() = default;
    };

    ZrArray() = default;
    ~ZrArray();
    ZrArray(const ZrArray&) = delete;
    ZrArray& operator=(const ZrArray&) = delete;

    // Appends; the first item allocates capacity slots, a full array doubles.
    void Add(void* item);
    // Inserts before min(index, count); a negative index or an empty array appends.
    void Insert(int index, void* item);
    // The item, or null outside 0..count-1.
    void* Get(int index) const;
    // Position of the first slot holding exactly item, or -1.
    int IndexOf(const void* item) const;
    // Removes one item; an index outside 0..count-1 is ignored.
    void RemoveAt(int index);
    // Removes first..last inclusive; an invalid range is ignored.
    void RemoveRange(int first, int last);
    // n <= 0 frees the storage (count 0, capacity 32); otherwise the storage
    // holds exactly n slots and count is cut to n.
    void SetCapacity(int n);
    // Count 0; trims the storage to n slots when more were used (n > 0), or to
    // half the old count (n <= 0, old count 2 or more).
    void Clear(int n);
    // stable: bottom-up merge sort keeping equal items in order; otherwise a
    // top-down merge sort that may reorder equal items.
    void Sort(Compare& comparator, bool stable);
    // Binary search of an array sorted in comparator's order, which is called
    // as Cmp(key, item): the item comparing 0 (or its position), else null (-1).
    void* Find(const void* key, Compare& comparator) const;
    int FindIndex(const void* key, Compare& comparator) const;

    int count = 0;
    int capacity = 32;       // slots the storage holds, or will hold when first allocated
    void** items = nullptr;  // malloc'd storage, null until the first item
};
