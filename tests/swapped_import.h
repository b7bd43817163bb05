// One of this test program's imports from kernel32 pointed at a replacement while an object lives.
#pragma once

#include <windows.h>

#include "import_hooks.h"

// Points this program's import of kernel32!name at a replacement while it lives; real is where
// the replacement finds the function it stands in for.
template <typename Function>
class SwappedImport {
public:
    SwappedImport(const char* name, Function replacement, Function& real) : name_(name), real_(real)
    {
        HookImportAs(GetModuleHandleW(nullptr), "kernel32.dll", name, replacement, real);
    }
    ~SwappedImport()
    {
        HookImport(GetModuleHandleW(nullptr), "kernel32.dll", name_, reinterpret_cast<void*>(real_));
    }
    SwappedImport(const SwappedImport&) = delete;
    SwappedImport& operator=(const SwappedImport&) = delete;

private:
    const char* name_;
    Function& real_;
};
