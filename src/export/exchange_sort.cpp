// The literal exchange sort of a span list by size.
#include "export/exchange_sort.h"

void ExchangeSortBySize(ArticleSpan* spans, uint32_t count)
{
    if (count < 2) return;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        for (uint32_t j = i + 1; j < count; ++j) {
            if (spans[i].Size <= spans[j].Size) continue;
            const ArticleSpan held = spans[i];
            spans[i] = spans[j];
            spans[j] = held;
        }
    }
}
