/*
 * Finds what an edit inserted: it matches the common prefix, then the common suffix within what
 * the prefix left in both texts.
 */
#include "toolkit/util/inserted_span.h"

InsertedSpan InsertedSpan::between(const QString& before, const QString& after) {
    const qsizetype oldSize = before.size();
    const qsizetype newSize = after.size();
    InsertedSpan span;
    while (span.head < oldSize && span.head < newSize && before.at(span.head) == after.at(span.head)) ++span.head;
    // The limit stops head and tail from overlapping: "abc" → "abXbc" gives head 2 and tail 1, not
    // 3.
    while (span.tail < oldSize - span.head && span.tail < newSize - span.head &&
           before.at(oldSize - 1 - span.tail) == after.at(newSize - 1 - span.tail)) {
        ++span.tail;
    }
    // "abc" → "abXbc" gives 5-2-1 = 2, the text "Xb"; a deletion, "abc" → "ac", gives 2-1-1 = 0.
    span.size = newSize - span.head - span.tail;
    return span;
}
