// The literal exchange sort of a span list by size, which defines the order's ties.
#pragma once

#include <cstdint>

#include "host/article_span.h"

// O(n^2), in place: for each position, every later span smaller than the one there is swapped in.
// The fast and the batched path give its permutation; it serves only short lists itself.
void ExchangeSortBySize(ArticleSpan* spans, uint32_t count);
