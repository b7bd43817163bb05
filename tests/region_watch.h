// The regions the plug-in's code takes, seen through the test program's own imports while an
// object lives: which it holds, and every size it asked for, with what it got.
#pragma once

#include <windows.h>

#include <set>
#include <vector>

#include "swapped_import.h"

class RegionWatch {
public:
    struct Ask {
        SIZE_T bytes;
        bool granted;
    };

    RegionWatch()
    {
        held_.clear();
        asked_.clear();
    }
    static size_t Held()
    {
        return held_.size();
    }
    // Every commit of a fresh region asked for, in order.
    static const std::vector<Ask>& Asked()
    {
        return asked_;
    }

private:
    static LPVOID WINAPI WatchedVirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection)
    {
        void* region = realVirtualAlloc_(address, bytes, type, protection);
        if (address == nullptr) {
            asked_.push_back({bytes, region != nullptr});
            if (region != nullptr) held_.insert(region);
        }
        return region;
    }
    static BOOL WINAPI WatchedVirtualFree(LPVOID address, SIZE_T bytes, DWORD type)
    {
        const BOOL freed = realVirtualFree_(address, bytes, type);
        if (freed && type == MEM_RELEASE) held_.erase(address);
        return freed;
    }
    static inline std::set<void*> held_;
    static inline std::vector<Ask> asked_;
    static inline decltype(&VirtualAlloc) realVirtualAlloc_ = VirtualAlloc;
    static inline decltype(&VirtualFree) realVirtualFree_ = VirtualFree;
    const SwappedImport<decltype(&VirtualAlloc)> allocation_{"VirtualAlloc", &WatchedVirtualAlloc,
                                                             realVirtualAlloc_};
    const SwappedImport<decltype(&VirtualFree)> release_{"VirtualFree", &WatchedVirtualFree,
                                                         realVirtualFree_};
};
