// Hands on the ordered list's articles, gathered a stretch of the list at a time in the read buffer.
#include "export/article_reader.h"
#include "export/article_reader_hooks.h"

#include <algorithm>
#include <cstring>

#include "export/file_reading.h"
#include "export/offset_sort.h"
#include "export/read_buffer_plan.h"
#include "state/module_state.h"

// A fill of the read buffer takes the list's next articles, as many as its article part holds,
// each in a slot of its own in list order: its bytes, made even, and a NUL unit. Their spans are
// visited in offset order; spans less than kMergeGapBytes apart make one stretch of the file,
// read by one seek and one read into the staging part, and each article is copied from there to
// its slot, so articles that share bytes each come out whole. Reading a gap costs less than one
// more seek and read. An article alone in its stretch is read when its turn comes, straight into
// TextBuffer, where the output finds it still in the processor's cache. The file's position is
// the host's, whose code runs between our reads: every read seeks.

namespace {

constexpr DWORD kMergeGapBytes = 16u << 10;
// Beside its slot, each article of a fill takes a key and a word for the bytes it got. The keys
// are sorted through scratch room at the article part's start, before any slot is filled.
constexpr DWORD kEntryBytes = sizeof(OffsetKey) + sizeof(DWORD);
constexpr DWORD kReadWhenHandedOn = MAXDWORD;
constexpr DWORD kLargeTextGrain = 64u << 10;

struct Reader {
    DWORD bound = kAutomaticReadBufferBound;  // 0: one seek and one read per article
    HANDLE file = nullptr;
    const ArticleSpan* spans = nullptr;
    DWORD count = 0;
    bool open = false;

    WCHAR* largeText = nullptr;  // room for articles that do not fit TextBuffer
    DWORD largeTextBytes = 0;

    BYTE* buffer = nullptr;  // the read buffer: its staging part, then its article part
    ReadBufferLayout layout = {};
    DWORD first = 0, end = 0;  // the list positions of this fill
    DWORD next = 0;            // the position expected next, and where its slot lies
    DWORD nextSlot = 0;
    DWORD* got = nullptr;  // per position of the fill: bytes got, or kReadWhenHandedOn; null: none fit
    DWORD fills = 0;
};

Reader reader;
ReadingCounts lastCounts;

ULONGLONG SlotBytes(DWORD size)
{
    return ((ULONGLONG(size) + 1) & ~1ull) + sizeof(WCHAR);
}

// The article part that slots of slotBytes for entries articles take.
ULONGLONG ArticlePartBytes(ULONGLONG slotBytes, DWORD entries)
{
    return std::max<ULONGLONG>(slotBytes, ULONGLONG(entries) * sizeof(OffsetKey)) +
           ULONGLONG(entries) * kEntryBytes;
}

BYTE* ArticlePart()
{
    return reader.buffer + reader.layout.Staging;
}

void ReleaseLargeText()
{
    if (reader.largeText != nullptr) VirtualFree(reader.largeText, 0, MEM_RELEASE);  // ours: cannot fail
    reader.largeText = nullptr;
    reader.largeTextBytes = 0;
}

// Room for size bytes and a NUL unit: TextBuffer when it fits, else the larger buffer, grown in
// steps of 64 KiB, so that articles of ascending size take it again only every 64 KiB. Null
// when that memory cannot be had.
WCHAR* ArticleBuffer(DWORD size)
{
    const ULONGLONG needed = ULONGLONG(size) + sizeof(WCHAR);
    if (needed <= sizeof State.TextBuffer) return State.TextBuffer;
    if (needed <= reader.largeTextBytes) return reader.largeText;
    ReleaseLargeText();
    const ULONGLONG rounded = (needed + kLargeTextGrain - 1) & ~ULONGLONG(kLargeTextGrain - 1);
    void* memory =
        rounded > MAXDWORD ? nullptr : VirtualAlloc(nullptr, SIZE_T(rounded), MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return nullptr;
    reader.largeText = static_cast<WCHAR*>(memory);
    reader.largeTextBytes = DWORD(rounded);
    return reader.largeText;
}

// Ends an article of the given size whose State.BytesRead bytes arrived in text: a NUL after
// their whole units, and the run's articles marked incomplete when that is not all it declared.
// A null text (no room could be had) gives an empty article in TextBuffer.
WCHAR* TerminateArticle(WCHAR* text, DWORD size)
{
    if (text == nullptr) {
        State.BytesRead = 0;
        text = State.TextBuffer;
    }
    if (State.BytesRead != size || size % sizeof(WCHAR) != 0) State.ArticlesIncomplete = 1;
    text[State.BytesRead / sizeof(WCHAR)] = L'\0';
    return text;
}

WCHAR* ReadAlone(const ArticleSpan& span)
{
    WCHAR* text = ArticleBuffer(span.Size);
    State.BytesRead = text != nullptr ? ReadAt(reader.file, span.Offset, text, span.Size) : 0;
    return TerminateArticle(text, span.Size);
}

bool Take(const ReadBufferLayout& layout)
{
    void* memory = VirtualAlloc(nullptr, SIZE_T(layout.Bytes()), MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return false;
    reader.buffer = static_cast<BYTE*>(memory);
    reader.layout = layout;
    return true;
}

// The whole list in one fill where the bound allows it, else the largest layout within the
// bound, then within each power of two below it where the host has no piece that large free.
void TakeReadBuffer()
{
    if (reader.bound == 0 || reader.count == 0) return;
    ULONGLONG slotBytes = 0;
    for (DWORD i = 0; i < reader.count; ++i) slotBytes += SlotBytes(reader.spans[i].Size);
    const ULONGLONG wholePart = ArticlePartBytes(slotBytes, reader.count);
    const ReadBufferLayout whole = LayoutForArticles(wholePart);
    ULONGLONG bytes = std::min<ULONGLONG>(whole.Bytes(), reader.bound);
    if (reader.bound == kAutomaticReadBufferBound)
        bytes = PlanReadBuffer(whole.Bytes(), HostReadBufferBound());
    if (whole.Articles >= wholePart && bytes >= whole.Bytes() && Take(whole)) return;
    for (; bytes > 0; bytes = 1ull << (63 - __builtin_clzll((bytes - 1) | 1))) {
        const ReadBufferLayout layout = LayoutWithin(bytes);
        if (layout.Articles == 0 || Take(layout)) return;
    }
}

// Copies the articles of keys [from, to), a stretch from start to stop in the file, out of one
// read into their slots; an article alone in its stretch is read when its turn comes instead.
void ReadStretch(const OffsetKey* keys, DWORD from, DWORD to, DWORD start, ULONGLONG stop)
{
    if (to - from == 1) {
        reader.got[keys[from].Entry] = kReadWhenHandedOn;
        return;
    }
    BYTE* const staging = reader.buffer;
    const DWORD read = ReadAt(reader.file, start, staging, DWORD(stop - start));
    for (DWORD k = from; k < to; ++k) {
        const DWORD at = keys[k].Offset - start;
        const DWORD got = read > at ? std::min(keys[k].Size, read - at) : 0;
        memcpy(ArticlePart() + keys[k].Slot, staging + at, got);
        reader.got[keys[k].Entry] = got;
    }
}

// Fills the read buffer with the list's articles from position first on. A stretch ends where
// the next gap is too wide or the staging part too small. Offset plus size can pass 4 GiB.
void Fill(DWORD first)
{
    ++reader.fills;
    reader.first = reader.next = first;
    reader.nextSlot = 0;
    const DWORD part = reader.layout.Articles;
    ULONGLONG slotBytes = 0;
    DWORD n = 0;
    while (first + n < reader.count) {
        const ULONGLONG more = slotBytes + SlotBytes(reader.spans[first + n].Size);
        if (ArticlePartBytes(more, n + 1) > part) break;
        slotBytes = more;
        ++n;
    }
    reader.end = first + std::max<DWORD>(n, 1);
    if (n == 0) {  // larger than the whole article part: read alone
        reader.got = nullptr;
        return;
    }
    OffsetKey* const keys = reinterpret_cast<OffsetKey*>(ArticlePart() + part - n * kEntryBytes);
    reader.got = reinterpret_cast<DWORD*>(keys + n);
    DWORD slot = 0;
    for (DWORD k = 0; k < n; ++k) {
        const ArticleSpan& span = reader.spans[first + k];
        keys[k] = {span.Offset, span.Size, k, slot};
        slot += DWORD(SlotBytes(span.Size));
    }
    SortByOffset(keys, n, reinterpret_cast<OffsetKey*>(ArticlePart()));

    for (DWORD from = 0, to; from < n; from = to) {
        const DWORD start = keys[from].Offset;
        ULONGLONG stop = ULONGLONG(start) + keys[from].Size;
        for (to = from + 1; to < n; ++to) {
            const ULONGLONG joined = std::max(stop, ULONGLONG(keys[to].Offset) + keys[to].Size);
            if (keys[to].Offset > stop + kMergeGapBytes || joined - start > reader.layout.Staging) break;
            stop = joined;
        }
        ReadStretch(keys, from, to, start, stop);
    }
}

}  // namespace

void OpenArticleReader(HANDLE file, const ArticleSpan* spans, DWORD count)
{
    reader.open = true;
    reader.file = file;
    reader.spans = spans;
    reader.count = count;
    TakeFileReadCounts();  // this run's count starts here
    TakeReadBuffer();      // without one, each article is read alone
}

const WCHAR* FetchArticle(DWORD position)
{
    const ArticleSpan& span = reader.spans[position];
    if (reader.buffer == nullptr) return ReadAlone(span);
    if (position != reader.next || position >= reader.end) Fill(position);
    if (reader.got == nullptr) return ReadAlone(span);
    WCHAR* const slot = reinterpret_cast<WCHAR*>(ArticlePart() + reader.nextSlot);
    const DWORD got = reader.got[position - reader.first];
    reader.next = position + 1;
    reader.nextSlot += DWORD(SlotBytes(span.Size));
    if (got != kReadWhenHandedOn) {
        State.BytesRead = got;
    } else if (SlotBytes(span.Size) <= sizeof State.TextBuffer) {
        return ReadAlone(span);
    } else {
        State.BytesRead = ReadAt(reader.file, span.Offset, slot, span.Size);  // its slot has the room
    }
    return TerminateArticle(slot, span.Size);
}

ArticleRoom FetchArticleWithRoom(DWORD position)
{
    WCHAR* text = const_cast<WCHAR*>(FetchArticle(position));
    if (text != State.TextBuffer && text != reader.largeText) {
        // In its slot, which the next article follows: moved to where it may grow.
        const DWORD size = reader.spans[position].Size;
        WCHAR* const room = ArticleBuffer(size);
        if (room == nullptr) return {TerminateArticle(nullptr, size), kTextBufferUnits};
        memcpy(room, text, (State.BytesRead / sizeof(WCHAR) + 1) * sizeof(WCHAR));
        text = room;
    }
    if (text == reader.largeText) return {text, reader.largeTextBytes / DWORD(sizeof(WCHAR))};
    return {text, kTextBufferUnits};
}

void CutAtRoomEnd(const ArticleRoom& room)
{
    if (std::find(room.Text, room.Text + room.Units, L'\0') != room.Text + room.Units) return;
    room.Text[room.Units - 1] = L'\0';
    State.ArticlesIncomplete = 1;
}

void CloseArticleReader()
{
    if (!reader.open) return;
    if (reader.buffer != nullptr) VirtualFree(reader.buffer, 0, MEM_RELEASE);  // ours: cannot fail
    ReleaseLargeText();
    const FileReadCounts file = TakeFileReadCounts();
    lastCounts = {reader.fills, file.Reads, file.Bytes};
    reader = Reader{reader.bound};
}

void SetReadBufferBound(DWORD bytes)
{
    reader.bound = bytes;
}

ReadingCounts LastReadingCounts()
{
    return lastCounts;
}

bool ArticleReaderHasReadBuffer()
{
    return reader.buffer != nullptr;
}

bool ArticleReaderHoldsMemory()
{
    return reader.buffer != nullptr || reader.largeText != nullptr;
}
