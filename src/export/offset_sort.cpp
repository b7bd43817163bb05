// A radix sort of fill keys by offset, one pass for each byte in which the offsets differ.
#include "export/offset_sort.h"

#include <cstring>
#include <utility>

// A comparison sort of the keys was the larger part of a fill's own work; this one makes a few
// linear passes.

void SortByOffset(OffsetKey* keys, DWORD count, OffsetKey* scratch)
{
    if (count == 0) return;
    DWORD counts[4][256] = {};
    for (DWORD i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b) ++counts[b][keys[i].Offset >> 8 * b & 0xFF];
    }
    OffsetKey* from = keys;
    OffsetKey* to = scratch;
    for (int b = 0; b < 4; ++b) {
        DWORD* const digits = counts[b];
        if (digits[keys[0].Offset >> 8 * b & 0xFF] == count) continue;  // every offset alike here
        DWORD start = 0;
        for (int digit = 0; digit < 256; ++digit) {
            const DWORD here = digits[digit];
            digits[digit] = start;
            start += here;
        }
        for (DWORD i = 0; i < count; ++i) to[digits[from[i].Offset >> 8 * b & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys) memcpy(keys, from, count * sizeof *keys);
}
