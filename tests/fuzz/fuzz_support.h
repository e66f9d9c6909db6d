#pragma once

// Shared pieces of the fuzz targets.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace fuzz_support {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString textOf(const uint8_t* data, size_t size) { return QString::fromUtf8(bytesOf(data, size)); }

// Runs one reading that may reject its input: any std::exception is the
// rejection. Whatever else escapes is a finding, as is a crash inside.
template <typename F>
bool reads(F&& reading) {
    try {
        reading();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A broken promise of the code under test.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support
