#pragma once

#include <QString>

// What an edit of a line of text inserted: the part of the new text between
// the start and the end it shares with the text before the edit.
struct InsertedSpan {
    qsizetype head = 0;  // characters kept before it
    qsizetype tail = 0;  // characters kept after it
    qsizetype size = 0;  // its length (0 or less: nothing inserted)

    static InsertedSpan between(const QString& before, const QString& after);
};
