// The batched path of the size order, for hosts that cannot spare the fast path's scratch.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host/article_span.h"

// The static area's batch: 4,096 spans take 128 KiB, which the module carries in its own image
// so that this path needs nothing from a host short of memory.
constexpr uint32_t kStaticBatchSpans = 4096;

// Bytes of an area for batches of batch spans of a list of count; 0 when that does not fit in 32 bits.
uint32_t BatchAreaBytes(uint32_t count, uint32_t batch);

// The exchange sort's permutation in batches, O(n log batch + n^2 / batch): with an area of
// BatchAreaBytes(count, batch) bytes, in batches of batch spans (at least 1); with a null area,
// through the static area in batches of at most kStaticBatchSpans (0 or more: that many).
// Batches smaller than those are for tests.
void BatchedSortBySize(ArticleSpan* spans, uint32_t count, uint32_t batch, void* area);

// In batches as large as the host can spare, from half the list down, and through the static
// area where none can be had; returns the batch used (0: the static area's).
DWORD BatchedSortInLargestArea(ArticleSpan* spans, DWORD count);
