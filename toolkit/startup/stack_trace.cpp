/*
 * Captures the current stack with backtrace() and backtrace_symbols() and turns it into numbered
 * text lines, leaving out its own frame.
 */
#include "toolkit/startup/stack_trace.h"

#include <execinfo.h>

#include <cstdlib>

QString StackTrace::capture() {
    void* frames[64];
    // At most 64 frames are taken, so deeper stacks are cut off at the outer end.
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    // If the symbols cannot be allocated, the result is empty rather than a list of bare
    // addresses.
    if (symbols == nullptr) return {};
    QString text;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        // Numbering restarts at #0 for the caller of capture().
        text += QStringLiteral("#%1 %2\n").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    }
    // backtrace_symbols returns one malloc'd block, so it is freed with free, never delete.
    std::free(symbols);
    return text;
}
