// Times an export from the host's side: host callbacks and status texts mark the phases, and
// hooks on the plug-in's imports add up its file time and follow its memory.
#include "measure.h"

#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "export/size_order.h"
#include "host.h"
#include "import_hooks.h"
#include "journal.h"
#include "plugin_phases.h"

namespace {

// Stays zero until StartMeasuring queries it, and MarkOk, MarkFill and MarkStatus return at once
// while it is zero, so host callbacks that come before measuring starts record nothing.
LARGE_INTEGER frequency;
// Moments in seconds from Now. Zero means the mark has not been reached in this export, and MarkOk
// sets every one but okAt back to zero.
double okAt, fillStartAt, fillEndAt, writingAt, boxAt;
// Sums over calls. Reading gets SetFilePointer, and ReadFile when timingCalls is set. Writing gets
// WriteFile, CreateFileW and CloseHandle, whatever file they act on.
double readingSeconds, writingSeconds;
// Set by StartMeasuring. While it is false, only the counting hooks are installed and ReadFile's
// time is measured but not added.
bool timingCalls;
ULONGLONG reads, readBytes;  // the plug-in's reads of its article file and what they brought
// Sizes of plug-in regions not yet released, and their high mark since MarkOk. MarkOk starts
// peakBytes at what is already outstanding, so regions held across exports still count.
SIZE_T outstandingBytes, peakBytes;
// Base address to requested size for each fresh region, so that a MEM_RELEASE, which passes size
// 0, knows how much to subtract.
std::map<void*, SIZE_T> regions;

// The functions the imports held before hooking, filled by HookImportAs; each hook calls through
// its own.
decltype(&ReadFile) realReadFile;
decltype(&SetFilePointer) realSetFilePointer;
decltype(&WriteFile) realWriteFile;
decltype(&CreateFileW) realCreateFileW;
decltype(&CloseHandle) realCloseHandle;
decltype(&VirtualAlloc) realVirtualAlloc;
decltype(&VirtualFree) realVirtualFree;
decltype(&MessageBoxW) realMessageBoxW;

// Seconds since an arbitrary origin, so only differences mean anything: a counter of 30,000,000 at
// a frequency of 10,000,000 gives 3.0.
double Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Runs a call and adds its time to a phase.
template <typename Call>
auto Timed(double& phase, Call call) -> decltype(call())
{
    const double start = Now();
    auto result = call();
    phase += Now() - start;
    return result;
}

// Counted always, timed with the other file calls.
BOOL WINAPI CountedReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read, LPOVERLAPPED overlapped)
{
    // Every call is counted, even a failed one. Bytes are added only on success with a non-null
    // count.
    const double start = Now();
    const BOOL ok = realReadFile(file, buffer, bytes, read, overlapped);
    if (timingCalls) readingSeconds += Now() - start;
    ++reads;
    if (ok && read != nullptr) readBytes += *read;
    return ok;
}

DWORD WINAPI TimedSetFilePointer(HANDLE file, LONG low, PLONG high, DWORD method)
{
    return Timed(readingSeconds, [&] { return realSetFilePointer(file, low, high, method); });
}

BOOL WINAPI TimedWriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written, LPOVERLAPPED overlapped)
{
    return Timed(writingSeconds, [&] { return realWriteFile(file, buffer, bytes, written, overlapped); });
}

HANDLE WINAPI TimedCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE templateFile)
{
    return Timed(writingSeconds, [&] {
        return realCreateFileW(name, access, share, security, disposition, flags, templateFile);
    });
}

BOOL WINAPI TimedCloseHandle(HANDLE handle)
{
    return Timed(writingSeconds, [&] { return realCloseHandle(handle); });
}

LPVOID WINAPI CountedVirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection)
{
    void* region = realVirtualAlloc(address, bytes, type, protection);
    // Only allocations the system placed (null address) are recorded, so committing pages inside
    // an already recorded region adds nothing. The size recorded is the size requested, not
    // rounded up to pages.
    if (region != nullptr && address == nullptr) {
        regions[region] = bytes;
        outstandingBytes += bytes;
        if (outstandingBytes > peakBytes) peakBytes = outstandingBytes;
    }
    return region;
}

BOOL WINAPI CountedVirtualFree(LPVOID address, SIZE_T bytes, DWORD type)
{
    const BOOL freed = realVirtualFree(address, bytes, type);
    const auto region = regions.find(address);
    // Only a successful MEM_RELEASE of a recorded base subtracts; decommits and unknown addresses
    // leave the sums as they were.
    if (freed && type == MEM_RELEASE && region != regions.end()) {
        outstandingBytes -= region->second;
        regions.erase(region);
    }
    return freed;
}

int WINAPI MarkedMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    // Only the first box after MarkOk counts; it ends both total and articles-loop.
    if (boxAt == 0) boxAt = Now();
    return realMessageBoxW(owner, text, caption, style);
}

std::wstring Seconds(double seconds)
{
    WCHAR text[32];
    // Three decimals from the whole and fractional parts: 2.3456 gives 2 and int(345.6 + 0.5) =
    // 346, so "2.346".
    wsprintfW(text, L"%d.%03d", int(seconds), int((seconds - int(seconds)) * 1000 + 0.5) % 1000);
    return text;
}

// One sequential copy of a file in 1 MiB blocks; its seconds, or a negative number on failure.
double CopySeconds(const std::wstring& file, ULONGLONG& bytes)
{
    // The copy is written beside the file, replaces any file of that name, and is deleted after
    // the clock stops. Closing the output is timed, since it must succeed for the copy to count.
    const std::wstring copy = file + L".copy";
    const double start = Now();
    HANDLE from = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    HANDLE to =
        CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Static, so the 1 MiB block is not on the stack; bytes counts what was read.
    static BYTE block[1 << 20];
    bytes = 0;
    DWORD read = 0, written = 0;
    bool ok = from != INVALID_HANDLE_VALUE && to != INVALID_HANDLE_VALUE;
    while (ok && ReadFile(from, block, sizeof block, &read, nullptr) && read > 0) {
        ok = WriteFile(to, block, read, &written, nullptr) && written == read;
        bytes += read;
    }
    ok = CloseHandle(to) && ok;
    CloseHandle(from);
    const double seconds = Now() - start;
    DeleteFileW(copy.c_str());
    return ok ? seconds : -1;
}

// Fresh memory of the given size, each page touched once; null where it cannot be had.
BYTE* TouchedMemory(SIZE_T bytes)
{
    BYTE* memory = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
    // One write per 4096 bytes makes each page resident now, so later timing does not include
    // first-touch page faults.
    for (SIZE_T at = 0; memory != nullptr && at < bytes; at += 4096) memory[at] = 1;
    return memory;
}

// The host's OK starts an export: every mark and sum is cleared, and okAt becomes the origin for
// the phases.
void MarkOk()
{
    if (frequency.QuadPart == 0) return;
    okAt = Now();
    fillStartAt = fillEndAt = writingAt = boxAt = 0;
    readingSeconds = writingSeconds = 0;
    reads = readBytes = 0;
    peakBytes = outstandingBytes;
}

void MarkFill(bool start)
{
    // true marks the start of the host's fill and false its end; a later call overwrites the
    // earlier one.
    if (frequency.QuadPart == 0) return;
    (start ? fillStartAt : fillEndAt) = Now();
}

void MarkStatus(const WCHAR* text)
{
    // Only the first status equal to kWritingStatus after MarkOk sets writingAt; later repeats are
    // ignored.
    if (frequency.QuadPart == 0 || writingAt != 0 || lstrcmpW(text, kWritingStatus) != 0) return;
    writingAt = Now();
}

}  // namespace

void StartMeasuring(HMODULE plugin, bool timeCalls)
{
    TheHost.onOk = MarkOk;
    TheHost.onFill = MarkFill;
    TheHost.onStatus = MarkStatus;
    QueryPerformanceFrequency(&frequency);
    // The memory, message box and ReadFile hooks always go in; the four hooks after the return go
    // in only when calls are timed.
    HookImportAs(plugin, "kernel32.dll", "VirtualAlloc", &CountedVirtualAlloc, realVirtualAlloc);
    HookImportAs(plugin, "kernel32.dll", "VirtualFree", &CountedVirtualFree, realVirtualFree);
    HookImportAs(plugin, "user32.dll", "MessageBoxW", &MarkedMessageBoxW, realMessageBoxW);
    HookImportAs(plugin, "kernel32.dll", "ReadFile", &CountedReadFile, realReadFile);
    timingCalls = timeCalls;
    if (!timeCalls) return;
    HookImportAs(plugin, "kernel32.dll", "SetFilePointer", &TimedSetFilePointer, realSetFilePointer);
    HookImportAs(plugin, "kernel32.dll", "WriteFile", &TimedWriteFile, realWriteFile);
    HookImportAs(plugin, "kernel32.dll", "CreateFileW", &TimedCreateFileW, realCreateFileW);
    HookImportAs(plugin, "kernel32.dll", "CloseHandle", &TimedCloseHandle, realCloseHandle);
}

void JournalMeasurement(DWORD articles, const std::wstring& outputFile)
{
    WIN32_FILE_ATTRIBUTE_DATA output = {};
    GetFileAttributesExW(outputFile.c_str(), GetFileExInfoStandard, &output);
    // Joins the two halves of the size: high 1 and low 0 give 4294967296. A failed query leaves
    // both at zero, so bytes is 0.
    const ULONGLONG bytes = (ULONGLONG(output.nFileSizeHigh) << 32) | output.nFileSizeLow;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    // The peak working set is the whole process's, host included, unlike plugin-peak-bytes.
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    // Phases are differences of marks. With okAt 10.0, fillStartAt 10.2, fillEndAt 11.0, writingAt
    // 11.5 and boxAt 14.0: total 4.000, start 0.200, host-fill 0.800, ordering 0.500,
    // articles-loop 2.500.
    const double loop = boxAt - writingAt;
    Journal(L"measure: articles=" + std::to_wstring(articles) + L" bytes=" + std::to_wstring(bytes) +
            L" total=" + Seconds(boxAt - okAt) + L" start=" + Seconds(fillStartAt - okAt) + L" host-fill=" +
            Seconds(fillEndAt - fillStartAt) + L" ordering=" + Seconds(writingAt - fillEndAt) +
            L" articles-loop=" + Seconds(loop) + L" reading=" + Seconds(readingSeconds) + L" writing=" +
            Seconds(writingSeconds) + L" reads=" + std::to_wstring(reads) + L" read-bytes=" +
            std::to_wstring(readBytes) + L" plugin-peak-bytes=" + std::to_wstring(peakBytes) +
            L" process-peak-working-set=" + std::to_wstring(memory.PeakWorkingSetSize));
}

void JournalCopyFloor(const std::wstring& file)
{
    // The best of three: a copy just after the export competes with that export's writeback.
    double best = -1;
    ULONGLONG bytes = 0;
    for (int copy = 0; copy < 3; ++copy) {
        const double seconds = CopySeconds(file, bytes);
        if (seconds < 0) {
            Journal(L"error: the copy floor could not be measured");
            return;
        }
        if (best < 0 || seconds < best) best = seconds;
    }
    // bytes comes from the last copy; best is the shortest of the three runs.
    Journal(L"copy-floor: bytes=" + std::to_wstring(bytes) + L" seconds=" + Seconds(best));
}

void JournalJobFloor(const std::vector<ArticleSpan>& spans, HANDLE articleFile)
{
    LARGE_INTEGER fileBytes = {};
    if (!GetFileSizeEx(articleFile, &fileBytes) || fileBytes.QuadPart == 0) {
        Journal(L"error: the job floor could not be measured");
        return;
    }
    std::vector<ArticleSpan> order = spans;
    // Sorted with the same size order the export uses, so the gather touches memory in the
    // export's order.
    SortSpansBySize(order.data(), DWORD(order.size()));

    // One pass of the article file through a bounded buffer of 1 MiB, as any export must read it.
    constexpr DWORD kBlockBytes = 1u << 20;
    BYTE* block = TouchedMemory(kBlockBytes);
    const double passStart = Now();
    LONG high = 0;
    DWORD got = 0;
    // SetFilePointer returns the new low position, so 0 confirms a seek to the start. The pass
    // leaves the file's position at its end.
    const bool atStart = block != nullptr && SetFilePointer(articleFile, 0, &high, FILE_BEGIN) == 0;
    while (atStart && ReadFile(articleFile, block, kBlockBytes, &got, nullptr) && got > 0) {
    }
    const double pass = Now() - passStart;

    // The gather in size order, from a buffer of the article file's size touched beforehand; where
    // the address space has no room for one piece that large (a 1.5 GB file in a 32-bit process),
    // the largest half, quarter and so on, and the offsets taken modulo its size.
    SIZE_T bytes = SIZE_T(std::min<ULONGLONG>(ULONGLONG(fileBytes.QuadPart), MAXDWORD / 2 + 1));
    BYTE* buffer = atStart ? TouchedMemory(bytes) : nullptr;
    while (atStart && buffer == nullptr && bytes > (64u << 20)) buffer = TouchedMemory(bytes /= 2);
    if (buffer == nullptr) {
        if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);  // our own region: nothing to report
        Journal(L"error: the job floor could not be measured");
        return;
    }
    const double gatherStart = Now();
    DWORD used = 0;
    for (const ArticleSpan& span : order) {
        // Offsets wrap into the buffer, and each piece is clipped to the block and to the buffer's
        // end. With a 1 GiB buffer, an offset of 1.2 GiB reads from 0.2 GiB.
        const SIZE_T at = span.Offset % bytes;
        const DWORD size = DWORD(std::min<ULONGLONG>({span.Size, kBlockBytes, bytes - at}));
        // A piece that will not fit in what is left of the block starts again at its beginning,
        // like a refilled read buffer; since size is at most the block, it then always fits.
        if (size > kBlockBytes - used) used = 0;
        memcpy(block + used, buffer + at, size);
        used += size;
    }
    const double gather = Now() - gatherStart;
    VirtualFree(block, 0, MEM_RELEASE);  // our own regions: nothing to report
    VirtualFree(buffer, 0, MEM_RELEASE);
    Journal(L"job-floor: pass=" + Seconds(pass) + L" gather=" + Seconds(gather) + L" file-bytes=" +
            std::to_wstring(fileBytes.QuadPart));
}
