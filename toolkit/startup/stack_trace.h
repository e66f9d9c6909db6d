#pragma once

#include <QString>

// The calling thread's stack at the point of the call, one frame a line,
// innermost first (addresses, with symbol names where the binary exports them).
class StackTrace {
public:
    static QString capture();
};
