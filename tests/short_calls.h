// This test program's file calls cut short while an object lives, through its own import table.
#pragma once

#include <windows.h>

#include "swapped_import.h"

inline decltype(&WriteFile) realWriteFile = WriteFile;
inline decltype(&ReadFile) realReadFile = ReadFile;  // for the tests that cut reads short themselves

inline BOOL WINAPI HalfWriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written,
                                 LPOVERLAPPED overlapped)
{
    return realWriteFile(file, data, bytes / 2, written, overlapped);
}

// Every write writes half of what it was given and reports success with that count, as a disk
// that fills up may.
struct ShortWrites : SwappedImport<decltype(&WriteFile)> {
    ShortWrites() : SwappedImport("WriteFile", HalfWriteFile, realWriteFile) {}
};
