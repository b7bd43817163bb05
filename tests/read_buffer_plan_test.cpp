// The read buffer's size: grown with the list, within what the host can spare, shared out in parts.
#include <gtest/gtest.h>

#include <algorithm>

#include "crowded_address_space.h"
#include "export/read_buffer_plan.h"

namespace {

constexpr ULONGLONG kMiB = 1u << 20;

TEST(ReadBufferPlan, GrowsWithTheListWithinWhatTheHostSpares)
{
    struct Case {
        const char* what;
        ULONGLONG whole, host, expected;
    };
    const Case cases[] = {
        {"a small list whole", 8 * kMiB, 512 * kMiB, 8 * kMiB},
        {"a small list, a host with less to spare", 8 * kMiB, 2 * kMiB, 2 * kMiB},
        {"just above the least", 33 * kMiB, 512 * kMiB, 32 * kMiB},
        {"FreeDict English-German", 190 * kMiB, 512 * kMiB, 32 * kMiB},
        {"FreeDict, a host with little address space", 190 * kMiB, 24 * kMiB, 24 * kMiB},
        {"10^6 articles in 1.6 GiB: an eighth", 1600 * kMiB, 512 * kMiB, 200 * kMiB},
        {"the same, a host with less to spare", 1600 * kMiB, 100 * kMiB, 100 * kMiB},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, PlanReadBuffer(c.whole, c.host)) << c.what;
}

// What the host can spare is a quarter of what the system counts free, 512 MiB at most, on every
// system: where GlobalMemoryStatusEx is missing, as on NT 4.0, GlobalMemoryStatus counts it.
TEST(ReadBufferPlan, TheHostSparesAQuarterOfItsFreeAddressSpace)
{
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    const double quarter = double(std::min<ULONGLONG>(status.dwAvailVirtual / 4, 512 * kMiB));
    EXPECT_NEAR(quarter, double(HostReadBufferBound()), double(kMiB));
    {
        const CrowdedAddressSpace space(SIZE_T(-1), 24 * kMiB);
        EXPECT_EQ(6 * kMiB, HostReadBufferBound()) << "as the system reports it";
    }
    {
        const CrowdedAddressSpace space(SIZE_T(-1), 24 * kMiB, true);
        EXPECT_NEAR(quarter, double(HostReadBufferBound()), double(kMiB)) << "without GlobalMemoryStatusEx";
    }
}

// A buffer of any size gives most of its bytes to the articles and stays within its size; its
// parts stay aligned for the keys at the article part's end.
TEST(ReadBufferPlan, TheArticlePartTakesMostOfTheBufferAtEverySize)
{
    EXPECT_EQ(0u, LayoutWithin(5000).Articles) << "too small for an article part";
    for (ULONGLONG bytes : {6 * 1024ull, 16 * 1024ull, kMiB + 3, 32 * kMiB, 512 * kMiB, 8192 * kMiB}) {
        const ReadBufferLayout layout = LayoutWithin(bytes);
        EXPECT_LE(layout.Bytes(), bytes);
        EXPECT_GE(layout.Articles, std::min<ULONGLONG>(bytes, MAXDWORD) / 4 * 3) << bytes;
        EXPECT_EQ(0u, layout.Staging % 8);
        EXPECT_EQ(0u, layout.Articles % 8);
    }
    for (ULONGLONG articles : {1ull, 100ull, 5000ull, 190 * kMiB}) {
        const ReadBufferLayout whole = LayoutForArticles(articles);
        EXPECT_GE(whole.Articles, articles);
        EXPECT_LT(whole.Articles, articles + 8);
        EXPECT_LE(whole.Staging, 256u << 10);
        EXPECT_GE(whole.Staging, std::min<ULONGLONG>(articles / 4, 256u << 10) & ~7ull);
    }
}

}  // namespace
