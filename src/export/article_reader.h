// Reading the ordered list's articles from the dictionary's article file, a position at a time.
#pragma once

#include <windows.h>

#include "host/article_span.h"

// Starts reading the list's articles from the article file, through a read buffer where one can
// be had, else by one seek and one read each.
void OpenArticleReader(HANDLE file, const ArticleSpan* spans, DWORD count);

// The article at a list position, positions taken in order from 0: NUL-terminated in the read
// buffer, in TextBuffer or in a larger buffer, valid, and not to be changed, until the next call.
// State.BytesRead holds how many of its bytes arrived; the run's articles are marked incomplete
// when that is not all of them, or when its size is odd and its last byte is no whole unit.
const WCHAR* FetchArticle(DWORD position);

// An article with room to grow, in TextBuffer or the larger buffer, for the host's StripTags,
// which edits the text in place and may make it longer.
struct ArticleRoom {
    WCHAR* Text;
    DWORD Units;  // room, the NUL included
};
ArticleRoom FetchArticleWithRoom(DWORD position);

// Cuts a text that no longer ends within its room at the room's end, and marks the run's
// articles incomplete: the host wrote more than it was given.
void CutAtRoomEnd(const ArticleRoom& room);

// Releases all the reader took; the next run opens it afresh. Closing it again does nothing.
void CloseArticleReader();
