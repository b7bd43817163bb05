// Reading bytes of the host's article file at an offset, and counting what the reads brought.
#pragma once

#include <windows.h>

struct FileReadCounts {
    DWORD Reads;  // calls that read
    ULONGLONG Bytes;
};

// Reads bytes at an offset into dest, seeking first; how many arrived, 0 where the seek or the
// read failed. The position is the host's, which its code may move between any two of our calls.
DWORD ReadAt(HANDLE file, DWORD offset, void* dest, DWORD bytes);

// The reads counted since the last call, which starts the count again.
FileReadCounts TakeFileReadCounts();
