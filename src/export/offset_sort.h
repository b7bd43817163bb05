// Sorting the keys of a read buffer's fill by their offsets in the article file.
#pragma once

#include <windows.h>

// An article of the fill: its span, its place in the fill's list order and where its slot lies.
struct OffsetKey {
    DWORD Offset, Size, Entry, Slot;
};

// Sorts keys by offset, keeping equal offsets in the order they come in, through scratch room
// for as many keys.
void SortByOffset(OffsetKey* keys, DWORD count, OffsetKey* scratch);
