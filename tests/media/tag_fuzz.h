// Mutated copies of the tag reader fixtures read through the built-in readers
// and the video codec lookup in this process, for the fuzz test and its long
// run in bench/. The largest single C and C++ allocation made while a copy is
// read is measured where the program is linked with the allocation wrappers
// (ZR_TAG_FUZZ_WRAP_OPTIONS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TagFuzzSeed {
    std::wstring name;  // file name; its extension picks the reader
    std::vector<unsigned char> bytes;
};

struct TagFuzzResult {
    uint64_t copies = 0;
    size_t largestAllocation = 0;  // bytes, over every copy
    std::wstring largestCopy;      // "name #n" of the copy that made it
};

// The largest single allocation that work makes; 0 when the program is not
// linked with the wrappers.
size_t LargestAllocationOf(const std::function<void()>& work);

// Every fixture in folder that a built-in reader or the codec lookup reads.
std::vector<TagFuzzSeed> LoadTagFuzzSeeds(const std::wstring& folder);

// The n-th mutated copy of seed: byte flips, boundary numbers written over
// sizes, cuts, repeats and insertions, chosen from n alone.
std::vector<unsigned char> MutateTagFuzzSeed(const TagFuzzSeed& seed, uint32_t n);

// Reads copies mutated copies of every seed.
TagFuzzResult RunTagFuzz(const std::vector<TagFuzzSeed>& seeds, uint32_t copies);
