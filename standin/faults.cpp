// Wrappers for the plug-in's system calls: each counts its calls and fails the armed one.
#include "faults.h"

#include <set>

#include "import_hooks.h"
#include "journal.h"

namespace {

// Indexes both calls and kNames, so its order must match kNames; kWatched is last and gives the
// count that sizes those arrays.
enum Watched {
    kCreateFile,
    kWriteFile,
    kReadFile,
    kSetFilePointer,
    kCloseHandle,
    kVirtualAlloc,
    kVirtualFree,
    kDialogBox,
    kWatched
};
// Names in the order of Watched, used both to match a requested function in IsWatched and ArmFault
// and to label the counts in JournalFaults.
const WCHAR* const kNames[kWatched] = {L"CreateFileW", L"WriteFile",    L"ReadFile",    L"SetFilePointer",
                                       L"CloseHandle", L"VirtualAlloc", L"VirtualFree", L"DialogBoxParamW"};

// Per-function call counts for the current run, zeroed by ArmFault; each wrapper counts its call
// before deciding whether to fail it.
DWORD calls[kWatched];
// -1 arms nothing: no Watched value equals it, so Fails never fires.
int armedFunction = -1;
DWORD armedCall;
bool armedOnward;  // every call from armedCall on fails, not that one alone
DWORD injected;    // calls failed in this run
// Handles CreateFileW returned and no close has yet released; JournalFaults reports its size as
// leaked handles.
std::set<HANDLE> openFiles;
// Base addresses of fresh regions (no address requested) not yet released with MEM_RELEASE.
std::set<void*> heldRegions;

// Filled by HookImportAs with whatever the plug-in's import held before, so each wrapper passes
// non-failing calls on to it.
decltype(&CreateFileW) realCreateFileW;
decltype(&WriteFile) realWriteFile;
decltype(&ReadFile) realReadFile;
decltype(&SetFilePointer) realSetFilePointer;
decltype(&CloseHandle) realCloseHandle;
decltype(&VirtualAlloc) realVirtualAlloc;
decltype(&VirtualFree) realVirtualFree;
decltype(&DialogBoxParamW) realDialogBoxParamW;

// Counts a call; true when it is the one to fail, with the error it fails with set.
bool Fails(Watched function, DWORD error)
{
    // Example: armed WriteFile#2 without onward. Call 1 is below 2, so it passes; call 2 fails;
    // call 3 passes because it is not 2. With onward, calls 2, 3 and later all fail and injected
    // grows with each.
    ++calls[function];
    if (function != armedFunction || calls[function] < armedCall) return false;
    if (!armedOnward && calls[function] != armedCall) return false;
    ++injected;
    SetLastError(error);
    return true;
}

HANDLE WINAPI FaultyCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE templateFile)
{
    // Failing before the real call means no file is opened, so there is nothing to track.
    if (Fails(kCreateFile, ERROR_ACCESS_DENIED)) return INVALID_HANDLE_VALUE;
    HANDLE file = realCreateFileW(name, access, share, security, disposition, flags, templateFile);
    if (file != INVALID_HANDLE_VALUE) openFiles.insert(file);
    return file;
}

BOOL WINAPI FaultyWriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written,
                            LPOVERLAPPED overlapped)
{
    // The count is zeroed so a caller that checks it sees that nothing was written.
    if (Fails(kWriteFile, ERROR_DISK_FULL)) {
        if (written != nullptr) *written = 0;
        return FALSE;
    }
    return realWriteFile(file, buffer, bytes, written, overlapped);
}

BOOL WINAPI FaultyReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (Fails(kReadFile, ERROR_READ_FAULT)) {
        if (read != nullptr) *read = 0;
        return FALSE;
    }
    return realReadFile(file, buffer, bytes, read, overlapped);
}

DWORD WINAPI FaultySetFilePointer(HANDLE file, LONG low, PLONG high, DWORD method)
{
    if (Fails(kSetFilePointer, ERROR_SEEK)) return INVALID_SET_FILE_POINTER;
    return realSetFilePointer(file, low, high, method);
}

// A failing close still closes: it reports that the last writes did not reach the disk.
BOOL WINAPI FaultyCloseHandle(HANDLE handle)
{
    // The real close comes first, so the handle is released even when a failure is reported; it
    // leaves openFiles only when the system actually closed it.
    const BOOL closed = realCloseHandle(handle);
    if (closed) openFiles.erase(handle);
    if (Fails(kCloseHandle, ERROR_DISK_FULL)) return FALSE;
    return closed;
}

LPVOID WINAPI FaultyVirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection)
{
    if (Fails(kVirtualAlloc, ERROR_NOT_ENOUGH_MEMORY)) return nullptr;
    void* region = realVirtualAlloc(address, bytes, type, protection);
    // Commits into an address the plug-in already holds are not new regions, so only calls without
    // an address are tracked.
    if (region != nullptr && address == nullptr) heldRegions.insert(region);
    return region;
}

BOOL WINAPI FaultyVirtualFree(LPVOID address, SIZE_T bytes, DWORD type)
{
    ++calls[kVirtualFree];  // never failed: releasing is what a failing run must still do
    const BOOL freed = realVirtualFree(address, bytes, type);
    // A decommit leaves the reservation held; only a successful release removes it.
    if (freed && type == MEM_RELEASE) heldRegions.erase(address);
    return freed;
}

// A dialog that cannot be created, as when the system is out of window resources.
INT_PTR WINAPI FaultyDialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC procedure,
                                     LPARAM parameter)
{
    // -1 is the value DialogBoxParamW returns when it cannot create the dialog.
    if (Fails(kDialogBox, ERROR_NOT_ENOUGH_MEMORY)) return -1;
    return realDialogBoxParamW(instance, name, owner, procedure, parameter);
}

}  // namespace

void InstallFaultHooks(HMODULE plugin)
{
    HookImportAs(plugin, "kernel32.dll", "CreateFileW", &FaultyCreateFileW, realCreateFileW);
    HookImportAs(plugin, "kernel32.dll", "WriteFile", &FaultyWriteFile, realWriteFile);
    HookImportAs(plugin, "kernel32.dll", "ReadFile", &FaultyReadFile, realReadFile);
    HookImportAs(plugin, "kernel32.dll", "SetFilePointer", &FaultySetFilePointer, realSetFilePointer);
    HookImportAs(plugin, "kernel32.dll", "CloseHandle", &FaultyCloseHandle, realCloseHandle);
    HookImportAs(plugin, "kernel32.dll", "VirtualAlloc", &FaultyVirtualAlloc, realVirtualAlloc);
    HookImportAs(plugin, "kernel32.dll", "VirtualFree", &FaultyVirtualFree, realVirtualFree);
    HookImportAs(plugin, "user32.dll", "DialogBoxParamW", &FaultyDialogBoxParamW, realDialogBoxParamW);
}

bool IsWatched(const std::wstring& function)
{
    for (const WCHAR* name : kNames) {
        if (function == name) return true;
    }
    return false;
}

// Counts and the injected tally restart for each run, but openFiles and heldRegions are not
// cleared, so the leak figures include earlier runs. An empty function arms nothing and returns
// true.
bool ArmFault(const std::wstring& function, DWORD call, bool onward)
{
    for (DWORD& count : calls) count = 0;
    injected = 0;
    armedFunction = -1;
    armedCall = call;
    armedOnward = onward;
    for (int i = 0; i < kWatched; ++i) {
        if (function == kNames[i]) armedFunction = i;
    }
    return function.empty() || armedFunction >= 0;
}

void JournalFaults()
{
    std::wstring line = L"faults:";
    for (int i = 0; i < kWatched; ++i)
        line += L" " + std::wstring(kNames[i]) + L"=" + std::to_wstring(calls[i]);
    line += L" injected=";
    // injected is above zero only when a function was armed, so armedFunction is a valid index
    // here.
    line += injected == 0 ? L"none" : kNames[armedFunction] + (L"#" + std::to_wstring(armedCall));
    // Example: --fail-from WriteFile:2 with four writes fails calls 2 to 4, giving
    // "injected=WriteFile#2+ failed=3".
    if (injected > 0 && armedOnward) line += L"+ failed=" + std::to_wstring(injected);
    Journal(line);
    Journal(L"leaks: handles=" + std::to_wstring(openFiles.size()) + L" regions=" +
            std::to_wstring(heldRegions.size()));
}
