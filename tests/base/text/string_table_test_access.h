// Test-only access to the string table's entry count and capacity.
#pragma once

#include "base/text/string_table.h"

class ZrStringTableTestAccess {
public:
    static int Count(const ZrStringTable& table) { return table.count; }
    static int Capacity(const ZrStringTable& table) { return table.capacity; }
};
