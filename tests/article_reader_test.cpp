// Reading the articles through the read buffer writes exactly what one seek and one read per
// article writes, whatever the spans and whatever the buffer's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crowded_address_space.h"
#include "export/article_reader_hooks.h"
#include "export/exchange_sort.h"
#include "export/read_buffer_plan.h"
#include "plugin_texts.h"
#include "short_calls.h"
#include "state/module_state.h"
#include "test_host.h"

namespace {

// Bounds from none (one read per article) through fills of a few articles to the default, which
// holds these whole lists in one fill.
const DWORD kBounds[] = {0, 12u << 10, 40u << 10, 256u << 10, 3u << 20, kAutomaticReadBufferBound};

// Every test leaves the bound as it found it, whatever it asserted.
class ArticleReader : public ::testing::Test {
protected:
    ~ArticleReader() override
    {
        SetReadBufferBound(kAutomaticReadBufferBound);
    }
    TestHost host;
};

// A file of letters, no NUL among them, as one article whose spans the cases set.
std::string Letters(DWORD units)
{
    std::wstring text;
    for (DWORD i = 0; i < units; ++i) text += wchar_t(L'а' + i % 32);
    return Utf16(text);
}

// What one seek and one read per article gives, worked out here apart from the reader: each
// article's whole units within the file, in size order, and whether any fell short of its size.
struct Alone {
    std::string file;
    bool incomplete = false;
};
Alone ReadEachAlone(const std::string& bytes, std::vector<ArticleSpan> spans)
{
    ExchangeSortBySize(spans.data(), DWORD(spans.size()));
    Alone alone;
    std::vector<std::string> articles;
    for (const ArticleSpan& span : spans) {
        const size_t there =
            span.Offset < bytes.size() ? std::min<size_t>(span.Size, bytes.size() - span.Offset) : 0;
        articles.push_back(bytes.substr(std::min<size_t>(span.Offset, bytes.size()), there & ~size_t(1)));
        alone.incomplete = alone.incomplete || there != span.Size || span.Size % 2 != 0;
    }
    alone.file = ExpectedFile(L"X", articles, DWORD(spans.size()));
    return alone;
}

// A list of every kind of span over a file of fileBytes: runs of near neighbours, far jumps,
// repeats and overlaps of earlier spans, spans running past the end or lying wholly beyond
// it, empty ones, ones larger than TextBuffer, odd sizes.
std::vector<ArticleSpan> RandomSpans(std::mt19937& random, DWORD fileBytes)
{
    auto below = [&random](DWORD n) { return DWORD(random() % n); };
    std::vector<ArticleSpan> spans;
    const DWORD count = 1 + below(400);
    DWORD next = below(fileBytes);
    for (DWORD i = 0; i < count; ++i) {
        ArticleSpan span = {next, 2 * (1 + below(600))};
        switch (below(12)) {
            case 0:
                span.Offset = below(fileBytes);
                break;
            case 1:
                if (!spans.empty()) span = spans[below(DWORD(spans.size()))];
                break;
            case 2:
                if (!spans.empty()) span.Offset = spans[below(DWORD(spans.size()))].Offset + below(64);
                break;
            case 3:
                span.Offset = fileBytes - below(200);
                break;
            case 4:
                span.Offset = fileBytes + below(1000);
                break;
            case 5:
                span.Size = 0;
                break;
            case 6:
                span.Size = (300u << 10) + below(4) * 2;
                break;
            case 7:
                span.Size |= 1;
                break;
            case 8:
                span.Offset = next + (20u << 10) + below(40u << 10);
                break;
            default:
                break;  // the next neighbour, a little gap or none
        }
        spans.push_back(span);
        next = span.Offset + span.Size + (below(3) == 0 ? below(3000) : 0);
        if (next >= fileBytes) next = below(fileBytes);
    }
    return spans;
}

// A tag remover that makes the text longer, as a host's may (an entity spelt out, say).
void AppendThreeUnits(WCHAR* text)
{
    lstrcatW(text, L"+++");
}

// The host reads its article file at every call the plug-in makes into it (StripTags for each
// article, the status line), as a dictionary program looking words up may.
TEST_F(ArticleReader, WritesWhatOneReadPerArticleWrites)
{
    host.busy = true;
    const DWORD fileBytes = 700u << 10;
    std::mt19937 random(20261209);
    std::string text(fileBytes, '\0');
    for (DWORD i = 0; i < fileBytes; i += 2) text[i] = char('a' + random() % 26);
    host.SetArticles({text});

    for (int list = 0; list < 40; ++list) {
        host.afterStrip = list % 2 == 0 ? nullptr : AppendThreeUnits;
        host.spans = RandomSpans(random, fileBytes);
        host.count = DWORD(host.spans.size());
        std::string reference;
        std::vector<std::wstring> referenceBoxes;
        for (DWORD bound : kBounds) {
            SCOPED_TRACE("list " + std::to_string(list) + ", bound " + std::to_string(bound));
            SetReadBufferBound(bound);
            const RunRecord run = host.Run({FileSink, true, L"out.txt"});
            EXPECT_EQ(bound != 0, run.readBufferAtStrip);
            EXPECT_FALSE(ArticleReaderHoldsMemory()) << "released at run end";
            EXPECT_EQ(0u, run.regionsAtBox) << "the list and the read buffer released before the closing box";
            if (bound == kAutomaticReadBufferBound) {
                EXPECT_EQ(1u, LastReadingCounts().Fills) << "the whole list in one fill";
            }
            if (bound == 0) {
                reference = host.ReadOutput(L"out.txt");
                referenceBoxes = Texts(run);
                continue;
            }
            EXPECT_TRUE(SameOutput(reference, host.ReadOutput(L"out.txt")));
            EXPECT_EQ(referenceBoxes, Texts(run)) << "the same warning, or the same success";
        }
    }
}

// A tag remover that lengthens the text never writes into the next article: every article has
// TextBuffer's room to grow, however the file was read. One that fills all of that room and
// leaves no NUL has failed: the article is cut at the room's end, with the warning.
TEST_F(ArticleReader, ATagRemoverThatLengthensTheTextTouchesNoOtherArticle)
{
    const std::string five = Utf16(L"пять!");
    host.SetArticlesAt({{0, five}, {100, five}, {200, five}});
    const std::string lengthened = Utf16(L"пять!+");
    const std::string filled = Utf16(std::wstring(kTextBufferUnits - 1, L'x'));
    struct Case {
        void (*afterStrip)(WCHAR*);
        std::string expected;
        std::wstring box;
    };
    const Case cases[] = {
        {[](WCHAR* text) { lstrcatW(text, L"+"); },
         ExpectedFile(L"X", {lengthened, lengthened, lengthened}, 3), kSuccessText},
        {[](WCHAR* text) {
             if (text == State.TextBuffer) std::fill(text, text + kTextBufferUnits, L'x');
         },
         ExpectedFile(L"X", {filled, filled, filled}, 3), kIncompleteText},
    };
    for (const Case& c : cases) {
        host.afterStrip = c.afterStrip;
        for (DWORD bound : kBounds) {
            SCOPED_TRACE(bound);
            SetReadBufferBound(bound);
            const RunRecord run = host.Run({FileSink, true, L"out.txt"});
            EXPECT_TRUE(SameOutput(c.expected, host.ReadOutput(L"out.txt")));
            EXPECT_EQ(std::vector<std::wstring>{c.box}, Texts(run));
        }
    }
}

// A host with little address space free gets a read buffer of at most a quarter of it, and the
// same file as a roomy host. The largest region any part of the run takes is the read buffer,
// but for the write block of 1 MiB.
TEST_F(ArticleReader, TheReadBufferTakesAtMostAQuarterOfTheHostsFreeSpace)
{
    std::vector<std::string> articles;
    for (int i = 0; i < 600; ++i) articles.push_back(Letters(4000 + i));
    host.SetArticles(articles);
    std::string roomy;
    for (const DWORDLONG free : {DWORDLONG(1) << 40, DWORDLONG(16) << 20, DWORDLONG(8) << 20}) {
        SCOPED_TRACE(testing::Message() << (free >> 20) << " MiB free");
        RunRecord run;
        {
            const CrowdedAddressSpace space(SIZE_T(-1), free);
            run = host.Run({FileSink, false, L"out.txt"});
        }
        SIZE_T largest = 0;
        for (const RegionWatch::Ask& ask : run.asked) {
            if (ask.granted) largest = std::max(largest, ask.bytes);
        }
        const SIZE_T wholeList = 600 * 8000;
        if (free > (DWORDLONG(1) << 30)) {
            EXPECT_GT(largest, wholeList) << "the whole list in one fill";
            roomy = host.ReadOutput(L"out.txt");
            continue;
        }
        EXPECT_LE(largest, free / 4);
        EXPECT_GT(largest, free / 8) << "no smaller than the bound's power of two";
        EXPECT_TRUE(SameOutput(roomy, host.ReadOutput(L"out.txt")));
        EXPECT_EQ(std::vector<std::wstring>{kSuccessText}, Texts(run));
    }
}

TEST_F(ArticleReader, OffsetsFromTwoGibibytesUpAndPastFour)
{
    const std::string a2 = Utf16(L"д"), a4 = Utf16(L"че"), crossing = Utf16(std::wstring(20, L'ф'));
    host.SetArticlesAt({{0x7FFFFFF0ull, a2}, {0x80000010ull, a4}, {0xFFFFFFF0ull, crossing}});
    for (DWORD bound : kBounds) {
        SCOPED_TRACE(bound);
        SetReadBufferBound(bound);
        const RunRecord run = host.Run({FileSink, false, L"out.txt"});
        EXPECT_EQ(ExpectedFile(L"X", {a2, a4, crossing}, 3), host.ReadOutput(L"out.txt"));
        EXPECT_EQ(std::vector<std::wstring>{kSuccessText}, Texts(run));
    }
}

// Spans laid out at the edges of the read buffer's parts, each exported as one read per article
// gives it, with tags kept and removed. With a bound of 12 KiB the article part has 9,824 bytes
// for slots (each article's size made even, and a NUL unit) and 20 bytes an article beside them,
// and the staging part 2,456. An odd size is no whole text: its whole units are exported and the run
// warns that not all was read.
TEST_F(ArticleReader, TheEdgesOfFillsAndStretches)
{
    const DWORD bound = 12u << 10;
    ASSERT_EQ(9824u, LayoutWithin(bound).Articles);
    ASSERT_EQ(2456u, LayoutWithin(bound).Staging);
    const std::string file = Letters(20000);
    host.SetArticles({file});
    struct Case {
        const char* what;
        std::vector<ArticleSpan> spans;
        DWORD fills;  // with the bound
    };
    const Case cases[] = {
        {"two articles filling the article part to its last byte",
         {{0, 4000}, {4000, 5780}, {9780, 6000}},
         2},
        {"one byte more: the second starts the next fill", {{0, 4000}, {4000, 5782}, {9782, 6000}}, 3},
        {"an article larger than the whole article part", {{0, 4}, {100, 12000}, {8, 6}}, 2},
        {"a run of neighbours larger than the staging part", {{0, 1000}, {1000, 1002}, {2002, 1004}}, 1},
        {"one inside another, in two fills", {{0, 9000}, {10, 8000}}, 2},
        {"an odd size alone", {{0, 7}}, 1},
        {"an odd size among neighbours", {{0, 4}, {4, 9}, {13, 12}}, 1},
        {"an odd size at an odd offset", {{0, 4}, {5, 9}, {14, 12}}, 1},
        {"an odd size at the end of a fill", {{0, 4000}, {4000, 5779}, {9779, 6000}}, 2},
        {"an odd size ending one fill and starting the next", {{0, 3990}, {4000, 5781}, {4000, 5781}}, 2},
        {"an odd size alone in its stretch", {{0, 4}, {4, 6}, {30000, 9}}, 1},
        {"an even size at an odd offset", {{0, 4}, {5, 10}, {15, 12}}, 1},
        {"an empty article among neighbours", {{0, 4}, {4, 0}, {4, 12}}, 1},
    };
    for (const Case& c : cases) {
        host.spans = c.spans;
        host.count = DWORD(c.spans.size());
        const Alone alone = ReadEachAlone(file, c.spans);
        for (DWORD each : {bound, DWORD(0), kAutomaticReadBufferBound}) {
            for (bool strip : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", bound " + std::to_string(each) +
                             (strip ? ", tags removed" : ""));
                SetReadBufferBound(each);
                const RunRecord run = host.Run({FileSink, strip, L"out.txt"});
                EXPECT_TRUE(alone.file == host.ReadOutput(L"out.txt"))
                    << "the bytes one read per article gives";
                EXPECT_EQ(std::vector<std::wstring>{alone.incomplete ? kIncompleteText : kSuccessText},
                          Texts(run));
                if (each == bound) {
                    EXPECT_EQ(c.fills, LastReadingCounts().Fills);
                }
                EXPECT_FALSE(ArticleReaderHoldsMemory());
            }
        }
    }
}

// Neighbours read as one stretch when their gap is small, and apart when it is wide: four
// articles in two pairs, and two reads, whatever the host did to the file's position in between.
TEST_F(ArticleReader, OneReadForEachRunOfNeighbours)
{
    const std::string file = Letters(40000);
    host.SetArticles({file});
    host.busy = true;
    host.spans = {{0, 40}, {200, 42}, {60000, 44}, {60100, 46}};
    host.count = 4;
    for (bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "tags removed" : "tags kept");
        const RunRecord run = host.Run({FileSink, strip, L"out.txt"});
        EXPECT_TRUE(ReadEachAlone(file, host.spans).file == host.ReadOutput(L"out.txt"));
        EXPECT_EQ(std::vector<std::wstring>{kSuccessText}, Texts(run));
        EXPECT_EQ(2u, LastReadingCounts().Reads);
        EXPECT_EQ(242u + 146u, LastReadingCounts().FileBytes);
    }
}

// The nth read of the article file comes back with half the bytes asked for; every other read is whole.
int readsUntilShort;
BOOL WINAPI NthReadShort(HANDLE file, LPVOID data, DWORD bytes, LPDWORD read, LPOVERLAPPED overlapped)
{
    return realReadFile(file, data, --readsUntilShort == 0 ? bytes / 2 : bytes, read, overlapped);
}

// A read cut short anywhere gives each article the bytes that arrived for it and no byte of
// anything else, and the warning; the articles of the other reads are whole.
TEST_F(ArticleReader, AShortReadAtEveryPositionMarksWhatItDidNotDeliver)
{
    const std::string file = Letters(30000);
    host.SetArticles({file});
    std::vector<ArticleSpan> spans;
    for (DWORD i = 0; i < 30; ++i) spans.push_back({i < 20 ? 40 * i : 20000 + 900 * i, 2 * (i % 7) + 30});
    host.spans = spans;
    host.count = DWORD(spans.size());
    const std::string whole = ReadEachAlone(file, spans).file;
    for (DWORD each : {DWORD(12) << 10, DWORD(0), kAutomaticReadBufferBound}) {
        SetReadBufferBound(each);
        host.Run({FileSink, false, L"out.txt"});
        const DWORD reads = LastReadingCounts().Reads;
        ASSERT_GT(reads, 1u);
        for (DWORD nth = 1; nth <= reads; ++nth) {
            SCOPED_TRACE("bound " + std::to_string(each) + ", read " + std::to_string(nth));
            RunRecord run;
            {
                readsUntilShort = int(nth);
                const SwappedImport<decltype(&ReadFile)> shortRead("ReadFile", NthReadShort, realReadFile);
                run = host.Run({FileSink, false, L"out.txt"});
            }
            EXPECT_EQ(std::vector<std::wstring>{kIncompleteText}, Texts(run));
            // Line by line against the whole file: each article a beginning of its whole text.
            const std::string got = host.ReadOutput(L"out.txt"), crlf = Utf16(L"\r\n");
            size_t g = 0, w = 0, shorter = 0;
            for (size_t wEnd; (wEnd = whole.find(crlf, w)) != std::string::npos; w = wEnd + 2) {
                const size_t gEnd = got.find(crlf, g);
                ASSERT_NE(std::string::npos, gEnd);
                const std::string line = got.substr(g, gEnd - g);
                EXPECT_LE(line.size(), wEnd - w);
                EXPECT_EQ(whole.substr(w, line.size()), line);
                shorter += line.size() < wEnd - w;
                g = gEnd + 2;
            }
            EXPECT_EQ(whole.substr(w), got.substr(g)) << "the total line";
            EXPECT_GE(shorter, 1u);
        }
    }
}

}  // namespace
