// Builds the size-ordered span list: count from the record, spans from the host, then the sort.
#include "export/size_order.h"

#include "export/batched_size_sort.h"
#include "export/exchange_sort.h"
#include "export/fast_size_sort.h"
#include "host/host_tables.h"

namespace {

// Without the fast path's scratch, the exchange sort itself serves lists this short: a few
// milliseconds at most, where the batched path would first ask the host for an area.
constexpr DWORD kExchangeSortMost = 2048;

}  // namespace

SortWay SortSpansBySize(ArticleSpan* spans, DWORD count)
{
    if (count < 2) return SortWay::AlreadyInOrder;
    const DWORD scratchBytes = FastSortScratchBytes(count);
    void* scratch =
        scratchBytes == 0 ? nullptr : VirtualAlloc(nullptr, scratchBytes, MEM_COMMIT, PAGE_READWRITE);
    if (scratch == nullptr && count <= kExchangeSortMost) {
        ExchangeSortBySize(spans, count);
        return SortWay::Exchange;
    }
    if (scratch == nullptr) {
        BatchedSortInLargestArea(spans, count);  // the batch it used matters to its own tests only
        return SortWay::Batched;
    }
    FastSortBySize(spans, count, scratch);
    VirtualFree(scratch, 0, MEM_RELEASE);  // cannot fail for a region this call reserved
    return SortWay::Fast;
}

SizeOrder BuildSizeOrder(const BYTE* record)
{
    SizeOrder order = {nullptr, RecordArticleCount(record)};
    if (order.Count == 0 || order.Count > MAXDWORD / sizeof(ArticleSpan)) return order;
    const auto fill = HostProcedure<FillArticleSpansProc>(kFillArticleSpansWord);
    if (fill == nullptr) return order;

    void* memory = VirtualAlloc(nullptr, order.Count * sizeof(ArticleSpan), MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return order;
    order.List = static_cast<ArticleSpan*>(memory);
    fill(record, order.List);
    SortSpansBySize(order.List, order.Count);  // every way gives the same order
    return order;
}
