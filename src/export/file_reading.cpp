// Reading the article file at an offset by one seek and one read.
#include "export/file_reading.h"

namespace {

FileReadCounts counts;

}  // namespace

DWORD ReadAt(HANDLE file, DWORD offset, void* dest, DWORD bytes)
{
    if (bytes == 0) return 0;
    // The zero high part keeps offsets from 2 GiB up from being taken as negative.
    LONG high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(file, LONG(offset), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return 0;
    DWORD got = 0;
    if (!ReadFile(file, dest, bytes, &got, nullptr)) return 0;
    ++counts.Reads;
    counts.Bytes += got;
    return got;
}

FileReadCounts TakeFileReadCounts()
{
    const FileReadCounts taken = counts;
    counts = FileReadCounts();
    return taken;
}
