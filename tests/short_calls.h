// This test program's file calls cut short while an object lives, through its own import table.
#pragma once

#include <windows.h>

#include "swapped_import.h"

inline decltype(&WriteFile) realWriteFile = WriteFile;
inline decltype(&ReadFile) realReadFile = ReadFile;

inline BOOL WINAPI HalfWriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written,
                                 LPOVERLAPPED overlapped)
{
    return realWriteFile(file, data, bytes / 2, written, overlapped);
}

inline BOOL WINAPI SixByteReadFile(HANDLE file, LPVOID data, DWORD bytes, LPDWORD read,
                                   LPOVERLAPPED overlapped)
{
    return realReadFile(file, data, bytes > 8 ? 6 : bytes, read, overlapped);
}

// Every write writes half of what it was given and reports success with that count, as a disk
// that fills up may.
struct ShortWrites : SwappedImport<decltype(&WriteFile)> {
    ShortWrites() : SwappedImport("WriteFile", HalfWriteFile, realWriteFile) {}
};

// Every read that asks for more than 8 bytes gets 6, as a file cut short under a reader may give.
struct ShortReads : SwappedImport<decltype(&ReadFile)> {
    ShortReads() : SwappedImport("ReadFile", SixByteReadFile, realReadFile) {}
};
