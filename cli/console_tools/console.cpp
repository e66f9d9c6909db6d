/*
 * Implements Console with POSIX calls: fwrite plus fflush for output, fstat and read for input,
 * and isatty, ioctl and TERM for the terminal. Every function first checks the process-wide
 * optional Stand set by standInForTesting, and when one is set it answers from that Stand alone.
 */
#include "cli/console_tools/console.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A function-local static gives a single shared value, which stays empty until standInForTesting
// sets it.
std::optional<Console::Stand>& stand() {
    static std::optional<Console::Stand> value;
    return value;
}

}  // namespace

void Console::write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (stand()) {
        // With a Stand that has no output function, the text is dropped.
        if (stand()->output) stand()->output(bytes);
        return;
    }
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void Console::print(const QString& text) { write(text + QLatin1Char('\n')); }

bool Console::stdinIsFile() {
    if (stand()) return stand()->stdinFile.has_value();
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0) return false;
    return S_ISREG(info.st_mode);
}

QByteArray Console::readStdin() {
    if (stand()) return stand()->stdinFile.value_or(QByteArray());
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return all;
}

std::optional<int> Console::columns() {
    if (stand()) return stand()->columns;
    if (::isatty(STDOUT_FILENO) == 0) return std::nullopt;
    struct winsize size {};
    // A reported width of 0 is treated like an unreadable width.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
    return static_cast<int>(size.ws_col);
}

bool Console::supportsColors() {
    if (stand()) return stand()->colors;
    if (::isatty(STDOUT_FILENO) == 0) return false;
    const char* term = std::getenv("TERM");
    // An unset or empty TERM, or the value "dumb", means no colours.
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

void Console::standInForTesting(std::optional<Stand> value) { stand() = std::move(value); }
