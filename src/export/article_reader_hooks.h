// What the tests and the benchmarks set and read of the article reader, beside what a run calls.
#pragma once

#include <windows.h>

// The read buffer's bound for the runs to come:
// kAutomaticReadBufferBound (the default) sizes it to the list and the host; other values are a
// fixed bound in bytes, the whole list's where that is smaller; 0 reads one article at a time.
constexpr DWORD kAutomaticReadBufferBound = MAXDWORD;
void SetReadBufferBound(DWORD bytes);

// What the last closed run's reading took: fills of the read buffer, reads of the article file
// and what they brought.
struct ReadingCounts {
    DWORD Fills;
    DWORD Reads;
    ULONGLONG FileBytes;  // bytes the reads of the article file brought
};
ReadingCounts LastReadingCounts();

// Whether the reader holds a read buffer now; whether it holds any memory at all.
bool ArticleReaderHasReadBuffer();
bool ArticleReaderHoldsMemory();
