// How large the export's read buffer is, and how its bytes are shared out.
#pragma once

#include <windows.h>

// The read buffer is one piece of memory: a staging part, where stretches of the article file are
// read, and an article part, where a stretch of the ordered list is gathered out of them.
struct ReadBufferLayout {
    DWORD Staging;
    DWORD Articles;
    ULONGLONG Bytes() const
    {
        return ULONGLONG(Staging) + Articles;
    }
};

// Below this an article part holds too few articles to save reads; the articles are read one by one.
constexpr DWORD kLeastArticlePart = 4u << 10;

// The layout whose article part holds articleBytes; its staging part grows with it to its limit.
ReadBufferLayout LayoutForArticles(ULONGLONG articleBytes);
// The largest layout within bytes; an article part of 0 where not even the least fits.
ReadBufferLayout LayoutWithin(ULONGLONG bytes);

// The read buffer for a list whose whole layout takes wholeBytes, where the host can spare
// hostBytes: the whole list where it is small, else a part that grows with the list.
ULONGLONG PlanReadBuffer(ULONGLONG wholeBytes, ULONGLONG hostBytes);

// What the host can spare now: a quarter of its free address space, no more than 512 MiB.
ULONGLONG HostReadBufferBound();
