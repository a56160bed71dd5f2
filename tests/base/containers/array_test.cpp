// ZrArray: growth, trimming, removal, both sorts and the binary search.
#include "base/containers/zr_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The number itself is kept in the pointer and is never dereferenced. Item(0) is therefore a null
// pointer, which looks the same as the null that Get and Find return for a miss.
void* Item(intptr_t value) {
    return reinterpret_cast<void*>(value);
}
intptr_t Value(const void* item) {
    return reinterpret_cast<intptr_t>(item);
}

// Only the first count slots are read; the slots between count and capacity hold no items.
std::vector<intptr_t> Values(const ZrArray& array) {
    std::vector<intptr_t> values;
    for (int i = 0; i < array.count; ++i)
        values.push_back(Value(array.items[i]));
    return values;
}

// Items are records {key, original position}; only the key is compared.
struct Record {
    int key;
    int position;
};

class ByKey : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        ++calls;
        // The difference can't overflow because the tests use keys from 0 to 16 only.
        return static_cast<const Record*>(a)->key - static_cast<const Record*>(b)->key;
    }
    int calls = 0;
};

class ByValue : public ZrArray::Compare {
public:
    int Cmp(const void* a, const void* b) override {
        // The values are compared instead of subtracted, since a difference of two intptr_t values
        // may not fit the int result. Equal values make both comparisons false and give 0.
        return Value(a) < Value(b) ? -1 : Value(a) > Value(b);
    }
};

TEST(ZrArray, GrowsByDoubling) {
    ZrArray array;
    // The capacity is already 32 while no storage exists yet; the first Add has to allocate it.
    EXPECT_EQ(array.capacity, 32);
    EXPECT_EQ(array.items, nullptr);
    for (int i = 0; i < 32; ++i)
        array.Add(Item(i));
    EXPECT_EQ(array.capacity, 32);
    array.Add(Item(32));
    EXPECT_EQ(array.capacity, 64);
    EXPECT_EQ(array.count, 33);
    EXPECT_EQ(Value(array.Get(32)), 32);
    EXPECT_EQ(array.Get(-1), nullptr);
    EXPECT_EQ(array.Get(33), nullptr);
}

TEST(ZrArray, InsertsAndRemoves) {
    ZrArray array;
    // The contents go through 1, then 1 2, then 0 1 2, then 0 1 2 3, and end as 0 1 9 2 3.
    array.Insert(5, Item(1));   // empty: appends
    array.Insert(-1, Item(2));  // negative: appends
    array.Insert(0, Item(0));
    array.Insert(9, Item(3));  // beyond count: appends
    array.Insert(2, Item(9));
    EXPECT_EQ(Values(array), (std::vector<intptr_t>{0, 1, 9, 2, 3}));
    EXPECT_EQ(array.IndexOf(Item(9)), 2);
    EXPECT_EQ(array.IndexOf(Item(7)), -1);
    // Both indexes lie just outside the five items and must be ignored.
    array.RemoveAt(array.count);
    array.RemoveAt(-1);
    EXPECT_EQ(array.count, 5);
    array.RemoveAt(2);
    EXPECT_EQ(Values(array), (std::vector<intptr_t>{0, 1, 2, 3}));

    struct Range {
        int first, last;
    };
    // Both ends of a range are inclusive. With four items, {1, 4} ends one past the last item, {2,
    // 1} is reversed and {4, 4} starts past the end. Such a range is ignored as a whole, not cut
    // to fit.
    for (Range invalid : {Range{-1, 1}, Range{1, 4}, Range{2, 1}, Range{4, 4}}) {
        array.RemoveRange(invalid.first, invalid.last);
        EXPECT_EQ(array.count, 4) << invalid.first << ".." << invalid.last;
    }
    array.RemoveRange(1, 2);
    EXPECT_EQ(Values(array), (std::vector<intptr_t>{0, 3}));
}

TEST(ZrArray, ClearAndSetCapacityTrimTheStorage) {
    struct Case {
        int items;
        int n;
        int capacity;  // expected afterwards
    };
    // A hundred items have doubled the capacity to 128. Clear(0) then expects 50, half the item
    // count, and Clear(10) expects 10. Five items stay at 32 with Clear(10), so clearing does not
    // shrink that storage.
    const Case cases[] = {{100, 0, 50},  {1, 0, 32},  {0, 0, 32},
                          {100, 10, 10}, {5, 10, 32}, {3, -1, 1}};
    for (const Case& c : cases) {
        ZrArray array;
        for (int i = 0; i < c.items; ++i)
            array.Add(Item(i));
        void** storage = array.items;
        int capacityBefore = array.capacity;
        array.Clear(c.n);
        EXPECT_EQ(array.count, 0);
        EXPECT_EQ(array.capacity, c.capacity) << c.items << " items, Clear(" << c.n << ")";
        // An unchanged capacity must also mean that the same block is kept, without a new
        // allocation.
        if (array.capacity == capacityBefore) {
            EXPECT_EQ(array.items, storage);
        }
    }

    ZrArray array;
    for (int i = 0; i < 10; ++i)
        array.Add(Item(i));
    // A capacity below the count drops the items at the end, here 4 to 9. The next Add finds the
    // array full and doubles from 4 to 8.
    array.SetCapacity(4);
    EXPECT_EQ(array.count, 4);
    EXPECT_EQ(array.capacity, 4);
    array.Add(Item(4));
    EXPECT_EQ(array.capacity, 8);
    EXPECT_EQ(Values(array), (std::vector<intptr_t>{0, 1, 2, 3, 4}));
    // Zero frees the storage and brings back the state of a new array, including the nominal
    // capacity of 32.
    array.SetCapacity(0);
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 32);
}

TEST(ZrArray, StableSortKeepsEqualItemsInOrder) {
    for (int n : {0, 1, 2, 3, 7, 1023, 1024, 1500}) {
        // The array holds pointers into this vector, so it gets its full size first and must not
        // grow afterwards.
        std::vector<Record> records(static_cast<size_t>(n));
        ZrArray array;
        for (int i = 0; i < n; ++i) {
            // The keys run 0, 2, 4 up to 12, then 1, 3 and so on. Only 13 values exist, so the
            // large sizes have many equal keys.
            records[size_t(i)] = {(i * 7919) % 13, i};
            array.Add(&records[size_t(i)]);
        }
        ByKey byKey;
        array.Sort(byKey, true);
        ASSERT_EQ(array.count, n);
        for (int i = 1; i < n; ++i) {
            const Record* before = static_cast<const Record*>(array.items[i - 1]);
            const Record* after = static_cast<const Record*>(array.items[i]);
            ASSERT_LE(before->key, after->key) << n;
            if (before->key == after->key) {
                // The position rises with the order of adding, so equal keys must still show
                // rising positions.
                ASSERT_LT(before->position, after->position) << n;
            }
        }
    }
}

TEST(ZrArray, UnstableSortOrdersAndMayMoveEqualItems) {
    for (int n : {2, 3, 5, 1023, 1500}) {
        std::vector<Record> records(static_cast<size_t>(n));
        ZrArray array;
        for (int i = 0; i < n; ++i) {
            // The keys fall as i rises, so the small sizes start in exactly reversed order: 5, 4,
            // 3, 2, 1 for five items.
            records[size_t(i)] = {(n - i) % 17, i};
            array.Add(&records[size_t(i)]);
        }
        ByKey byKey;
        array.Sort(byKey, false);
        for (int i = 1; i < n; ++i) {
            ASSERT_LE(static_cast<const Record*>(array.items[i - 1])->key,
                      static_cast<const Record*>(array.items[i])->key);
        }
    }
    // A pair of equal items stays in order; in a longer run the merge takes the
    // second half's item first.
    Record pair[2] = {{1, 0}, {1, 1}};
    ZrArray two;
    two.Add(&pair[0]);
    two.Add(&pair[1]);
    ByKey byKey;
    two.Sort(byKey, false);
    EXPECT_EQ(two.items[0], &pair[0]);
    Record run[3] = {{1, 0}, {1, 1}, {1, 2}};
    ZrArray three;
    for (Record& record : run)
        three.Add(&record);
    three.Sort(byKey, false);
    // This fixes the present order of equal items, so a change to the merge can fail here although
    // the result is still sorted.
    EXPECT_EQ(three.items[0], &run[2]);
}

TEST(ZrArray, BinarySearchFindsEveryItemAndMissesGaps) {
    ZrArray array;
    ByValue byValue;
    EXPECT_EQ(array.FindIndex(Item(1), byValue), -1);
    // The items are the even numbers from 0 to 200, so each odd probe falls into a gap, and the
    // last one, 201, lies past the end.
    for (int i = 0; i < 101; ++i)
        array.Add(Item(2 * i));
    for (int i = 0; i < 101; ++i) {
        EXPECT_EQ(array.FindIndex(Item(2 * i), byValue), i);
        EXPECT_EQ(array.FindIndex(Item(2 * i + 1), byValue), -1);
    }
    // A nonzero value is looked up because a found Item(0) would be null, just like a miss.
    EXPECT_EQ(Value(array.Find(Item(40), byValue)), 40);
    EXPECT_EQ(array.Find(Item(-1), byValue), nullptr);
}

}  // namespace
