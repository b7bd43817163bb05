// A page heap for the plug-in's regions: each one flush against a page that faults when touched.
#pragma once

#include <windows.h>

enum class GuardSide {
    End,    // the region's last byte lies just before a no-access page
    Start,  // its first byte lies just after one
};

// Points module's VirtualAlloc and VirtualFree at versions that place every region the code
// commits against a no-access page on the given side, so that a read or write one byte past it
// faults where it happens. The region's end is rounded up to 16 bytes, the most any of its
// users aligns (whole SSE2 loads); a write into those few bytes, or any other slack of the
// region's pages, is found when the region is released, and the program stops with status 4.
// Chains to whatever the imports held before.
void InstallGuardPages(HMODULE module, GuardSide side);

// "end" or "start" as a side; false for anything else.
bool ParseGuardSide(const wchar_t* word, GuardSide& side);
